/*
 * Receives the events of a network runner and turns them into game actions. A session list goes to
 * LoadTheBestRoom, which picks the fullest open room of CommonVars::nextLevel or makes up a new
 * session name, then hands the start arguments to NetManager, whose Load creates a fresh runner
 * and starts it. The input event packs the state kept in _data between ticks, while the join,
 * leave, failure and status events act on the spawner, the scoreboard and the UI.
 */
#include "game/core/NetCallbacks.h"

#include <algorithm>
#include <set>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "game/core/LangStrings.h"
#include "game/core/NetManager.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "platform/core/Format.h"
#include "platform/core/World.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

namespace game {

namespace net = plat::net;

namespace {

void SetStatusIfShown(std::string_view status) {
    if (auto* text = UIStuff::Get().loadingState.Get()) text->SetText(std::string(status));
}

// find gives npos when there is no '#', and min turns that into the full length: "Level 1#3"
// becomes "Level 1", while "Level 1" stays whole.
std::string_view LevelKeyOf(std::string_view sessionName) {
    return sessionName.substr(0, std::min(sessionName.find('#'), sessionName.size()));
}

bool InMenu(const plat::World& world) { return world.ActiveScene().name == "Menu"; }

}  // namespace

void NetCallbacks::OnStart() {
    plat::World& world = GetWorld();
    FindNetManager();
    world.MarkPersistent(gameObject);
    // The instance that is starting outlives the rest: the other NetCallbacks found are destroyed
    // with their whole objects, so runner events have one receiver.
    for (auto* other : world.FindObjectsOfType<NetCallbacks>(true))
        if (other != this) world.Destroy(other->gameObject);
}

NetManager* NetCallbacks::FindNetManager() {
    // The lookup is repeated whenever the reference is empty, so a NetManager that appears after
    // OnStart is still found; without a tagged object the result is null.
    if (!netManager) {
        if (plat::GameObject* holder = FindWithTag("NetManager"))
            netManager.Reset(holder->GetComponent<NetManager>());
    }
    return netManager.Get();
}

// ---------------------------------------------------------------------------
// Level tables

int NetCallbacks::GetLegacySceneIndex(const plat::World& world, std::string_view scenePath) {
    int index = NetManager::GetLegacySceneIndex(world, scenePath);
    // Index 16 counts only when the world itself resolves the path to it. When it came from the
    // level table instead, the result is 2, the same fallback as for a path that is not found.
    if (index == 16) {
        // "Entity Test" is not among the session levels.
        return world.ResolveScene(scenePath) == 16 ? 16 : 2;
    }
    return index < 0 ? 2 : index;
}

std::optional<net::SceneRef> NetCallbacks::GetSessionSceneRef(const plat::World& world, std::string_view scenePath) {
    const int index = GetLegacySceneIndex(world, scenePath);
    // Indices 4 to 15 are referenced by scene path, other scenes by build index. The fallback 2
    // from GetLegacySceneIndex does not reach the result: an unknown path skips this branch,
    // resolves to a negative number below and gives nullopt.
    if (index >= 4 && index <= 15) {
        if (auto path = NetManager::GetDownloadableScenePath(index)) return net::SceneRef{*path};
    }
    const int built = world.ResolveScene(scenePath);
    if (built >= 0) return net::SceneRef{built};
    if (auto* w = plat::World::Current()) w->GetLog().Error("Could not resolve scene path: " + std::string(scenePath));
    return std::nullopt;
}

// With two listed sessions, "Level 1#0" and "Level 1#2", counting starts at 2, finds that taken
// and returns "Level 1#3". The loop must end because the set of used names is finite.
std::string NetCallbacks::NewSessionName(std::string_view level, const std::vector<net::SessionInfo>& sessions) {
    std::set<std::string> used;
    for (const auto& s : sessions) used.insert(s.name);
    const std::string prefix = std::string(level) + "#";
    for (size_t n = sessions.size();; ++n) {
        std::string name = prefix + std::to_string(n);
        if (!used.count(name)) return name;
    }
}

// ---------------------------------------------------------------------------
// Matchmaking

void NetCallbacks::LoadTheBestRoom(net::NetworkRunner& runner, const std::vector<net::SessionInfo>& sessions) {
    plat::World& world = GetWorld();
    const AccountInfo& account = AccountInfo::Get();
    CommonVars& vars = CommonVars::Get();
    const bool moderatorInMenu = account.IsModerator() && InMenu(world);

    // Cleared for every list, so that a room from an earlier list is not joined. bestRoom itself
    // keeps its old value and counts only while haveBestRoom is true.
    haveBestRoom = false;
    mostPopulatedNumber = 0;
    if (moderatorInMenu) {
        plat::Transform* panel = UIStuff::Get().sessionsListForModerators.Get();
        for (int i = 0; i < 4 && panel; ++i) panel = panel->Parent();
        if (panel) panel->gameObject->SetActive(true);
    }

    for (const auto& session : sessions) {
        if (!(session.playerCount > 0 && session.playerCount > mostPopulatedNumber &&
              session.playerCount < session.maxPlayers && session.isValid))
            continue;
        // The count to beat rises only on a match with nextLevel. Among valid rooms of that level
        // with 20 places, holding 3, 7, 7 and 20 players, the first with 7 wins: the comparison is
        // strict, and the full room is rejected.
        if (LevelKeyOf(session.name) == vars.nextLevel) {
            bestRoom = session;
            haveBestRoom = true;
            mostPopulatedNumber = session.playerCount;
        }
        if (moderatorInMenu) AddSessionButton(session);
    }

    // A moderator in the menu gets the buttons instead of an automatic choice, so nothing is
    // joined or created here.
    if (moderatorInMenu) {
        UIStuff::HideLoading();
        return;
    }
    // One choice per lobby runner: a list that arrives while the chosen join
    // or creation is under way changes nothing.
    if (decidedRunner.Get() == &runner) return;
    NetManager* manager = FindNetManager();
    if (!manager) {
        world.GetLog().Error("No NetManager to start a session with");
        return;
    }
    // Set only once a NetManager is there, so that a list arriving after the error above can still
    // lead to a choice.
    decidedRunner.Reset(&runner);

    plat::Ref<net::NetworkSceneManager> sceneManager;
    if (plat::GameObject* holder = world.FindWithTag("NetManager"))
        sceneManager.Reset(holder->GetComponent<net::NetworkSceneManager>());
    net::StartArgs args;
    args.mode = account.offlineMode ? net::GameMode::Single : net::GameMode::Shared;
    args.sceneManager = sceneManager;
    args.appSettings = vars.appSettings;
    args.customLobbyName = NetManager::kLobbyName;
    args.auth = account.authValues;

    if (haveBestRoom) {
        const std::string_view key = LevelKeyOf(bestRoom.name);
        args.sessionName = bestRoom.name;
        args.mayCreate = false;
        // NetManager::Load overwrites scene, auth and appSettings in its own copy; the level index
        // passed beside the arguments decides which scene is loaded.
        args.scene = GetSessionSceneRef(world, key);
        // Joining goes straight to LoadLevel, whereas creating a session below goes through the
        // account refresh first.
        manager->LoadLevel(GetLegacySceneIndex(world, key), args, false, false);
        return;
    }
    args.sessionName = NewSessionName(vars.nextLevel, sessions);
    args.scene = GetSessionSceneRef(world, vars.nextLevel);
    newArgs = args;
    manager->CheckUserInfoThenLoadLevel(GetLegacySceneIndex(world, vars.nextLevel), args, false, false);
}

void NetCallbacks::AddSessionButton(const net::SessionInfo& session) {
    plat::Transform* list = UIStuff::Get().sessionsListForModerators.Get();
    if (!list) return;
    // The object's name is the key against duplicates, which is why SetName below must use the
    // plain session name.
    for (plat::Transform* child : list->Children())
        if (child->gameObject->Name() == session.name) return;
    plat::GameObject* button = Scenes().Instantiate(sessionButton, list);
    if (!button) return;
    button->SetName(session.name);
    tempSpawnedSessionButton.Reset(button);
    if (plat::Transform* first = button->transform.GetChild(0)) {
        if (auto* text = first->gameObject->GetComponent<plat::ui::Text>()) {
            const std::string key(LevelKeyOf(session.name));
            // The text is rich text, so names are escaped to keep a '<' in them from being read as
            // markup. A line reads "2- Session Name: Level 1#0 | Player Count: 3 | Map: Level 1".
            text->SetText(std::to_string(button->transform.SiblingIndex()) + "- Session Name: " +
                          plat::ui::EscapeMarkup(session.name) + " | Player Count: " +
                          std::to_string(session.playerCount) + " | Map: " + plat::ui::EscapeMarkup(key));
        }
    }
}

// ---------------------------------------------------------------------------
// Callbacks

void NetCallbacks::OnPlayerJoined(net::NetworkRunner& runner, net::PlayerRef player) {
    // The local player is spawned by the scene's object spawner; a scene
    // without one spawns nothing.
    if (player != runner.LocalPlayer()) return;
    if (auto* spawner = FindObjectOfType<ObjectSpawner>()) spawner->SpawnAPlayer(player);
}

void NetCallbacks::OnPlayerLeft(net::NetworkRunner&, net::PlayerRef) {
    plat::Transform* board = UIStuff::Get().leaderboard.Get();
    if (!board) return;
    // The departed player is not looked up; the rows are compared with the players still under
    // playersParent. Usernames go through ScoreboardNameText so that they match the text a row
    // shows.
    std::set<std::string> present;
    if (plat::Transform* players = CommonVars::Get().playersParent.Get())
        for (plat::Transform* child : players->Children())
            if (auto* player = child->gameObject->GetComponent<Player>())
                present.insert(Player::ScoreboardNameText(player->username.Get()));
    // A row keeps its place when its username shows a present player, as
    // the row was written when that player entered.
    std::vector<plat::GameObject*> gone;
    // Rows are gathered first and destroyed after the walk, so the list of children does not
    // change under the loop. A row without a username text goes as well.
    for (plat::Transform* row : board->Children()) {
        auto* text = Player::ScoreboardRowUsername(*row);
        if (!text || !present.count(text->text)) gone.push_back(row->gameObject);
    }
    for (auto* row : gone) Destroy(row);
}

void NetCallbacks::OnInput(net::NetworkRunner&, net::NetworkInput& input) {
    // Actions persists between ticks and works as a set of toggles: a stored 0b01 with 0b11 seen
    // becomes 0b10. A reader finds a press by comparing with the previous tick's value, not by
    // testing for 1.
    if (InputManager* manager = CommonVars::Get().inputManager.Get()) {
        // Each action seen since the last tick flips its bit once; the
        // states are the keys held as this tick polls.
        _data.Actions ^= manager->TakeActionsSeen();
        _data.States |= manager->HeldStates();
    }
    input.Set(_data);
    // States must start at zero for the next tick, since it is filled with |= and a released key
    // would otherwise stay set. Actions is kept, because clearing it would look like a flip.
    _data.States = 0;
}

void NetCallbacks::OnShutdown(net::NetworkRunner&, net::ShutdownReason reason) { NetManager::ShowNetError(reason); }

void NetCallbacks::OnConnectedToServer(net::NetworkRunner&) { SetStatusIfShown("Initializing world..."); }

void NetCallbacks::OnConnectRequest(net::NetworkRunner&) { SetStatusIfShown("Successfully sent conncection request"); }

void NetCallbacks::OnConnectFailed(net::NetworkRunner&, net::ConnectFailedReason reason) {
    if (!UIStuff::Get().errorPanel) return;
    const LangStrings& s = LangStrings::Get();
    // Timeout and refusal share one message; a reason outside the three cases shows nothing.
    switch (reason) {
        case net::ConnectFailedReason::Timeout:
        case net::ConnectFailedReason::Refused:
            UIStuff::ShowError(s.errorConnectionTitle, s.errorConnectionMessage);
            break;
        case net::ConnectFailedReason::ServerFull: UIStuff::ShowError(s.errorGameFullTitle, s.errorGameFullMessage); break;
        default: break;
    }
}

void NetCallbacks::OnSessionListUpdated(net::NetworkRunner& runner, const std::vector<net::SessionInfo>& sessions) {
    LoadTheBestRoom(runner, sessions);
}

void NetCallbacks::OnSceneLoadStart(net::NetworkRunner&) {
    SetStatusIfShown(
        "Loading level...\n<size=12><color=grey>This might take a while depending on the level</color></size>");
}

}  // namespace game
