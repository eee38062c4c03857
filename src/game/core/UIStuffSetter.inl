// The scene fields of UIStuffSetter, described once for loading and cloning.
#pragma once

namespace game {

void UIStuffSetter::Describe(auto& t) {
    using S = UIStuffSetter;
#define VAYLE_UI_SLOT(Type, name, ...) t.Field(#name, &S::name);
    VAYLE_UI_STUFF_SLOTS(VAYLE_UI_SLOT, VAYLE_UI_SLOT, VAYLE_UI_SLOT)
#undef VAYLE_UI_SLOT
    t.Field("dropAmount", &S::dropAmount).Field("carKey", &S::carKey).Field("carKeyLock", &S::carKeyLock);
    t.Field("carLogo", &S::carLogo).Field("cars", &S::cars).Field("menuCanvasAnimator", &S::menuCanvasAnimator);
    t.Field("onCustomizationPanelShown", &S::onCustomizationPanelShown);
    t.Method("InitializationRepeat", &S::InitializationRepeat).Method("RageQuit", &S::RageQuit);
    t.Method("YesAction", &S::YesAction).Method("LockCursorIfItWasLocked", &S::LockCursorIfItWasLocked);
    t.Method("FadeIn", &S::FadeIn).Method("FadeOut", &S::FadeOut);
    t.Method("ShowTheStartMenuOrLoadTheStartupCutscene", &S::ShowTheStartMenuOrLoadTheStartupCutscene);
    t.Method("ShowCustomizationIfUserHasDoneTheStartupProcess", &S::ShowCustomizationIfUserHasDoneTheStartupProcess);
    t.Method("ShowItemInfo", &S::ShowItemInfo).Method("UseItem", &S::UseItem).Method("DropItem", &S::DropItem);
    t.Method("DropAmountChanged", &S::DropAmountChanged).Method("AddDropAmount", &S::AddDropAmount);
    t.Method("ReduceDropAmount", &S::ReduceDropAmount);
}

}  // namespace game
