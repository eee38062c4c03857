/*
 * Sets a new "Randomness" value on each state entry and, on exit, raises a flag on the SkinLoader
 * found at entry.
 */
#include "game/avatar/RandomRandomness.h"

#include "game/avatar/SkinLoader.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"

namespace game {

void RandomRandomness::OnStateEnter(plat::Animator& animator, const plat::AnimatorStateInfo&, int) {
    // The search repeats on later entries until a loader is found, then the stored one is reused.
    if (parentIsSkinLoader && !parentCode) parentCode = animator.gameObject->GetComponentInParent<SkinLoader>(true);
    animator.SetFloat("Randomness", static_cast<float>(animator.GetRandom().RangeInt(1, 9)));
    if (enableRootMotion) animator.applyRootMotion = true;
}

void RandomRandomness::OnStateExit(plat::Animator&, const plat::AnimatorStateInfo&, int) {
    if (!parentIsSkinLoader) return;
    if (SkinLoader* loader = parentCode.Get()) loader->straightMeUp = true;
}

}  // namespace game
