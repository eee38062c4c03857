/*
 * Resets "dead" on exit, not on entry, so it can hold during the state.
 */
#include "game/avatar/DisableDeathBoolWhenEntered.h"

#include "platform/anim/Animator.h"

namespace game {

void DisableDeathBoolWhenEntered::OnStateExit(plat::Animator& animator, const plat::AnimatorStateInfo&, int) {
    animator.SetBool("dead", false);
}

}  // namespace game
