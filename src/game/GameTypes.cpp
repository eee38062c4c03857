/*
 * Builds one table that maps names to component types and shares it for the rest of the run. Build
 * fills a registry in three steps: the platform's types, the rendering types, then the game types
 * listed here one by one. GameTypes runs Build on its first call and returns the same constant
 * table each time. A new game component needs two edits here, an include for its header and a
 * Register line in Build. Callers see only a forward declaration in the header, so they don't pull
 * in this long list of includes.
 */
#include "game/GameTypes.h"

#include <nlohmann/json.hpp>

#include "game/account/AddGemsAndRank.h"
#include "game/account/Appeal.h"
#include "game/account/DisplayAccountInfo.h"
#include "game/account/KrevikNewsMinimal.h"
#include "game/account/Moderation.h"
#include "game/account/ReportPlayer.h"
#include "game/account/RulesPanel.h"
#include "game/account/TolvaneAccountSettings.h"
#include "game/account/VersionText.h"
#include "game/account/GiveRandomUsernameOrPassword.h"
#include "game/account/PasswordHideToggle.h"
#include "game/account/SaveAndLoad.h"
#include "game/account/TolvaneStartup.h"
#include "game/account/DiscordController.h"
#include "game/avatar/AnimationSyncer.h"
#include "game/avatar/AnimatorDebug.h"
#include "game/avatar/ApplySkin.h"
#include "game/avatar/AutoHideBar.h"
#include "game/avatar/CamZoom.h"
#include "game/avatar/CharacterCustomizationHandler.h"
#include "game/avatar/DisableAnimatorOnEnd.h"
#include "game/avatar/DisableBoolOnEnd.h"
#include "game/avatar/DisableDeathBoolWhenEntered.h"
#include "game/avatar/IdleAnimation.h"
#include "game/avatar/ResetEmote.h"
#include "game/avatar/ShowItemInHand.h"
#include "game/avatar/IntroCharacterCustomization.h"
#include "game/avatar/MenuEnvironment.h"
#include "game/avatar/MenuSkin.h"
#include "game/avatar/AdminCommentary.h"
#include "game/avatar/AvatarShowcase.h"
#include "game/avatar/RandomRandomness.h"
#include "game/avatar/SkinLoader.h"
#include "game/core/ControllerKCC.h"
#include "game/core/DummyNetBehaviour.h"
#include "game/core/FollowButDontRotateLOL.h"
#include "game/core/FootstepPlayer.h"
#include "game/core/GameManager.h"
#include "game/core/InputManager.h"
#include "game/core/JoinSessionOfMyName.h"
#include "game/core/KCCCamera.h"
#include "game/core/KeepGoingForward.h"
#include "game/core/LookAtMe.h"
#include "game/core/MouseLook.h"
#include "game/core/MoveTo.h"
#include "game/core/NetCallbacks.h"
#include "game/core/NetManager.h"
#include "game/core/PadBackgroundDownloader.h"
#include "game/core/NetworkedRotate.h"
#include "game/core/NotificationOnTrigger.h"
#include "game/core/NotifySteamListener.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/PasteIntoMe.h"
#include "game/core/Player.h"
#include "game/core/PlayerCamera.h"
#include "game/core/PrivateGame.h"
#include "game/core/RandomSoundPlayer2000.h"
#include "game/core/UIStuffSetter.h"
#include "game/interface/RPCPlayMyAnimation.h"
#include "game/interface/UICaller.h"
#include "game/rendering/RenderingTypes.h"
#include "game/interface/Localization.h"
#include "game/interface/Screensaver.h"
#include "game/interface/PopJiggle.h"
#include "game/interface/ResizeImageBasedOnText.h"
#include "game/interface/ToggleMyEmission.h"
#include "game/interface/ColorfulUI.h"
#include "game/interface/CreditScroller.h"
#include "game/interface/DonorsScroll.h"
#include "game/interface/EventPerformer.h"
#include "game/interface/SimpleMove.h"
#include "game/interface/SimpleRotation.h"
#include "game/interface/SlideShow.h"
#include "game/interface/SubtitleManager.h"
#include "game/interface/SwingTween.h"
#include "game/interface/Tips.h"
#include "game/interface/WaitTrigger.h"
#include "game/interface/Settings.h"
#include "game/interface/TellInput.h"
#include "game/interface/ChatBubbleBehavior.h"
#include "game/interface/ChatChannelTabs.h"
#include "game/interface/ChatConnectionBehavior.h"
#include "game/interface/ChatInputFieldBehavior.h"
#include "game/interface/ChatLogBehavior.h"
#include "game/interface/ChatReportOverlay.h"
#include "game/interface/QuickChat.h"
#include "game/interface/SpeechBubble.h"
#include "game/world/BuggyControl.h"
#include "game/world/CarStuffSyncer.h"
#include "game/world/VehicleCamera.h"
#include "game/world/SpawnedCarPhysicsLogger.h"
#include "game/world/CarSwitch.h"
#include "game/world/CenterAxle.h"
#include "game/world/PlayerAnimation.h"
#include "game/world/Spring.h"
#include "game/world/DarkArea.h"
#include "game/world/EnemyTrigger.h"
#include "game/world/Entity.h"
#include "game/world/Eye.h"
#include "game/world/InfoShower.h"
#include "game/world/Inventory.h"
#include "game/world/InventoryUtil.h"
#include "game/world/Item.h"
#include "platform/PlatformTypes.h"
#include "platform/core/Reflection.h"

