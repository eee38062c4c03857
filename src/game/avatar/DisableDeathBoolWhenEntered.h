#pragma once
// Clears the animator's "dead" bool when its state is left.
#include "platform/anim/StateMachineBehaviour.h"

namespace game {

class DisableDeathBoolWhenEntered : public plat::StateMachineBehaviour {
public:
    void OnStateExit(plat::Animator& animator, const plat::AnimatorStateInfo& state, int layer) override;
};

}  // namespace game
