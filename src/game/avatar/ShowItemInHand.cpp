/*
 * Shows the configured item on entry, restores it during updates and hides it on exit. Each
 * callback looks up the handler among the animator's parents again and does nothing if there is
 * none.
 */
#include "game/avatar/ShowItemInHand.h"

#include "game/avatar/CharacterCustomizationHandler.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"

namespace game {

namespace {
CharacterCustomizationHandler* HandlerOf(plat::Animator& animator) {
    return animator.gameObject ? animator.gameObject->GetComponentInParent<CharacterCustomizationHandler>(true) : nullptr;
}
}  // namespace

void ShowItemInHand::OnStateEnter(plat::Animator& animator, const plat::AnimatorStateInfo&, int) {
    if (auto* handler = HandlerOf(animator)) handler->ShowItemTypeShit(whichItem);
}

void ShowItemInHand::OnStateUpdate(plat::Animator& animator, const plat::AnimatorStateInfo&, int) {
    auto* handler = HandlerOf(animator);
    // A handler without a knifeVisual skips the restoring for all items, not just the knife.
    if (!handler || !handler->knifeVisual) return;
    switch (whichItem) {
        case Items::Knife:
        case Items::Flashlight:
        case Items::AlmondWater:
        case Items::GreasyMarshmallows:
        case Items::SquirtGun:
            // Restores the item if its models were hidden mid-state, without a show call on every
            // update. Items outside these cases are shown on entry only.
            if (!handler->AnyModelShown(whichItem)) handler->ShowItemTypeShit(whichItem);
            break;
        default: break;
    }
}

void ShowItemInHand::OnStateExit(plat::Animator& animator, const plat::AnimatorStateInfo&, int) {
    if (auto* handler = HandlerOf(animator)) handler->HideItemTypeShit(whichItem);
}

}  // namespace game
