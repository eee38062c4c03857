#pragma once
// A random tip each time the object is enabled.
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace game {

class Tips : public plat::Component {
public:
    std::vector<std::string> tips;

    void OnEnable() override;

    static void Describe(auto& t) { t.Field("tips", &Tips::tips); }
};

}  // namespace game
