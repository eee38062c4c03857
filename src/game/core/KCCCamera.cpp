/*
 * Copies the look pitch of a parent's character controller onto this object on each late update,
 * for the peer with input authority only.
 */
#include "game/core/KCCCamera.h"

#include "platform/core/GameObject.h"
#include "platform/math/Quaternion.h"

namespace game {

void KCCCamera::OnEnable() {
    // A controller that is already set is kept.
    if (!controller) controller.Reset(gameObject->GetComponentInParent<plat::CharacterController>(true));
}

void KCCCamera::OnLateUpdate() {
    if (!IsEntered() || !HasInputAuthority()) return;
    const plat::CharacterController* kcc = controller.Get();
    if (!kcc) return;
    // Yaw and roll are written as zero, so turning sideways must come from a parent.
    GetTransform().SetLocalRotation(plat::Quaternion::Euler(kcc->LookPitch(), 0, 0));
}

}  // namespace game
