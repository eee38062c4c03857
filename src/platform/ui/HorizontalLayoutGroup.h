/*
 * Fixes the group's main axis at 0, which is x, and describes itself through the shared helper.
 */
#pragma once
#include "platform/ui/LayoutGroup.h"

namespace plat::ui {

class HorizontalLayoutGroup : public LayoutGroup {
public:
    int MainAxis() const override { return 0; }
    static void Describe(auto& t) { DescribeGroup<HorizontalLayoutGroup>(t); }
};

}  // namespace plat::ui