namespace game {

namespace {
// Fills a local registry and returns it by value, so nobody can see a half-filled table. It is in
// the unnamed namespace, which leaves GameTypes as the only way to reach it from outside.
plat::TypeRegistry Build() {
    plat::TypeRegistry types;
    // These two calls add to the registry they are given. Their types are listed in their own
    // functions, so a platform or rendering component is added there and not below.
    plat::RegisterPlatformTypes(types);
    RegisterRenderingTypes(types);
    // The type and its name are given separately, and each string below equals the class name
    // without the namespace. The compiler checks the type but not the string: a misspelt name
    // still builds. When a class is renamed, the string does not follow by itself, and scene data
    // that uses the old name depends on it. The first block, down to UIStuffSetter, mixes headers
    // from the account, core, interface and world folders and is only roughly alphabetical, so
    // search for a name before adding it.
    types.Register<AddGemsAndRank>("AddGemsAndRank");
    types.Register<ControllerKCC>("ControllerKCC");
    types.Register<DummyNetBehaviour>("DummyNetBehaviour");
    types.Register<DarkArea>("DarkArea");
    types.Register<EnemyTrigger>("EnemyTrigger");
    types.Register<Entity>("Entity");
    types.Register<Eye>("Eye");
    types.Register<InfoShower>("InfoShower");
    types.Register<FollowButDontRotateLOL>("FollowButDontRotateLOL");
    types.Register<FootstepPlayer>("FootstepPlayer");
    types.Register<GameManager>("GameManager");
    types.Register<GiveRandomUsernameOrPassword>("GiveRandomUsernameOrPassword");
    types.Register<InputManager>("InputManager");
    // Names that begin alike, such as Inventory and InventoryUtil, are separate entries with
    // separate types; neither stands in for the other.
    types.Register<Inventory>("Inventory");
    types.Register<InventoryUtil>("InventoryUtil");
    types.Register<Item>("Item");
    types.Register<JoinSessionOfMyName>("JoinSessionOfMyName");
    types.Register<KCCCamera>("KCCCamera");
    types.Register<KeepGoingForward>("KeepGoingForward");
    types.Register<LookAtMe>("LookAtMe");
    types.Register<MouseLook>("MouseLook");
    types.Register<MoveTo>("MoveTo");
    types.Register<NetCallbacks>("NetCallbacks");
    types.Register<NetManager>("NetManager");
    types.Register<NetworkedRotate>("NetworkedRotate");
    types.Register<NotificationOnTrigger>("NotificationOnTrigger");
    types.Register<NotifySteamListener>("NotifySteamListener");
    types.Register<ObjectSpawner>("ObjectSpawner");
    types.Register<PasswordHideToggle>("PasswordHideToggle");
    types.Register<PasteIntoMe>("PasteIntoMe");
    types.Register<Player>("Player");
    types.Register<PlayerCamera>("PlayerCamera");
    types.Register<PrivateGame>("PrivateGame");
    types.Register<RandomSoundPlayer2000>("RandomSoundPlayer2000");
    types.Register<SaveAndLoad>("SaveAndLoad");
    types.Register<TolvaneStartup>("TolvaneStartup");
    types.Register<DiscordController>("DiscordController");
    types.Register<RPCPlayMyAnimation>("RPCPlayMyAnimation");
    types.Register<UICaller>("UICaller");
    types.Register<UIStuffSetter>("UIStuffSetter");
    // From here to RandomRandomness the types come from game/avatar.
    types.Register<CharacterCustomizationHandler>("CharacterCustomizationHandler");
    types.Register<ShowItemInHand>("ShowItemInHand");
    types.Register<IdleAnimation>("IdleAnimation");
    types.Register<AnimationSyncer>("AnimationSyncer");
    types.Register<AnimatorDebug>("AnimatorDebug");
    types.Register<ApplySkin>("ApplySkin");
    types.Register<AutoHideBar>("AutoHideBar");
    types.Register<CamZoom>("CamZoom");
    types.Register<DisableAnimatorOnEnd>("DisableAnimatorOnEnd");
    types.Register<DisableBoolOnEnd>("DisableBoolOnEnd");
    types.Register<DisableDeathBoolWhenEntered>("DisableDeathBoolWhenEntered");
    types.Register<ResetEmote>("ResetEmote");
    types.Register<MenuEnvironment>("MenuEnvironment");
    types.Register<MenuSkin>("MenuSkin");
    types.Register<IntroCharacterCustomization>("IntroCharacterCustomization");
    types.Register<AvatarShowcase>("AvatarShowcase");
    types.Register<AdminCommentary>("AdminCommentary");
    types.Register<SkinLoader>("SkinLoader");
    types.Register<RandomRandomness>("RandomRandomness");
    // Settings and preferences.
    types.Register<Localization>("Localization");
    // The types under this heading come from game/interface, though most of that folder is
    // registered further down.
    types.Register<Screensaver>("Screensaver");
    types.Register<Settings>("Settings");
    types.Register<TellInput>("TellInput");
    // The account periphery.
    types.Register<Appeal>("Appeal");
    // The account types here run to VersionText. Others from the same folder, such as SaveAndLoad
    // and DiscordController, are in the first block.
    types.Register<DisplayAccountInfo>("DisplayAccountInfo");
    types.Register<KrevikNewsMinimal>("KrevikNewsMinimal");
    types.Register<Moderation>("Moderation");
    types.Register<ReportPlayer>("ReportPlayer");
    types.Register<RulesPanel>("RulesPanel");
    types.Register<TolvaneAccountSettings>("TolvaneAccountSettings");
    types.Register<VersionText>("VersionText");
    // The account group ends above this line; the chat and speech types that follow, down to
    // SpeechBubble, come from game/interface.
    types.Register<ChatBubbleBehavior>("ChatBubbleBehavior");
    types.Register<ChatChannelTabs>("ChatChannelTabs");
    types.Register<ChatConnectionBehavior>("ChatConnectionBehavior");
    types.Register<ChatInputFieldBehavior>("ChatInputFieldBehavior");
    types.Register<ChatLogBehavior>("ChatLogBehavior");
    types.Register<ChatReportOverlay>("ChatReportOverlay");
    types.Register<QuickChat>("QuickChat");
    types.Register<SpeechBubble>("SpeechBubble");
    // From here to CarSwitch the types come from game/world. The rest of that folder, such as
    // Entity and Item, is in the first block.
    types.Register<BuggyControl>("BuggyControl");
    types.Register<CarStuffSyncer>("CarStuffSyncer");
    types.Register<VehicleCamera>("VehicleCamera");
    types.Register<SpawnedCarPhysicsLogger>("SpawnedCarPhysicsLogger");
    types.Register<CenterAxle>("CenterAxle");
    types.Register<PlayerAnimation>("PlayerAnimation");
    types.Register<Spring>("Spring");
    types.Register<CarSwitch>("CarSwitch");
    // The one type from game/core outside the first block.
    types.Register<PadBackgroundDownloader>("PadBackgroundDownloader");
    // The remaining types come from game/interface.
    types.Register<ColorfulUI>("ColorfulUI");
    types.Register<CreditScroller>("CreditScroller");
    types.Register<DonorsScroll>("DonorsScroll");
    types.Register<EventPerformer>("EventPerformer");
    // Neighbours like SimpleMove and SimpleRotation are easy to mix up when a line is copied: a
    // type paired with the other's string would compile, and the name would then lead to the wrong
    // class.
    types.Register<SimpleMove>("SimpleMove");
    types.Register<SimpleRotation>("SimpleRotation");
    types.Register<SlideShow>("SlideShow");
    types.Register<SubtitleManager>("SubtitleManager");
    types.Register<SwingTween>("SwingTween");
    types.Register<Tips>("Tips");
    types.Register<WaitTrigger>("WaitTrigger");
    types.Register<PopJiggle>("PopJiggle");
    types.Register<ResizeImageBasedOnText>("ResizeImageBasedOnText");
    types.Register<ToggleMyEmission>("ToggleMyEmission");
    // A local returned by name is moved or built in place, so the filled table is not copied.
    return types;
}
}  // namespace

// Gives the shared table by reference. It is constant, so a type cannot be added through it at run
// time; additions belong in Build. The reference stays valid until static objects are destroyed at
// exit.
const plat::TypeRegistry& GameTypes() {
    // A function-local static is built on the first call, even when that call comes from another
    // static's initializer. If several threads make the first call together, one runs Build and
    // the others wait for it. Should Build throw, the next call tries again.
    static const plat::TypeRegistry types = Build();
    return types;
}

}  // namespace game
