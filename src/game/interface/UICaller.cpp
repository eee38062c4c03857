/*
 * Serves the interface's buttons and keys: it starts and ends sessions, pauses, opens links, sends
 * emotes and handles the car key. The play methods build start arguments and hand them to the
 * NetManager, which is looked up on each call. Prompts carry a callback that runs the action
 * later. The car actions run as routines that find the car again through the shared CommonVars,
 * which also holds the runner, the local player and the paused and died flags. OnStart decides
 * once whether the scene is a menu, and OnUpdate does nothing there.
 */
#include "game/interface/UICaller.h"

#include "game/interface/RPCPlayMyAnimation.h"

#include <utility>

#include "game/account/BackendSettings.h"
#include "game/account/ReplyText.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "game/core/LangStrings.h"
#include "game/core/NetManager.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/Player.h"
#include "game/core/PlayerCamera.h"
#include "game/core/UIStuff.h"
#include "game/world/BuggyControl.h"
#include "game/world/Item.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/SceneGraph.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/RichText.h"
#include "platform/web/UrlPolicy.h"

namespace game {

namespace net = plat::net;

namespace {

constexpr const char* kMenuSessionPrefix = "MainMenu#";
constexpr const char* kSinglePlayerSession = "Singleplayer";
constexpr int kSinglePlayerLevel = 2;  // the build index of single player's level

// The equipped emotes of the emote list string: after the first "&", up to
// a second one; none without "&".
std::vector<std::string> EquippedEmotes(std::string_view emotes) {
    // "a,b&c,d" splits into "a,b" and "c,d", and the result is c and d. Empty names are dropped,
    // so a trailing comma adds no entry.
    std::vector<std::string> out;
    const std::vector<std::string_view> parts = SplitKeep(emotes, '&');
    if (parts.size() < 2) return out;
    for (std::string_view name : SplitKeep(parts[1], ','))
        if (!name.empty()) out.emplace_back(name);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start and every frame

void UICaller::OnStart() {
    const std::string scene = ActiveScene().name;
    CommonVars& vars = CommonVars::Get();

    // 1. A banned account sees why (or, in the menu, the appeal).
    BanCheck();

    // 2. The menu ends the session that only served to load it; other
    // sessions that play the menu scene (the social space) go on.
    if (scene == "Menu") {
        net::NetworkRunner* runner = vars.netRunner.Get();
        if (runner && runner->Session().name.starts_with(kMenuSessionPrefix)) {
            runner->Shutdown(net::ShutdownReason::Ok, true);
            // The shared reference is cleared along with the shutdown, so later readers of
            // `netRunner` find no runner instead of one that is closing.
            vars.netRunner.Reset();
        }
    }

    // Stored once per start: OnUpdate and OfflineLevelIndex rely on this value and do not look at
    // the scene name again.
    inMenu = InMenuOrStartup(scene);
    if (inMenu) {
        // 4. Menus use the pointer.
        SetCursorFree(GetWorld(), true);
        return;
    }

    // 3. Levels: the look owns the pointer; the equipped emotes get buttons.
    if (!InputManager::OnScreen()) SetCursorFree(GetWorld(), false);
    const std::vector<std::string> equipped = EquippedEmotes(AccountInfo::Get().emotes);
    // A button's object name must equal the emote name exactly. Buttons are only switched on here,
    // so those of emotes that are not equipped stay as the scene has them.
    for (const auto& ref : emoteButtons) {
        plat::GameObject* button = ref.Get();
        if (!button) continue;
        for (const auto& name : equipped)
            if (button->Name() == name) {
                button->SetActive(true);
                break;
            }
    }
    // The level's registry learns the emote panel when its scene names none.
    if (!UIStuff::Get().emotePanel && emotePanel) UIStuff::Get().emotePanel = emotePanel;
}

void UICaller::OnUpdate() {
    if (inMenu) return;
    CommonVars& vars = CommonVars::Get();
    Player* me = vars.ourPlayer.Get();

    // 1. With players in the level, only a live local player in a started
    // round pauses or opens emotes.
    const plat::Transform* players = vars.playersParent.Get();
    // Without a players' parent, or with no child under it, this test is skipped, and pausing
    // works even with no local player.
    if (players && players->ChildCount() > 0 && (!me || vars.died || !me->gameStarted.Get())) return;
    // 2. A terminal keeps the keys.
    if (vars.usingTerminal) return;

    InputManager* input = vars.inputManager.Get();
    // 3. Pause.
    if ((input && input->pause) || DeviceInput().GetButtonDown("Cancel")) PauseOrUnpause(!vars.paused);

    // 4. The horn key on foot opens or closes the emote panel.
    if (!me || !input || !input->horn) return;
    if (!me->inAVehicle.Get().empty() || vars.chatOpen) return;
    if (AccountInfo::Get().offlineMode) {
        UIStuff::ShowNotification(LangStrings::Get().errorFeatureNotAvailableInOfflineModeTitle);
        return;
    }
    plat::GameObject* panel = emotePanel.Get();
    // `shown` is the state being switched to. With no panel it is false, so the lines below
    // release the camera lock and, without on-screen input, take the pointer back.
    const bool shown = panel && !panel->ActiveSelf();
    if (panel) panel->SetActive(shown);
    SetActive(UIStuff::Get().backpackPanel, false);
    me->SetCameraRotationLockState(shown);
    if (!InputManager::OnScreen()) SetCursorFree(GetWorld(), shown);
}

void UICaller::OnApplicationFocus(bool) {
    CommonVars& vars = CommonVars::Get();
    const Player* me = vars.ourPlayer.Get();
    const plat::GameObject* panel = emotePanel.Get();
    if (!vars.inputManager || !me || vars.died || !me->gameStarted.Get()) return;
    // PauseOrUnpause(false) would close the emote panel and capture the pointer, so an open emote
    // panel or a terminal in use must return before it.
    if ((panel && panel->ActiveSelf()) || vars.usingTerminal) return;
    PauseOrUnpause(false);
}

// ---------------------------------------------------------------------------
// Play modes

bool UICaller::BanCheck() {
    // The ban text doubles as the flag: an empty string means not banned, and anything else is
    // shown to the player as it is.
    const std::string& ban = AccountInfo::Get().banned;
    if (ban.empty()) return false;
    UIStuff::ShowBan(ban);
    return true;
}

// The tagged object is tried first, then a search of the whole scene. The result can be null,
// which is logged here, so callers just check it and return.
NetManager* UICaller::FindNetManager() {
    if (plat::GameObject* tagged = FindWithTag("NetManager"))
        if (auto* manager = tagged->GetComponent<NetManager>()) return manager;
    NetManager* manager = FindObjectOfType<NetManager>(true);
    if (!manager) GetLog().Error("No NetManager to start the session with");
    return manager;
}

net::StartArgs UICaller::SessionArgs(net::GameMode mode, std::string name, int sceneIndex) {
    net::StartArgs args;
    args.mode = mode;
    args.sessionName = std::move(name);
    // The scene manager comes only from the tagged object. A NetManager found by FindNetManager's
    // wider search does not fill it in.
    if (plat::GameObject* holder = FindWithTag("NetManager"))
        args.sceneManager.Reset(holder->GetComponent<net::NetworkSceneManager>());
    args.scene = net::SceneRef{sceneIndex};
    args.customLobbyName = NetManager::kLobbyName;
    args.appSettings = CommonVars::Get().appSettings;
    args.auth = AccountInfo::Get().authValues;
    return args;
}

void UICaller::PlayPublicGame() {
    if (BanCheck()) return;
    const std::string scene = ActiveScene().name;
    // Inside a level a new public game may start only once this player's round is over; in the
    // menus it may start at once.
    if (!InMenuOrStartup(scene) && !CommonVars::Get().died) return;
    NetManager* manager = FindNetManager();
    if (!manager) return;
    if (AccountInfo::Get().offlineMode) {
        // Offline there is no lobby to join and no one to meet there: the
        // next round is the player's own.
        const int level = OfflineLevelIndex();
        manager->CheckUserInfoThenLoadLevel(level, SessionArgs(net::GameMode::Single, kSinglePlayerSession, level),
                                            false, false);
        return;
    }
    // The online path names no level and no session: index -1 and empty arguments go to the
    // NetManager, with the first flag set, unlike the other play methods.
    manager->CheckUserInfoThenLoadLevel(-1, net::StartArgs{}, true, false);
}

int UICaller::OfflineLevelIndex() const {
    const plat::World& world = GetWorld();
    // The level an exit sent the player on to.
    const std::string& next = CommonVars::Get().nextLevel;
    // A name that cannot be resolved gives a negative index and falls through. If `nextLevel`
    // resolves to 5, the answer is 5; if it does not, a player in a level replays that level, and
    // one in a menu gets the single player level.
    if (!next.empty())
        if (const int index = NetManager::GetLegacySceneIndex(world, next); index >= 0) return index;
    // Else the level just lost, played again.
    if (!inMenu)
        if (const int index = NetManager::GetLegacySceneIndex(world, ActiveScene().path); index >= 0) return index;
    return kSinglePlayerLevel;
}

void UICaller::PlaySinglePlayerGame() {
    NetManager* manager = FindNetManager();
    if (!manager) return;
    manager->CheckUserInfoThenLoadLevel(
        kSinglePlayerLevel, SessionArgs(net::GameMode::Single, kSinglePlayerSession, kSinglePlayerLevel), false, false);
}

void UICaller::PlaySocialSpace() {
    if (BanCheck()) return;
    NetManager* manager = FindNetManager();
    if (!manager) return;
    // Offline accounts get the same scene in a session of their own, as shared mode needs the
    // network.
    const net::GameMode mode = AccountInfo::Get().offlineMode ? net::GameMode::Single : net::GameMode::Shared;
    net::StartArgs args = SessionArgs(mode, "#Social Space", 1);
    args.playerCount = 16;
    manager->CheckUserInfoThenLoadLevel(1, std::move(args), false, false);
}

void UICaller::LoadANewSession(int sceneIndex) {
    NetManager* manager = FindNetManager();
    if (!manager) return;
    const net::GameMode mode = AccountInfo::Get().offlineMode ? net::GameMode::Single : net::GameMode::Shared;
    // The index is part of the session name, so scene 4 gives "New Session#4" and different scenes
    // never share a name.
    manager->CheckUserInfoThenLoadLevel(
        sceneIndex, SessionArgs(mode, "New Session#" + std::to_string(sceneIndex), sceneIndex), false, false);
}

void UICaller::ShutDownTheRunner() {
    CommonVars& vars = CommonVars::Get();
    if (net::NetworkRunner* runner = vars.netRunner.Get()) runner->Shutdown(net::ShutdownReason::Ok, true);
    vars.netRunner.Reset();
}

void UICaller::GoBackToMainMenu() {
    // Set before the shutdown: with `died` true, PauseOrUnpause leaves the pointer free even when
    // it resumes.
    CommonVars::Get().died = true;
    ShutDownTheRunner();
    // The old runner must be gone by now, because the load that follows starts from empty
    // arguments with only the last flag set.
    if (NetManager* manager = FindNetManager()) manager->CheckUserInfoThenLoadLevel(1, net::StartArgs{}, false, true);
}

// ---------------------------------------------------------------------------
// Pause and navigation

void UICaller::PauseOrUnpause(bool pause) {
    if (auto* panel = pausePanel.Get()) panel->SetActive(pause);
    CommonVars& vars = CommonVars::Get();
    vars.paused = pause;
    // Pausing and resuming both close the backpack and emote panels, so neither is left open over
    // the pause panel or after it.
    SetActive(UIStuff::Get().backpackPanel, false);
    SetActive(UIStuff::Get().emotePanel, false);
    // Once the round is over for this player, the lose or win panel needs
    // the pointer: resuming keeps it free.
    if (!InputManager::OnScreen()) SetCursorFree(GetWorld(), pause || vars.died);
    if (Player* me = vars.ourPlayer.Get()) me->SetCameraRotationLockState(pause);
}

void UICaller::AskIfGoBackToMainMenu() {
    const LangStrings& s = LangStrings::Get();
    // The answer may come after this object is gone, so the callback holds a reference it can test
    // instead of a bare `this`. The other prompts here do the same.
    plat::Ref<UICaller> self(this);
    UIStuff::ShowYesNoPanel(s.promptBackToMenuTitle, s.promptBackToMenuMessage, [self] {
        if (UICaller* hub = self.Get()) hub->GoBackToMainMenu();
    });
}

void UICaller::AskIfGoBackToLoginMenu() {
    plat::Ref<UICaller> self(this);
    UIStuff::ShowYesNoPanel(
        "Go Back to the Login Menu?",
        "Are you sure you want to go back to the login menu? Please note that if you have auto login turned on, this "
        "will only refresh the game and doesn't let you change accounts! Turn off the auto login toggle first if you "
        "wish to change accounts.",
        [self] {
            UICaller* hub = self.Get();
            if (!hub) return;
            // The session is shut down before scene 0 loads, so the runner is not carried into the
            // login menu.
            hub->ShutDownTheRunner();
            UIStuff::ShowLoading("Loading login menu...");
            hub->Scenes().LoadScene(0);
        });
}

void UICaller::AskIfQuitTheGame() {
    const LangStrings& s = LangStrings::Get();
    plat::Ref<UICaller> self(this);
    UIStuff::ShowYesNoPanel(s.promptQuitTitle, s.promptQuitMessage, [self] {
        if (UICaller* hub = self.Get()) hub->QuitTheGame();
    });
}

void UICaller::QuitTheGame() {
    UIStuff::ShowLoading("Bye! Come back soon :)");
    App().Quit();
}

void UICaller::ComingSoon() {
    const LangStrings& s = LangStrings::Get();
    UIStuff::ShowError(s.comingSoonTitle, s.comingSoonMessage);
}

void UICaller::CameraNextPlayer() {
    if (auto* camera = FindObjectOfType<PlayerCamera>(true)) camera->NextPlayer();
}

void UICaller::CameraPrevPlayer() {
    if (auto* camera = FindObjectOfType<PlayerCamera>(true)) camera->PreviousPlayer();
}

void UICaller::PrivateGameStart() {
    // The local player's own object: the newest child of the players'
    // parent is as often a remote player's copy.
    if (Player* me = CommonVars::Get().ourPlayer.Get()) me->StartRoutine(me->UnFreeze());
}

// ---------------------------------------------------------------------------
// Links

std::string UICaller::WikiLinkOf(std::string_view sceneName) {
    const auto& settings = BackendSettings::Get().values;
    // Settings that have not arrived give an empty string, which AskIfOpenThisLink treats the same
    // as a scene without a wiki link.
    return settings ? settings->WikiLinkOf(sceneName) : std::string();
}

bool UICaller::IsOpenableLink(std::string_view link) {
    auto parts = plat::web::ParseUrl(link);
    // All three conditions must hold: the text parses, the scheme is http or https, and a host is
    // present. An ftp address fails on the scheme.
    return parts && (parts->scheme == "https" || parts->scheme == "http") && !parts->host.empty();
}

void UICaller::AskIfOpenThisLink(std::string link) {
    // The key is a placeholder that buttons can pass; it is replaced by the active scene's wiki
    // link before the address check, so that link is checked like any other.
    if (link == kWikiLinkKey) {
        link = WikiLinkOf(ActiveScene().name);
        if (link.empty()) {
            GetLog().Info("The deployment settings give no wiki link for " + ActiveScene().name);
            linkToOpen.clear();
            return;
        }
    }
    if (!IsOpenableLink(link)) {
        GetLog().Warn("A link that is not an http(s) address was not offered: " +
                                 plat::web::WithoutQuery(link));
        // Clearing the member on refusal keeps an earlier accepted link from being opened by a
        // later OpenTheLink.
        linkToOpen.clear();
        return;
    }
    linkToOpen = std::move(link);
    const LangStrings& s = LangStrings::Get();
    plat::Ref<UICaller> self(this);
    // The prompt text ends inside a colour tag that is closed here. Escaping the link keeps tags
    // within it from ending the colour early or restyling the prompt.
    UIStuff::ShowYesNoPanel(s.promptLinkTitle, s.promptLinkMessage + plat::ui::EscapeMarkup(linkToOpen) + "</color>",
                            [self] {
                                if (UICaller* hub = self.Get()) hub->OpenTheLink();
                            });
}

void UICaller::OpenTheLink() {
    // Checked again because `linkToOpen` is a member that can change between the prompt and the
    // answer.
    if (!IsOpenableLink(linkToOpen)) {
        GetLog().Warn("A link that is not an http(s) address was not opened");
        return;
    }
    StartRoutine(EnableLoadingPanelForASec());
    // The system's handler gets the address as one argument, never a shell.
    App().OpenUrl(linkToOpen);
}

plat::Routine UICaller::EnableLoadingPanelForASec() {
    UIStuff::ShowLoading("Opening your browser...");
    const plat::WaitSeconds second{1.0f};
    co_await second;
    // The panel goes away after one second whether or not a browser has appeared, as nothing
    // reports back.
    UIStuff::HideLoading();
}

// ---------------------------------------------------------------------------
// Emotes

void UICaller::DoEmote(int which) {
    CommonVars& vars = CommonVars::Get();
    // As a horn press: the horn step closes the emote panel.
    if (InputManager* input = vars.inputManager.Get()) input->InputDownForAFrame("horn");
    if (Player* me = vars.ourPlayer.Get()) me->Rpc(&Player::RPC_Emote, static_cast<int32_t>(which));
}

// ---------------------------------------------------------------------------
// Car key

Item* UICaller::OurCarItem() const {
    // Null means there is no car, or a car without an Item below it; every car action treats both
    // as nothing to do.
    net::NetworkObject* car = CommonVars::Get().ourCar.Get();
    return car ? car->gameObject->GetComponentInChildren<Item>(true) : nullptr;
}

void UICaller::ShowCarLock(const plat::AssetRef<plat::ui::Sprite>& sprite) {
    if (auto* image = carLock.Get()) image->sprite = sprite;
}

void UICaller::CarLockUnlock() { StartRoutine(LockOrUnlockAfterASecond()); }

void UICaller::CarKickPeopleOut() { StartRoutine(KickPeopleOutAfterASecond()); }

void UICaller::CarSpawn() {
    // Undoes what CarRemove did to these buttons. They come back at once, before the spawn routine
    // has finished.
    for (const auto& ref : carKeysOtherThanSpawn)
        if (auto* button = ref.Get()) button->interactable = true;
    StartRoutine(CarDespawnAndSpawn());
}

void UICaller::CarRemove() {
    Item* item = OurCarItem();
    if (!item) return;  // no car: nothing to remove
    for (const auto& ref : carKeysOtherThanSpawn)
        if (auto* button = ref.Get()) button->interactable = false;
    // The Item is used for its runner and authority first and despawned afterwards, since it may
    // not be usable once despawned.
    if (net::NetworkRunner* runner = item->Runner()) item->AssignProperAuthority(runner->LocalPlayer(), "", false);
    item->KickEveryoneAndDespawn();
    UIStuff::ShowNotification(LangStrings::Get().notifVehicleRemoved);
    ShowCarLock(carUnlocked);
}

plat::Routine UICaller::LockOrUnlockAfterASecond() {
    // A reference is kept instead of the raw pointer because the car can be despawned during the
    // waits; it is read again after each one.
    plat::Ref<Item> car(OurCarItem());
    Item* item = car.Get();
    net::NetworkRunner* runner = item ? item->Runner() : nullptr;
    if (!runner) co_return;  // no car: nothing to lock
    // Taken before the one-second pause, so that second counts towards kCarAuthorityWaitSeconds.
    const double asked = GetTime().TimeSeconds();
    item->AssignProperAuthority(runner->LocalPlayer(), "", false);
    const plat::WaitSeconds second{1.0f};
    co_await second;

    // Changing the lock also ejects the others. That routine runs beside this one and has its own
    // one-second wait.
    StartRoutine(KickPeopleOutAfterASecond());

    // The access value is shared state: it is written only once this client
    // holds the car, else the write would be lost and the toast would lie.
    const plat::Until held{[this, car, asked] {
        // The wait ends in one of three ways: the car is gone, this client holds it, or time has
        // run out. The lines below tell them apart.
        const Item* c = car.Get();
        return !c || c->HasStateAuthority() || GetTime().TimeSeconds() - asked >= kCarAuthorityWaitSeconds;
    }};
    co_await held;
    item = car.Get();
    if (!item) co_return;
    if (!item->HasStateAuthority()) {
        GetLog().Warn("The car's lock was not changed: this client never got the car");
        co_return;
    }
    const std::string& me = AccountInfo::Get().username;
    // The access value holds either "Unlocked" or the name of the one who locked it. For user
    // "ann", "ann" becomes "Unlocked", and any other value becomes "ann".
    if (item->access.Get() == me) {
        item->access.Set("Unlocked");
        ShowCarLock(carLocked);
        UIStuff::ShowNotification(LangStrings::Get().notifVehicleUnlocked);
    } else {
        item->access.Set(me);
        ShowCarLock(carUnlocked);
        UIStuff::ShowNotification(LangStrings::Get().notifVehicleLocked);
    }
}

plat::Routine UICaller::KickPeopleOutAfterASecond() {
    plat::Ref<Item> car(OurCarItem());
    Item* item = car.Get();
    net::NetworkRunner* runner = item ? item->Runner() : nullptr;
    if (!runner) co_return;  // no car: nobody to eject
    item->AssignProperAuthority(runner->LocalPlayer(), "", false);
    const plat::WaitSeconds second{1.0f};
    co_await second;
    item = car.Get();
    if (!item) co_return;
    const std::string& me = AccountInfo::Get().username;
    plat::Transform* root = item->GetTransform().Parent();
    // Seats may sit beside the Item instead of below it, so the search starts at its parent when
    // there is one.
    plat::GameObject* holder = root ? root->gameObject : item->gameObject;
    for (Player* seated : holder->GetComponentsInChildren<Player>(true))
        if (seated->username.Get() != me)
            seated->Rpc(&Player::RPC_EnterOrExitVehicle, false, plat::Ref<net::NetworkBehaviour>(item),
                        static_cast<uint8_t>(seated->myPassengerNum.Get()), true, false, false);
    if (root && root->gameObject->GetComponent<BuggyControl>())
        if (auto* rootObject = root->gameObject->GetComponent<net::NetworkObject>()) CommonVars::Get().ourCar.Reset(rootObject);
    PlayKeyAnimation(holder);
}

// Every peer plays the car's key animation (and its sound).
void UICaller::PlayKeyAnimation(plat::GameObject* car) {
    if (auto* key = car ? car->GetComponentInChildren<RPCPlayMyAnimation>(true) : nullptr) key->Rpc(&RPCPlayMyAnimation::RPCPlay);
}

plat::Routine UICaller::CarDespawnAndSpawn() {
    CommonVars& vars = CommonVars::Get();
    const plat::WaitSeconds second{1.0f};
    if (Item* old = OurCarItem()) {
        // The old car goes first, with everyone in it.
        old->KickEveryoneAndDespawn();
        // Waits only when there was an old car, giving its despawn time to finish before the new
        // one is requested.
        co_await second;
    }

    // Fetched after the wait, because raw pointers taken before it could be stale by the time the
    // routine resumes.
    Player* me = vars.ourPlayer.Get();
    ObjectSpawner* spawner = FindObjectOfType<ObjectSpawner>(true);
    net::NetworkRunner* runner = vars.netRunner.Get();
    if (!me || !spawner || !runner) co_return;
    const auto& skins = AccountInfo::Get().equipped_skins;
    // The car skin is the fourth entry, so at least 4 are needed before reading index 3; a shorter
    // list sends an empty name.
    std::string carName = skins.size() >= 4 ? skins[3] : std::string();
    spawner->SpawnThePlayerCar(runner->LocalPlayer(), std::move(carName), me);
    // Two seconds in all for the spawned car to show up in `ourCar`, which is tested next.
    co_await second;
    co_await second;
    if (!vars.ourCar) co_return;  // nothing was spawned: no key animation
    PlayKeyAnimation(vars.ourCar->gameObject);
    ShowCarLock(carUnlocked);
}

}  // namespace game
