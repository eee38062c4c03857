// The scene fields of UIStuffSetter, described once for loading and cloning.
#pragma once

namespace game {

void UIStuffSetter::Describe(auto& t) {
    using S = UIStuffSetter;
    t.Field("loadingState", &S::loadingState).Field("loadingPanel", &S::loadingPanel);
    t.Field("losePanel", &S::losePanel).Field("winPanel", &S::winPanel).Field("gameReadyText", &S::gameReadyText);
    t.Field("sessionsListForModerators", &S::sessionsListForModerators);
    t.Field("errorText", &S::errorText).Field("errorTitle", &S::errorTitle).Field("errorPanel", &S::errorPanel);
    t.Field("notificationText", &S::notificationText).Field("notification", &S::notification);
    t.Field("pingText", &S::pingText).Field("playersListText", &S::playersListText);
    t.Field("autoKickText", &S::autoKickText);
    t.Field("titleFontENG", &S::titleFontENG).Field("messageFontENG", &S::messageFontENG);
    t.Field("titleFontFA", &S::titleFontFA).Field("messageFontFA", &S::messageFontFA);
    t.Field("titleFontRU", &S::titleFontRU).Field("messageFontRU", &S::messageFontRU);
    t.Field("titleFontTH", &S::titleFontTH).Field("messageFontTH", &S::messageFontTH);
    t.Field("titleFontJA", &S::titleFontJA).Field("messageFontJA", &S::messageFontJA);
    t.Field("actionText", &S::actionText);
    t.Field("itemInfoAmount", &S::itemInfoAmount).Field("itemInfoName", &S::itemInfoName);
    t.Field("itemInfoDescription", &S::itemInfoDescription);
    t.Field("eyeAnimator", &S::eyeAnimator);
    t.Field("almondWaterAmountText", &S::almondWaterAmountText).Field("marshmallowAmountText", &S::marshmallowAmountText);
    t.Field("realityFreshnerAmountText", &S::realityFreshnerAmountText);
    t.Field("healthKitAmountText", &S::healthKitAmountText).Field("flashlightChargeText", &S::flashlightChargeText);
    t.Field("squirtGunChargeText", &S::squirtGunChargeText).Field("totalChipsText", &S::totalChipsText);
    t.Field("backpackCapacityBar", &S::backpackCapacityBar).Field("useOrAttackIcon", &S::useOrAttackIcon);
    t.Field("chat", &S::chat).Field("chatNotif", &S::chatNotif).Field("cursorAlert", &S::cursorAlert);
    t.Field("speedometer", &S::speedometer).Field("leaderboard", &S::leaderboard);
    t.Field("healthBar", &S::healthBar).Field("energyBar", &S::energyBar).Field("batteryBar", &S::batteryBar);
    t.Field("yesNoTitle", &S::yesNoTitle).Field("yesNoText", &S::yesNoText).Field("yesNoPanel", &S::yesNoPanel);
    t.Field("backpackPanel", &S::backpackPanel).Field("emotePanel", &S::emotePanel);
    t.Field("dropAmount", &S::dropAmount).Field("carKey", &S::carKey).Field("carKeyLock", &S::carKeyLock);
    t.Field("carLogo", &S::carLogo).Field("cars", &S::cars).Field("menuCanvasAnimator", &S::menuCanvasAnimator);
    t.Field("onCustomizationPanelShown", &S::onCustomizationPanelShown);
    t.Method("InitializationRepeat", &S::InitializationRepeat).Method("RageQuit", &S::RageQuit);
    t.Method("YesAction", &S::YesAction).Method("LockCursorIfItWasLocked", &S::LockCursorIfItWasLocked);
    t.Method("FadeIn", &S::FadeIn).Method("FadeOut", &S::FadeOut);
    t.Method("ShowTheStartMenuOrLoadTheStartupCutscene", &S::ShowTheStartMenuOrLoadTheStartupCutscene);
    t.Method("ShowCustomizationIfUserHasDoneTheStartupProcess", &S::ShowCustomizationIfUserHasDoneTheStartupProcess);
    t.Method("ShowItemInfo", &S::ShowItemInfo);
    t.Method("DropAmountChanged", &S::DropAmountChanged).Method("AddDropAmount", &S::AddDropAmount);
    t.Method("ReduceDropAmount", &S::ReduceDropAmount);
}

}  // namespace game
