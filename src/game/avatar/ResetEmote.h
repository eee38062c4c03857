#pragma once
// Puts the animator's "Emote" back to 0 when its state is entered.
#include "platform/anim/StateMachineBehaviour.h"

namespace game {

class ResetEmote : public plat::StateMachineBehaviour {
public:
    void OnStateEnter(plat::Animator& animator, const plat::AnimatorStateInfo& state, int layer) override;
};

}  // namespace game
