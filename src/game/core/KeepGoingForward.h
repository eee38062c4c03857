#pragma once
// Moves its object along its own forward axis, 2 units a second.
#include "platform/core/Component.h"

namespace game {

class KeepGoingForward : public plat::Component {
public:
    void OnUpdate() override;

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
