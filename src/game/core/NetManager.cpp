/*
 * Builds network runners and uses them to enter the menu, a session lobby or a level.
 * CheckUserInfoThenLoadLevel refreshes an online account and then calls LoadLevel, which cancels a
 * pending refresh or load and starts the Load routine; that replaces the runner in CommonVars and
 * joins or starts with it. refreshRoutine, loadRoutine and updateLoadingState track what is under
 * way and are cleared when the routines' frames end. Static helpers translate between scene paths,
 * session names and level indices, and ShowNetError turns a shutdown reason into panels and log
 * lines.
 */
#include "game/core/NetManager.h"
#include "game/core/PadBackgroundDownloader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "game/account/AccountRecords.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/NetCallbacks.h"
#include "game/core/SessionIdentity.h"
#include "game/core/UIStuff.h"
#include "platform/core/Format.h"
#include "platform/core/World.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

namespace game {

namespace net = plat::net;

namespace {

// index is the number passed around as sceneName; name is the scene's file name without folder or
// extension.
struct LevelEntry {
    int index;
    const char* name;
};

// The downloadable levels and their fixed build indices, in lookup order.
constexpr std::array<LevelEntry, 13> kDownloadableLevels{{
    {4, "Level -0"},
    {5, "Level 1"},
    {6, "Level 2"},
    {7, "The Hub"},
    {8, "Level 19"},
    {9, "Level 3"},
    {10, "Level 4"},
    {11, "Level 6"},
    {12, "Level 12"},
    {13, "Level 202"},
    {14, "Level 69"},
    {15, "Level Fun =)"},
    {16, "Entity Test"},
}};

constexpr const char* kSceneExtension = ".scene";

// tolower is undefined for negative values other than EOF, so a char outside ASCII must pass
// through unsigned char first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
    // This check must come before remove_prefix, whose count would otherwise wrap around. An empty
    // tail matches any text.
    if (tail.size() > text.size()) return false;
    text.remove_prefix(text.size() - tail.size());
    for (size_t i = 0; i < tail.size(); ++i)
        if (Lower(text[i]) != Lower(tail[i])) return false;
    return true;
}

void SetStatus(std::string_view status) {
    if (auto* text = UIStuff::Get().loadingState.Get()) text->SetText(std::string(status));
}

// Runs a callable when the routine frame that owns it ends, however it ends.
template <class Fn>
struct OnExit {
    Fn fn;
    explicit OnExit(Fn f) : fn(std::move(f)) {}
    ~OnExit() { fn(); }
    // A copy would run fn a second time when it is destroyed.
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------
// Start

void NetManager::OnStart() {
    plat::World& world = GetWorld();
    CommonVars& vars = CommonVars::Get();
    // PingDisplay dereferences oneSecWait, so it has to be set before that routine starts at the
    // end.
    oneSecWait = plat::WaitSeconds{1.0f};
    world.App().runInBackground = true;
    if (!vars.netRunner) {
        if (auto* runner = world.FindObjectOfType<net::NetworkRunner>(true)) vars.netRunner.Reset(runner);
    }

    // SetRegion reads preferedRegion to build the app settings, so the saved choice, or "eu" when
    // none is saved, must be in place first.
    vars.preferedRegion = world.GetPrefs().HasKey("PreferedRegion") ? world.GetPrefs().GetString("PreferedRegion")
                                                                      : std::string("eu");
    SetRegion();

    sceneManager.Reset(gameObject->GetComponent<net::NetworkSceneManager>());
    // The instance that is starting wins: it removes the other managers together with their
    // objects.
    for (auto* other : world.FindObjectsOfType<NetManager>(true))
        if (other != this) world.Destroy(other->gameObject);
    world.MarkPersistent(gameObject);

    plat::Random& random = world.GetRandom();
    const int lobbyDigit = random.RangeInt(0, 8);
    const int sessionDigit = random.RangeInt(0, 8);
    // menuArgs is the template that Load copies for a menu load, so it must be complete before the
    // first load request below. The two digits are drawn separately, giving for instance session
    // MainMenu#3 in lobby MainMenu#6.
    menuArgs = {};
    menuArgs.mode = AccountInfo::Get().offlineMode ? net::GameMode::Single : net::GameMode::Shared;
    menuArgs.sessionName = "MainMenu#" + std::to_string(sessionDigit);
    menuArgs.sceneManager = sceneManager;
    menuArgs.playerCount = 20;
    menuArgs.scene = net::SceneRef{1};
    menuArgs.customLobbyName = "MainMenu#" + std::to_string(lobbyDigit);

    if (dontLoadMenu) {
        net::StartArgs debug;
        debug.mode = AccountInfo::Get().offlineMode ? net::GameMode::Single : net::GameMode::Shared;
        debug.sessionName = "Test#0";
        debug.sceneManager = sceneManager;
        debug.customLobbyName = kLobbyName;
        CheckUserInfoThenLoadLevel(levelToLoadInsteadOfMenu, std::move(debug), false, false);
    } else {
        // The empty arguments are never used: with menu true, Load replaces them with menuArgs.
        CheckUserInfoThenLoadLevel(1, net::StartArgs{}, false, true);
    }
    StartRoutine(PingDisplay());
}

// ---------------------------------------------------------------------------
// Region

net::AppSettings NetManager::BuildCustomAppSetting(std::string_view region) {
    net::AppSettings settings;
    settings.useNameServer = true;
    settings.fixedRegion.clear();
    // Lower-cased so that "EU" and "eu" give the same fixedRegion.
    for (char c : region) settings.fixedRegion.push_back(Lower(c));
    return settings;
}

void NetManager::SetRegion() {
    CommonVars& vars = CommonVars::Get();
    // The settings are stored before the early returns, so a new region counts for the next load
    // even when no session is running.
    vars.appSettings = BuildCustomAppSetting(vars.preferedRegion);
    // Inside a level the session keeps running; the next load uses the new
    // region. In the menu the menu session ends at once.
    net::NetworkRunner* runner = vars.netRunner.Get();
    if (!runner || !runner->IsRunning()) return;
    if (ActiveScene().name != "Menu") return;
    runner->Shutdown(net::ShutdownReason::Ok, true);
    // Emptied at once so that later code does not pick up the runner being shut down.
    vars.netRunner.Reset();
}

// ---------------------------------------------------------------------------
// Account refresh

void NetManager::CheckUserInfoThenLoadLevel(int sceneName, net::StartArgs game, bool lobby, bool menu) {
    // One refresh runs at a time; a second request is dropped, not queued.
    if (refreshRoutine || channel.Busy()) {
        GetLog().Warn("An account refresh is already under way; this load request is ignored");
        return;
    }
    if (AccountInfo::Get().offlineMode) {
        // An offline account has nothing to refresh.
        LoadLevel(sceneName, game, lobby, menu);
        return;
    }
    plat::RoutineHandle handle = StartRoutine(RefreshThenLoad(sceneName, std::move(game), lobby, menu));
    // A routine that ended inside StartRoutine has already cleared the flag.
    if (channel.Busy()) refreshRoutine = handle;
}

plat::Routine NetManager::RefreshThenLoad(int sceneName, net::StartArgs game, bool lobby, bool menu) {
    // Runs on every co_return and also when LoadLevel stops this routine, so refreshRoutine does
    // not stay set after the frame is gone.
    OnExit clear([this] { refreshRoutine = {}; });
    BackendRequest request;
    request.endpoint = endpoints::UserInfo;
    request.status = "Syncing User info...";
    request.giveUpNotice = "<color=red>ERROR</color>: Failed to update user info after 10 tries!";
    request.success = SuccessRule::Any;  // judged below: "Success!" or "Logged out!" anywhere
    request.buildForm = [this](plat::web::Form& form) {
        form.Add("id", AccountInfo::Get().id);
        form.Add("game_name", gameName);
        return true;
    };
    BackendReply reply = co_await channel.Run(request);
    // This and the early exits below leave the current session alone, since no load has been
    // started yet.
    if (reply.kind != ReplyKind::Success) co_return;
    if (reply.text.find("Success!") == std::string::npos && reply.text.find(kLoggedOutReply) == std::string::npos) {
        ReportUnexpectedReply(request, reply.text);
        co_return;
    }
    std::optional<UserInfoRecord> record = ReadUserInfoRecord(reply.text);
    if (!record) {
        ReportUnexpectedReply(request, reply.text);
        co_return;
    }
    // The record is stored before the ban is examined, so AccountInfo is current in either case; a
    // non-empty ban text ends the request without a load.
    StoreUserInfoRecord(*record, AccountInfo::Get());
    if (!record->ban.empty()) {
        ShowBan(record->ban);
        co_return;
    }
    co_await plat::EndOfFrame{};
    refreshRoutine = {};  // the load below must not cancel this routine
    // Load takes its arguments by value, so it keeps its own copy of game after this frame ends.
    LoadLevel(sceneName, game, lobby, menu);
}

void NetManager::ShowBan(const std::string& reason) {
    UIStuff::ShowBan(reason);
}

// ---------------------------------------------------------------------------
// Level load

void NetManager::LoadLevel(int sceneName, const net::StartArgs& game, bool lobby, bool menu) {
    // The latest request wins. The old load must be stopped before the new one starts, because the
    // end of its frame clears updateLoadingState, which the new Load sets again.
    if (refreshRoutine) {
        StopRoutine(refreshRoutine);  // aborts its request
        refreshRoutine = {};
    }
    if (loadRoutine) {
        StopRoutine(loadRoutine);
        loadRoutine = {};
    }
    plat::RoutineHandle handle = StartRoutine(Load(sceneName, game, lobby, menu));
    // If updateLoadingState is still true, Load is waiting on something and can be stopped later.
    // A load that ended inside StartRoutine has already cleared it, and its handle is not kept.
    if (updateLoadingState) loadRoutine = handle;
}

plat::Routine NetManager::Load(int sceneName, net::StartArgs game, bool lobby, bool menu) {
    OnExit clear([this] {
        loadRoutine = {};
        updateLoadingState = false;
    });
    if (menu) game = menuArgs;
    updateLoadingState = true;
    UIStuff::ShowLoading("Waiting for response...");

    // This check precedes SpawnTheNetRunner because that destroys the current runner: a level that
    // is not ready is refused without ending the running session. Lobby and menu loads and the
    // index -1 have no downloadable level to check.
    if (!lobby && !menu && sceneName != -1 && !CanProceedWithDlcLevel(sceneName)) co_return;
    if (!SpawnTheNetRunner()) co_return;
    plat::Ref<net::NetworkRunner> runner = CommonVars::Get().netRunner;

    // Every start carries the account's current authentication values and
    // the current region.
    game.auth = AccountInfo::Get().authValues;
    // Whatever the caller put into appSettings is replaced, so a region chosen while the account
    // refresh was running still takes effect.
    game.appSettings = CommonVars::Get().appSettings;
    // Requests made with empty arguments get this object's scene manager; one set by the caller is
    // kept.
    if (!game.sceneManager) game.sceneManager = sceneManager;

    // Joining the lobby loads no level by itself. The runner reports its sessions to NetCallbacks,
    // whose LoadTheBestRoom then requests the actual load.
    if (lobby) {
        std::string lobbyName = kLobbyName;
        net::AuthValues auth = game.auth;
        net::AppSettings app = game.appSettings;
        net::StartResult joined = co_await runner->JoinSessionLobby(lobbyName, auth, app);
        result = joined;
        if (joined.ok) SetStatus("Joined the lobby! Searching for a session...");
        else ShowNetError(joined.reason);
    } else if (sceneName >= 0) {
        SetStatus("Connecting...");
        DeviceInput().SetCursorVisible(true);
        // The scene comes from the index even if the caller filled it in: 5 becomes a path, 1
        // stays a build index.
        game.scene = GetSessionSceneRef(sceneName);
        net::StartResult started = co_await runner->StartGame(game);
        result = started;
        if (started.ok) SetStatus("Connected! Loading level...");
        else ShowNetError(started.reason);
    } else {
        // A negative index, such as SessionNameSceneIndex gives for a name it cannot map, falls
        // back to the menu. The new runner is shut down and a frame passes before the menu load
        // replaces it.
        GetLog().Error("Didn't find a suitable game scene!");
        if (runner) runner->Shutdown(net::ShutdownReason::SessionNotFound, false);
        co_await plat::NextFrame{};
        loadRoutine = {};  // the menu load below must not cancel this routine
        updateLoadingState = false;
        LoadLevel(1, net::StartArgs{}, false, true);
    }
}

bool NetManager::SpawnTheNetRunner() {
    plat::World& world = GetWorld();
    CommonVars& vars = CommonVars::Get();
    // vars.netRunner is the live runner, while the member netRunner names the template it is
    // created from. If creation fails, the former stays empty and Load stops.
    if (auto* old = vars.netRunner.Get()) world.Destroy(old->gameObject);
    vars.netRunner.Reset();
    net::NetworkRunner* runner = net::NetworkRunner::Create(world, netRunner);
    if (!runner) {
        world.GetLog().Error("No network runner could be made from " + netRunner);
        return false;
    }
    vars.netRunner.Reset(runner);
    const AccountInfo& account = AccountInfo::Get();
    // Identity, requirements, callbacks and input are set here, before Load joins or starts
    // anything, so the connection begins with them in place.
    runner->SetLocalIdentity(MakeIdentity(account.username, account.rank, account.isMod, false));
    runner->SetAuthRequirements(SessionAuthRequirements());
    // A missing NetCallbacks is logged but does not fail the spawn.
    if (auto* callbacks = world.FindObjectOfType<NetCallbacks>(true)) runner->AddCallbacks(callbacks);
    else world.GetLog().Error("No NetCallbacks to receive the runner's callbacks");
    runner->SetProvideInput(true);
    return true;
}

// While a load is under way this rewrites the status at every update. A text that Load sets just
// before it ends, such as "Connected! Loading level...", can stay because the flag is cleared with
// the frame.
void NetManager::OnUpdate() {
    if (!updateLoadingState) return;
    net::NetworkRunner* runner = CommonVars::Get().netRunner.Get();
    SetStatus(runner && runner->IsCloudReady() ? "Retrieving data..." : "Waiting for response...");
}

// ---------------------------------------------------------------------------
// Downloadable levels

bool NetManager::CanProceedWithDlcLevel(int sceneName) {
    // Only indices 4 to 16, the range of the level table, are checked, and only when
    // playStoreVersion is set. A missing downloader counts as not ready, just like one that says
    // no.
    if (sceneName < 4 || sceneName > 16 || !CommonVars::Get().playStoreVersion) return true;
    auto* downloader = PadBackgroundDownloader::Instance();
    if (downloader && downloader->CanLoadPreloadedContentNow()) return true;
    UIStuff::HideLoading();
    UIStuff::ShowError("DLC Not Loaded Yet!", "Please wait for the level to be downloaded and try again.");
    return false;
}

// 5 gives "Assets/Scenes/Levels/Level 1.scene"; an index outside the table gives nullopt.
std::optional<std::string> NetManager::GetDownloadableScenePath(int sceneName) {
    for (const auto& level : kDownloadableLevels)
        if (level.index == sceneName) return std::string("Assets/Scenes/Levels/") + level.name + kSceneExtension;
    return std::nullopt;
}

net::SceneRef NetManager::GetSessionSceneRef(int sceneName) {
    if (auto path = GetDownloadableScenePath(sceneName)) return net::SceneRef{*path};
    return net::SceneRef{sceneName};
}

int NetManager::GetLegacySceneIndex(const plat::World& world, std::string_view scenePath) {
    // A scene the world can resolve takes precedence over the table.
    int index = world.ResolveScene(scenePath);
    if (index >= 0) return index;
    std::string path(scenePath);
    std::replace(path.begin(), path.end(), '\\', '/');
    for (const auto& level : kDownloadableLevels) {
        // The slash makes the whole file name count: a path ending in "/Old Level 1" does not
        // match "Level 1". With backslashes turned and case ignored, "Levels\LEVEL 6.scene" gives
        // 11 if the world did not resolve it.
        std::string tail = std::string("/") + level.name;
        if (EndsWithIgnoringCase(path, tail) || EndsWithIgnoringCase(path, tail + kSceneExtension))
            return level.index;
    }
    return -1;
}

// Maps a session name to a level index: "abc" gives 2, "New Session#5" gives 5 if the world has
// more than five scenes, and "New Session#x" gives -1. Any other non-empty key goes through
// GetLegacySceneIndex.
int NetManager::SessionNameSceneIndex(const plat::World& world, std::string_view sessionName) {
    const size_t hash = sessionName.find('#');
    if (hash == std::string_view::npos) return 2;  // a private room
    // Has to be tested before the empty key is rejected: the '#' stands first here, so the key
    // would be empty and give -1.
    if (sessionName == "#Social Space") return 1;
    const std::string_view key = sessionName.substr(0, hash);
    if (key == "New Session") {
        auto index = plat::ParseInt32(sessionName.substr(hash + 1));
        if (index && *index >= 0 && *index < world.SceneCount()) return *index;
        return -1;
    }
    if (key.empty()) return -1;
    return GetLegacySceneIndex(world, key);
}

// ---------------------------------------------------------------------------
// Shutdown reasons

void NetManager::ShowNetError(net::ShutdownReason reason) {
    using R = net::ShutdownReason;
    UIStuff& ui = UIStuff::Get();
    // An Ok shutdown, such as the one SetRegion asks for, leaves the loading panel as it is.
    if (reason != R::Ok && ui.loadingPanel) UIStuff::HideLoading();
    SetStatus("Initialization failed! Press the button to try again...");

    const LangStrings& s = LangStrings::Get();
    const auto connection = [&] { UIStuff::ShowError(s.errorConnectionTitle, s.errorConnectionMessage); };
    const auto authentication = [&] { UIStuff::ShowError(s.errorAuthTitle, s.errorAuthMessage); };
    // A static method has no world of its own, so the line goes to the current world and is
    // dropped when there is none.
    const auto log = [](const char* line) {
        if (auto* world = plat::World::Current()) world->GetLog().Error(line);
    };
    // Several reasons share the connection or authentication panel and differ only in their log
    // line. DisconnectedByServerLogic is logged without a panel, and a reason not listed is
    // treated as a connection problem.
    switch (reason) {
        case R::Ok: break;
        case R::Error: connection(); break;
        case R::IncompatibleConfiguration:
            connection();
            log("Incompatible Configuration");
            break;
        case R::ServerInSession: UIStuff::ShowError(s.errorServerNameTakenTitle, s.errorServerNameTakenMessage); break;
        case R::DisconnectedByServerLogic: log("Disconnected By Plugin Logic"); break;
        case R::SessionClosed:
            connection();
            log("The Room is Closed");
            break;
        case R::SessionNotFound: UIStuff::ShowError(s.errorGameNotFoundTitle, s.errorGameNotFoundMessage); break;
        case R::MaxConcurrentUsers: UIStuff::ShowError(s.errorCCUTitle, s.errorCCUMessage); break;
        case R::InvalidRegion:
            connection();
            log("Invalid Region");
            break;
        case R::SessionIdExists:
            connection();
            log("Game ID Already Exists");
            break;
        case R::SessionFull: UIStuff::ShowError(s.errorGameFullTitle, s.errorGameFullMessage); break;
        case R::InvalidAuthentication: authentication(); break;
        case R::CustomAuthenticationFailed:
            authentication();
            log("Custom Authentication Failed");
            break;
        case R::AuthenticationTicketExpired:
            authentication();
            log("Authentication Ticket Expired");
            break;
        case R::CloudTimeout:
            connection();
            log("Connection Timeout!");
            break;
        case R::AlreadyRunning:
            connection();
            log("Already Running");
            break;
        default:
            connection();
            log("UNKNOWN REASON!!!");
            break;
    }
}

// ---------------------------------------------------------------------------
// Ping

plat::Routine NetManager::PingDisplay() {
    while (true) {
        // The references are fetched anew on every pass because a load replaces the runner and the
        // text may be gone by then.
        UIStuff& ui = UIStuff::Get();
        net::NetworkRunner* runner = CommonVars::Get().netRunner.Get();
        plat::ui::Text* pingText = ui.pingText.Get();
        if (pingText && runner && runner->IsConnectedToServer()) {
            // The icon is sought only while its reference is empty: it is the Image on the second
            // child of the text's parent. If the parent, child or Image is missing, the next pass
            // tries again.
            if (!pingIcon) {
                plat::Transform* parent = pingText->gameObject->transform.Parent();
                plat::Transform* second = parent ? parent->GetChild(1) : nullptr;
                if (second) pingIcon.Reset(second->gameObject->GetComponent<plat::ui::Image>());
            }
            // The round trip is in seconds: 0.05 becomes a ping of 50 ms, while the gradient is
            // evaluated at 0.05 itself, so its colours must lie on a scale of seconds.
            const double rtt = runner->GetPlayerRtt(runner->LocalPlayer());
            ping = rtt * 1000.0;
            const plat::Color colour = pingGradient.Evaluate(static_cast<float>(rtt));
            if (auto* icon = pingIcon.Get()) icon->color = colour;
            const AccountInfo& account = AccountInfo::Get();
            // The icon is coloured for everyone, but the text is written only for a moderator.
            // Region and session name are escaped because the string carries markup of its own.
            if (account.IsModerator()) {
                if (!pingText->Enabled()) pingText->SetEnabled(true);
                const net::SessionInfo& session = runner->Session();
                pingText->SetText("<b>Region:</b> " + plat::ui::EscapeMarkup(session.region) +
                                  "\n<b>Ping:</b> <color=#" + colour.ToHexRGB() + ">" + plat::FormatN2(ping) +
                                  "</color>\n<b>Session Name:</b> " + plat::ui::EscapeMarkup(session.name));
            }
        }
        // Without this wait the endless loop would not give control back.
        co_await *oneSecWait;
    }
}

}  // namespace game
