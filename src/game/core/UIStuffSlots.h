#pragma once
// The interface registry's slots, listed once. UIStuff declares a field for
// each, UIStuffSetter declares the scene field of the same name, describes it
// for the scene files and publishes it into the registry when enabled.
//
// Each row names its type, its name and when the setter publishes it:
//   ALWAYS(type, name)          every scene sets the slot, unset included;
//   IF_SET(type, name)          only when the scene sets it, so a level keeps
//                               what an earlier scene left;
//   WITH(type, name, leader)    together with its group, when the scene sets
//                               the group's `leader`.
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

// clang-format off
#define VAYLE_UI_STUFF_SLOTS(ALWAYS, IF_SET, WITH)                                          \
    ALWAYS(plat::Ref<plat::ui::Text>, loadingState)                                         \
    ALWAYS(plat::Ref<plat::GameObject>, loadingPanel)                                       \
    IF_SET(plat::Ref<plat::GameObject>, losePanel)                                          \
    IF_SET(plat::Ref<plat::GameObject>, winPanel)                                           \
    IF_SET(plat::Ref<plat::GameObject>, gameReadyText)                                      \
    IF_SET(plat::Ref<plat::Transform>, sessionsListForModerators)                           \
    ALWAYS(plat::Ref<plat::ui::Text>, errorText)                                            \
    ALWAYS(plat::Ref<plat::ui::Text>, errorTitle)                                           \
    ALWAYS(plat::Ref<plat::GameObject>, errorPanel)                                         \
    IF_SET(plat::Ref<plat::ui::Text>, notificationText)                                     \
    IF_SET(plat::Ref<plat::Animation>, notification)                                        \
    IF_SET(plat::Ref<plat::ui::Text>, pingText)                                             \
    IF_SET(plat::Ref<plat::ui::Text>, playersListText)                                      \
    IF_SET(plat::Ref<plat::ui::Text>, autoKickText)                                         \
    ALWAYS(plat::AssetRef<plat::ui::Font>, titleFontENG)                                    \
    ALWAYS(plat::AssetRef<plat::ui::Font>, messageFontENG)                                  \
    ALWAYS(plat::AssetRef<plat::ui::Font>, titleFontFA)                                     \
    ALWAYS(plat::AssetRef<plat::ui::Font>, messageFontFA)                                   \
    ALWAYS(plat::AssetRef<plat::ui::Font>, titleFontRU)                                     \
    ALWAYS(plat::AssetRef<plat::ui::Font>, messageFontRU)                                   \
    ALWAYS(plat::AssetRef<plat::ui::Font>, titleFontTH)                                     \
    ALWAYS(plat::AssetRef<plat::ui::Font>, messageFontTH)                                   \
    ALWAYS(plat::AssetRef<plat::ui::Font>, titleFontJA)                                     \
    ALWAYS(plat::AssetRef<plat::ui::Font>, messageFontJA)                                   \
    IF_SET(plat::Ref<plat::ui::Text>, actionText)                                           \
    IF_SET(plat::Ref<plat::ui::Text>, itemInfoAmount)                                       \
    IF_SET(plat::Ref<plat::ui::Text>, itemInfoName)                                         \
    IF_SET(plat::Ref<plat::ui::Text>, itemInfoDescription)                                  \
    IF_SET(plat::Ref<plat::Animator>, eyeAnimator)                                          \
    WITH(plat::Ref<plat::ui::Text>, almondWaterAmountText, almondWaterAmountText)           \
    WITH(plat::Ref<plat::ui::Text>, marshmallowAmountText, almondWaterAmountText)           \
    WITH(plat::Ref<plat::ui::Text>, realityFreshnerAmountText, almondWaterAmountText)       \
    WITH(plat::Ref<plat::ui::Text>, healthKitAmountText, almondWaterAmountText)             \
    WITH(plat::Ref<plat::ui::Text>, flashlightChargeText, almondWaterAmountText)            \
    WITH(plat::Ref<plat::ui::Text>, squirtGunChargeText, almondWaterAmountText)             \
    WITH(plat::Ref<plat::ui::Text>, totalChipsText, almondWaterAmountText)                  \
    IF_SET(plat::Ref<plat::ui::Image>, backpackCapacityBar)                                 \
    IF_SET(plat::Ref<plat::ui::Image>, useOrAttackIcon)                                     \
    WITH(plat::Ref<plat::GameObject>, chat, chat)                                           \
    WITH(plat::Ref<plat::GameObject>, chatNotif, chat)                                      \
    IF_SET(plat::Ref<plat::GameObject>, cursorAlert)                                        \
    IF_SET(plat::Ref<plat::ui::Text>, speedometer)                                          \
    IF_SET(plat::Ref<plat::Transform>, leaderboard)                                         \
    IF_SET(plat::Ref<plat::ui::Image>, healthBar)                                           \
    IF_SET(plat::Ref<plat::ui::Image>, energyBar)                                           \
    IF_SET(plat::Ref<plat::ui::Image>, batteryBar)                                          \
    WITH(plat::Ref<plat::ui::Text>, yesNoTitle, yesNoPanel)                                 \
    WITH(plat::Ref<plat::ui::Text>, yesNoText, yesNoPanel)                                  \
    WITH(plat::Ref<plat::GameObject>, yesNoPanel, yesNoPanel)                               \
    IF_SET(plat::Ref<plat::GameObject>, backpackPanel)                                      \
    IF_SET(plat::Ref<plat::GameObject>, emotePanel)
// clang-format on
