/*
 * Looks up the controller on the first state update that lacks one, then hands over from the
 * animator to it.
 */
#include "game/avatar/DisableAnimatorOnEnd.h"

#include "game/core/ControllerKCC.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"

namespace game {

void DisableAnimatorOnEnd::OnStateUpdate(plat::Animator& animator, const plat::AnimatorStateInfo& state, int) {
    if (!controller && animator.gameObject)
        controller.Reset(animator.gameObject->GetComponentInParent<ControllerKCC>(true));
    // At exactly 0.5 the animator keeps running.
    if (state.normalizedTime <= 0.5f || animator.GetFloat("Shake") != 0) return;
    animator.SetEnabled(false);
    if (ControllerKCC* c = controller.Get()) c->FadeIn();
}

}  // namespace game
