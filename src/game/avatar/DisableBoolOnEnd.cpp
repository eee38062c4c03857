/*
 * Sets the configured bool parameter to false as the animator leaves the state.
 */
#include "game/avatar/DisableBoolOnEnd.h"

#include "platform/anim/Animator.h"

namespace game {

void DisableBoolOnEnd::OnStateExit(plat::Animator& animator, const plat::AnimatorStateInfo&, int) {
    animator.SetBool(boolName, false);
}

}  // namespace game
