/*
 * A LayoutGroup whose main axis is 1, described through the shared DescribeGroup helper.
 */
#pragma once
#include "platform/ui/LayoutGroup.h"

namespace plat::ui {

class VerticalLayoutGroup : public LayoutGroup {
public:
    int MainAxis() const override { return 1; }
    static void Describe(auto& t) { DescribeGroup<VerticalLayoutGroup>(t); }
};

}  // namespace plat::ui
