#pragma once
// A debug control for screen flows: the mouse wheel up fires the animator's
// "Go", down its "Back".
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"

namespace game {

class AnimatorDebug : public plat::Component {
public:
    plat::Ref<plat::Animator> animator;  // the animator on this object

    void OnStart() override;
    void OnUpdate() override;
};

}  // namespace game
