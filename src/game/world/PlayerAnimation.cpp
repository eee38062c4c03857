/*
 * Looks the car up anew on every update and leaves the animator alone when either is missing.
 */
#include "game/world/PlayerAnimation.h"

#include "game/world/BuggyControl.h"
#include "platform/core/GameObject.h"

namespace game {

void PlayerAnimation::OnUpdate() {
    plat::Animator* a = animator.Get();
    BuggyControl* car = gameObject->GetComponentInParent<BuggyControl>(true);
    if (a && car) a->SetFloat("Steer", car->steer);
}

}  // namespace game
