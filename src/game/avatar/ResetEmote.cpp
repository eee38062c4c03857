/*
 * Acts on state entry alone; updates and exits leave "Emote" untouched.
 */
#include "game/avatar/ResetEmote.h"

#include "platform/anim/Animator.h"

namespace game {

void ResetEmote::OnStateEnter(plat::Animator& animator, const plat::AnimatorStateInfo&, int) {
    animator.SetInt("Emote", 0);
}

}  // namespace game
