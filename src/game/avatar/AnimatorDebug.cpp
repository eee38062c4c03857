/*
 * Looks up the animator once at start, then fires at most one trigger a frame, by the sign of the
 * wheel movement.
 */
#include "game/avatar/AnimatorDebug.h"

#include "platform/core/Input.h"

namespace game {

void AnimatorDebug::OnStart() { animator.Reset(GetComponent<plat::Animator>()); }

void AnimatorDebug::OnUpdate() {
    plat::Animator* a = animator.Get();
    if (!a) return;
    const float scroll = DeviceInput().ScrollDelta();
    if (scroll > 0) a->SetTrigger("Go");
    else if (scroll < 0) a->SetTrigger("Back");
}

}  // namespace game
