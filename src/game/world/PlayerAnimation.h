#pragma once
// The driver model of a car: its animator's "Steer" follows the car's
// steering.
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace game {

class PlayerAnimation : public plat::Component {
public:
    plat::Ref<plat::Animator> animator;
    plat::Ref<plat::Transform> rightHandObj, leftHandObj;
    void OnUpdate() override;
    static void Describe(auto& t) {
        t.Field("animator", &PlayerAnimation::animator);
        t.Field("rightHandObj", &PlayerAnimation::rightHandObj).Field("leftHandObj", &PlayerAnimation::leftHandObj);
    }
};

}  // namespace game
