#pragma once
// A yaw-and-pitch look component with limits and the view sensitivity.
#include "platform/core/Component.h"

namespace game {

class MouseLook : public plat::Component {
public:
    void SetSensitivity();

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
