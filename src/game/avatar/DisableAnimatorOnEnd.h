#pragma once
// On the camera's head-bob state: past half the state with "Shake" at 0, the
// animator switches off and the walking controller's hand-held sway fades
// back in.
#include "platform/anim/StateMachineBehaviour.h"
#include "platform/core/Ref.h"

namespace game {

class ControllerKCC;

class DisableAnimatorOnEnd : public plat::StateMachineBehaviour {
public:
    plat::Ref<ControllerKCC> controller;  // found among the animator's parents

    void OnStateUpdate(plat::Animator& animator, const plat::AnimatorStateInfo& state, int layer) override;
};

}  // namespace game
