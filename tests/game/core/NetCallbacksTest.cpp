// The runner callbacks and matchmaking, the shutdown-reason panels, the
// level tables, the input of each tick and the dummy object that leaves with
// its holder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/DummyNetBehaviour.h"
#include "game/core/InputManager.h"
#include "platform/ui/RichText.h"
#include "game/core/LangStrings.h"
#include "game/core/NetCallbacks.h"
#include "game/core/NetManager.h"
#include "game/core/UIStuff.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkObject.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"

using namespace game;
namespace net = plat::net;
using testing_support::CloseError;
using testing_support::ErrorShown;
using testing_support::TextOf;

namespace {

// A peer with the interface of the start-up scene, a NetManager and the
// callbacks receiver.
class NetCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::MakeGameWorld();
        // The start-up scene supplies the loading and error panels that the tests read through
        // UIStuff.
        ASSERT_TRUE(world->LoadSceneNow("Startup"));
        world->Step(1);
        AccountInfo::Get().offlineMode = true;  // no refresh: creations load at once
        auto* holder = world->CreateGameObject("Managers");
        holder->SetTag("NetManager");
        holder->AddComponent<net::NetworkSceneManager>();
        manager = holder->AddComponent<NetManager>();
        callbacks = holder->AddComponent<NetCallbacks>();
        world->Step(1);
        // Matchmaking looks for sessions of this level, which is why the expected names below
        // start with "Level 3#".
        CommonVars::Get().nextLevel = "Level 3";
    }
    // With the default limit of 8, a count of 8 makes a full session and a count of 0 an empty
    // one.
    static net::SessionInfo Session(std::string name, int count, int max = 8, bool valid = true) {
        net::SessionInfo s;
        s.name = std::move(name);
        s.playerCount = count;
        s.maxPlayers = max;
        s.isValid = valid;
        return s;
    }
    // A lobby runner to hand the lists to.
    net::NetworkRunner& LobbyRunner() {
        // The same runner is returned until a test sets lobby to null. That matters because the
        // callbacks choose a session just once per lobby runner, so a second choice needs a new
        // one.
        if (!lobby) lobby = world->CreateGameObject("Lobby")->AddComponent<net::NetworkRunner>();
        return *lobby;
    }

    std::unique_ptr<plat::World> world;
    plat::Ref<NetManager> manager;
    plat::Ref<NetCallbacks> callbacks;
    plat::Ref<net::NetworkRunner> lobby;
};

TEST_F(NetCallbacksTest, EveryShutdownReasonShowsItsPanelAndLogLine) {
    const LangStrings& s = LangStrings::Get();
    using R = net::ShutdownReason;
    struct Case {
        R reason;
        std::string title;  // empty: no panel
        std::string log;    // empty: no log line
    } cases[] = {
        {R::Ok, "", ""},
        {R::Error, s.errorConnectionTitle, ""},
        {R::IncompatibleConfiguration, s.errorConnectionTitle, "Incompatible Configuration"},
        {R::ServerInSession, s.errorServerNameTakenTitle, ""},
        {R::DisconnectedByServerLogic, "", "Disconnected By Plugin Logic"},
        {R::SessionClosed, s.errorConnectionTitle, "The Room is Closed"},
        {R::SessionNotFound, s.errorGameNotFoundTitle, ""},
        {R::MaxConcurrentUsers, s.errorCCUTitle, ""},
        {R::InvalidRegion, s.errorConnectionTitle, "Invalid Region"},
        {R::SessionIdExists, s.errorConnectionTitle, "Game ID Already Exists"},
        {R::SessionFull, s.errorGameFullTitle, ""},
        {R::InvalidAuthentication, s.errorAuthTitle, ""},
        {R::CustomAuthenticationFailed, s.errorAuthTitle, "Custom Authentication Failed"},
        {R::AuthenticationTicketExpired, s.errorAuthTitle, "Authentication Ticket Expired"},
        {R::CloudTimeout, s.errorConnectionTitle, "Connection Timeout!"},
        {R::AlreadyRunning, s.errorConnectionTitle, "Already Running"},
        {static_cast<R>(99), s.errorConnectionTitle, "UNKNOWN REASON!!!"},
    };
    for (const auto& c : cases) {
        // Each case starts with the error panel closed, the loading panel open and an empty log,
        // so what is seen afterwards comes from this one reason.
        CloseError();
        UIStuff::ShowLoading("Connecting...");
        world->GetLog().ClearRecorded();
        callbacks->OnShutdown(LobbyRunner(), c.reason);
        // The number labels a failure, which also works for the value 99 that has no name in the
        // enum.
        const std::string what = std::to_string(static_cast<int>(c.reason));
        EXPECT_EQ(TextOf(UIStuff::Get().loadingState), "Initialization failed! Press the button to try again...")
            << what;
        // Ok leaves the loading panel open, as ShowLoading set it. Each other reason closes it,
        // including DisconnectedByServerLogic, which shows no error panel in its place.
        EXPECT_EQ(UIStuff::Get().loadingPanel->ActiveSelf(), c.reason == R::Ok) << what;
        EXPECT_EQ(ErrorShown(), !c.title.empty()) << what;
        if (!c.title.empty()) {
            EXPECT_EQ(TextOf(UIStuff::Get().errorTitle), c.title) << what;
        }
        if (!c.log.empty()) {
            EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, c.log)) << what;
        } else {
            EXPECT_FALSE(world->GetLog().Contains(plat::LogLevel::Error, "")) << what;
        }
    }
}

TEST_F(NetCallbacksTest, LevelTablesResolvePathsNamesAndSessionNames) {
    // Not in the build list: the table, ignoring case and backslashes.
    EXPECT_EQ(NetManager::GetLegacySceneIndex(*world, "C:\\Stuff\\scenes\\levels\\level 69"), 14);
    EXPECT_EQ(NetManager::GetLegacySceneIndex(*world, "c:\\x\\LEVEL FUN =).SCENE"), 15);
    // A path that neither the build list nor the table resolves gives -1 here, while the
    // callbacks' version below turns the same path into 2.
    EXPECT_EQ(NetManager::GetLegacySceneIndex(*world, "Assets/Scenes/Levels/Level 5"), -1);
    EXPECT_EQ(NetManager::GetLegacySceneIndex(*world, "x/Level 12"), 12);  // not "Level 1"
    // Level keys resolve through the build list.
    EXPECT_EQ(NetManager::GetLegacySceneIndex(*world, "Level 3"), 9);
    EXPECT_EQ(NetManager::GetLegacySceneIndex(*world, "Level 0"), 2);
    // The callbacks' table stops at 15 and falls back to 2.
    EXPECT_EQ(NetCallbacks::GetLegacySceneIndex(*world, "Assets/Scenes/Levels/Level 5"), 2);
    EXPECT_EQ(NetCallbacks::GetLegacySceneIndex(*world, "x\\entity test"), 2);
    EXPECT_EQ(NetCallbacks::GetLegacySceneIndex(*world, "x\\level 69"), 14);
    // An unknown key gives an empty optional and an error in the log, not a fallback scene.
    EXPECT_FALSE(NetCallbacks::GetSessionSceneRef(*world, "Nowhere").has_value());
    EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, "Could not resolve scene path: Nowhere"));
    EXPECT_EQ(NetCallbacks::GetSessionSceneRef(*world, "Level 3"),
              net::SceneRef{std::string("Assets/Scenes/Levels/Level 3.scene")});
    // Given an index, the reference holds that index; the lookup by level key above gives a
    // reference that holds the scene's path.
    EXPECT_EQ(NetManager::GetSessionSceneRef(2), net::SceneRef{2});

    // Session names without a level key still give the index they were started with.
    struct Case {
        const char* name;
        int index;
    } cases[] = {{"my room", 2}, {"New Session#7", 7}, {"#Social Space", 1}, {"Level 3#0", 9},
                 {"New Session#99", -1}, {"New Session#x", -1}, {"#other", -1}};
    // A level key before the '#' wins over the number after it: "Level 3#0" gives 9, not 0.
    // Otherwise the number counts, as in "New Session#7", and a name without '#' gives 2. A number
    // out of range or text that is no number gives -1.
    for (const auto& c : cases) EXPECT_EQ(NetManager::SessionNameSceneIndex(*world, c.name), c.index) << c.name;
}

TEST_F(NetCallbacksTest, TheFullestOpenSessionOfTheLevelIsJoined) {
    // Equal counts keep the earlier one; full, empty, invalid and other
    // levels never win.
    callbacks->LoadTheBestRoom(LobbyRunner(), {Session("Level 3#0", 3), Session("Level 3#2", 3),
                                               Session("Level 3#5", 8), Session("Level 3#6", 0),
                                               Session("Level 3#7", 6, 8, false), Session("Level 4#0", 7)});
    ASSERT_TRUE(callbacks->haveBestRoom);
    // "Level 3#0" and "Level 3#2" both hold 3 players and the first one listed stays. The 6
    // players of "Level 3#7" would beat them, but that session is not valid.
    EXPECT_EQ(callbacks->bestRoom.name, "Level 3#0");
    // When a session to join is found, no arguments for a new one are prepared.
    EXPECT_TRUE(callbacks->newArgs.sessionName.empty());
    // A later fuller one wins.
    lobby = nullptr;
    callbacks->LoadTheBestRoom(LobbyRunner(), {Session("Level 3#0", 3), Session("Level 3#1", 4)});
    // 4 players beat 3 although the fuller session is listed second, so the order in the list
    // decides only between equal counts.
    EXPECT_EQ(callbacks->bestRoom.name, "Level 3#1");
}

TEST_F(NetCallbacksTest, WithoutAFitANewSessionGetsTheFirstFreeNumber) {
    struct Case {
        std::vector<net::SessionInfo> list;
        std::string created;
    } cases[] = {
        {{}, "Level 3#0"},
        {{Session("Level 3#0", 8), Session("Level 3#1", 0)}, "Level 3#2"},
        {{Session("Level 3#2", 8), Session("Level 3#3", 0), Session("Level 4#4", 0)}, "Level 3#4"},  // #3 and #2 taken; another level's #4 is not
    };
    for (const auto& c : cases) {
        lobby = nullptr;  // each list on its own lobby runner
        // Cleared so that the name checked below can only come from this call and not from the
        // case before.
        callbacks->newArgs = {};
        callbacks->LoadTheBestRoom(LobbyRunner(), c.list);
        // Full and empty sessions are not joined, yet their numbers count as taken: with #0 full
        // and #1 empty the new session is #2.
        EXPECT_FALSE(callbacks->haveBestRoom);
        EXPECT_EQ(callbacks->newArgs.sessionName, c.created);
        EXPECT_EQ(callbacks->newArgs.customLobbyName, "TheLobby");
        // The mode follows from the offlineMode that SetUp turned on.
        EXPECT_EQ(callbacks->newArgs.mode, net::GameMode::Single);  // offline
    }
    // Sessions #1 and #2 give #3 even though #0 is not in the list, so a gap below the listed
    // numbers is not filled here.
    EXPECT_EQ(NetCallbacks::NewSessionName("L", {Session("L#1", 1), Session("L#2", 1)}), "L#3");
}

TEST_F(NetCallbacksTest, OneChoicePerLobbyRunner) {
    net::NetworkRunner& runner = LobbyRunner();
    callbacks->LoadTheBestRoom(runner, {});
    EXPECT_EQ(callbacks->newArgs.sessionName, "Level 3#0");
    // Emptied so that a second choice on the same runner would show if it created another session.
    callbacks->newArgs = {};
    callbacks->LoadTheBestRoom(runner, {Session("Level 3#0", 1)});
    EXPECT_TRUE(callbacks->newArgs.sessionName.empty());
}

TEST_F(NetCallbacksTest, AModeratorInTheMenuGetsButtonsAndStaysInTheLobby) {
    // The list sits four levels below P4, and P4 starts inactive. That is the depth at which the
    // callbacks look for the panel they have to open.
    world->GetAssets().PutJson("Scenes/Menu.scene", plat::Json::parse(R"({"objects": [
        {"id": 1, "name": "P4", "active": false, "children": [{"id": 2, "name": "P3", "children": [
        {"id": 3, "name": "P2", "children": [{"id": 4, "name": "P1", "children": [
        {"id": 5, "name": "List"}]}]}]}]}]})"));
    ASSERT_TRUE(world->LoadSceneNow("Menu"));
    world->Step(1);
    plat::GameObject* list = nullptr;
    // The callback returns true to go on and false once the list is found, which ends the walk.
    // The object lies below the inactive P4, so the walk has to reach inactive objects as well.
    world->ForEachObject(
        [&](plat::GameObject& o) {
            if (o.Name() == "List") list = &o;
            return list == nullptr;
        },
        true);
    ASSERT_NE(list, nullptr);
    // The reference is set by hand because this small scene holds plain objects and nothing that
    // would fill it in.
    UIStuff::Get().sessionsListForModerators.Reset(&list->transform);
    // The rank has to be set before the list arrives, since it decides between the moderators'
    // buttons and the usual matchmaking.
    AccountInfo::Get().rank = "A";
    callbacks->LoadTheBestRoom(LobbyRunner(), {Session("Level 3#0", 2), Session("my <b>room", 1),
                                               Session("Level 4#0", 8)});
    // Four parents up is P4, which the scene stored as inactive, so it can only be active because
    // the callbacks opened it.
    EXPECT_TRUE(list->transform.Parent()->Parent()->Parent()->Parent()->gameObject->ActiveSelf());
    // No session is created for a moderator, who picks one from the buttons instead.
    EXPECT_TRUE(callbacks->newArgs.sessionName.empty());
    EXPECT_EQ(manager->updateLoadingState, false);
    ASSERT_EQ(list->transform.ChildCount(), 1u);  // "my <b>room" has 1 < 2 players in that pass
    // A later list adds the missing names, once each.
    callbacks->LoadTheBestRoom(LobbyRunner(), {Session("my <b>room", 1), Session("Level 3#0", 2)});
    ASSERT_EQ(list->transform.ChildCount(), 2u);
    // Index 1 is the button added by the second list; index 0 is still the one for "Level 3#0".
    plat::GameObject* button = list->transform.GetChild(1)->gameObject;
    EXPECT_EQ(button->Name(), "my <b>room");
    auto* text = button->transform.GetChild(0)->gameObject->GetComponent<plat::ui::Text>();
    ASSERT_NE(text, nullptr);
    // The label shows the name escaped, so its "<b>" appears as text and doesn't turn the rest
    // bold. The object's own name stays unescaped.
    const std::string shown = plat::ui::EscapeMarkup("my <b>room");
    // This name has no '#', so the map part shows the whole name.
    EXPECT_EQ(text->text, "1- Session Name: " + shown + " | Player Count: 1 | Map: " + shown);
}

TEST_F(NetCallbacksTest, EachPressFlipsItsBitOnceAndStatesLastOneTick) {
    // The offline start loads the menu; the poller must outlive that load.
    plat::GameObject* holder = world->CreateGameObject("Input");
    world->MarkPersistent(holder);
    auto* input = holder->AddComponent<InputManager>();
    // OnInput reads the keys through this shared reference, so it must be set before the first
    // call.
    CommonVars::Get().inputManager.Reset(input);
    world->Step(1);
    net::NetworkInput record;
    InputData data;
    callbacks->OnInput(LobbyRunner(), record);  // clears what the set-up frames gathered
    // Action bits are toggled and keep their value from tick to tick, so the test compares with
    // this starting value by XOR instead of expecting fixed bits.
    const uint32_t before = callbacks->_data.Actions;

    world->GetInput().QueueTap(plat::KeyCode::Space);
    world->Step(1);
    world->GetInput().QueueTap(plat::KeyCode::Space);
    // Both taps fall between two OnInput calls. If each flipped the bit, they would cancel out and
    // the receiver would see no press at all.
    world->Step(1);
    world->GetInput().QueueKey(plat::KeyCode::W, true);
    world->Step(1);
    callbacks->OnInput(LobbyRunner(), record);
    ASSERT_TRUE(record.TryGet(data));
    EXPECT_EQ(data.Actions ^ before, static_cast<uint32_t>(JUMP));  // two presses, one flip in this tick
    EXPECT_TRUE(data.GetState(FORWARD));
    // The states are cleared once they are written to the record, so a direction has to be seen
    // again in a later frame to count for the next tick.
    EXPECT_EQ(callbacks->_data.States, 0u);
    world->GetInput().QueueKey(plat::KeyCode::W, false);
    world->Step(1);
    callbacks->OnInput(LobbyRunner(), record);
    ASSERT_TRUE(record.TryGet(data));
    // The bit still differs from the start but equals that of the tick before, so a receiver
    // comparing the two ticks sees no new press.
    EXPECT_EQ(data.Actions ^ before, static_cast<uint32_t>(JUMP));  // no press: the bit stays
    EXPECT_FALSE(data.GetState(FORWARD));
}

// ---------------------------------------------------------------------------
// Sessions of several peers

struct SessionPeer {
    // Declared first, the world is destroyed last, after the references to its components.
    std::unique_ptr<plat::World> world;
    plat::Ref<NetManager> manager;
    plat::Ref<NetCallbacks> callbacks;
    // CommonVars gives the values of the current world, so this peer's world must be made current
    // before the call.
    net::NetworkRunner* Runner() { return CommonVars::Get().netRunner.Get(); }
};

// Holds several game worlds in one process, joined by a cluster that steps them together. The
// shared objects follow the current world, so a test has to switch worlds before it touches a
// peer.
class NetSessionTest : public ::testing::Test {
protected:
    SessionPeer& AddPeer(const std::string& user) {
        auto p = std::make_unique<SessionPeer>();
        // The argument differs from peer to peer: 1 for the first and 2 for the second.
        p->world = testing_support::MakeGameWorld(peers.size() + 1);
        cluster.Add(*p->world);
        // Fetched only after the new world exists, so the account filled in belongs to this peer
        // and not to the one added before.
        AccountInfo& account = AccountInfo::Get();
        account.username = user;
        account.authValues = testing_support::SessionAuth(user);
        CommonVars::Get().nextLevel = "Level 0";
        auto* holder = p->world->CreateGameObject("Managers");
        holder->SetTag("NetManager");
        holder->AddComponent<net::NetworkSceneManager>();
        p->manager = holder->AddComponent<NetManager>();
        p->callbacks = holder->AddComponent<NetCallbacks>();
        peers.push_back(std::move(p));
        // The vector holds pointers, so this reference stays valid when a later peer makes the
        // vector grow.
        return *peers.back();
    }
    // Declared before the peers, so the cluster outlives the worlds that were added to it.
    net::Cluster cluster;
    std::vector<std::unique_ptr<SessionPeer>> peers;
};

TEST_F(NetSessionTest, APeerLeavingTakesItsDummyObjectAlong) {
    SessionPeer& a = AddPeer("alice");
    SessionPeer& b = AddPeer("bob");
    for (auto* p : {&a, &b}) {
        // Each peer has its own assets and shared objects, so the template is stored and the load
        // started with that peer's world current.
        p->world->MakeCurrent();
        p->world->GetAssets().PutJson("Test/Dummy.json", plat::Json::parse(R"({"objects": [{"id": 1,
            "name": "Dummy", "components": [{"type": "NetworkObject"}, {"type": "DummyNetBehaviour"}]}]})"));
        net::StartArgs args;
        args.sessionName = "Room#0";
        args.customLobbyName = "TheLobby";
        // The direct load: the runner, then the session of build index 2.
        p->manager->LoadLevel(2, args, false, false);
        // Waiting inside the loop puts alice in the session before bob starts with the same
        // session name. The runner is tested for null first, because it doesn't exist until the
        // load has made it.
        ASSERT_TRUE(cluster.RunUntil([&] {
            // The cluster switches between worlds while it runs, so the condition selects this
            // peer's world before it asks for the runner, and the scope puts the former one back.
            plat::CurrentWorldScope scope(*p->world);
            return p->Runner() && p->Runner()->IsInSession();
        }, 120));
    }
    cluster.Step(4);
    b.world->MakeCurrent();
    // Bob spawns the object, so he is the holder whose departure must remove it.
    net::NetworkObject* dummy = b.Runner()->Spawn("Test/Dummy.json", {}, plat::Quaternion::Identity());
    ASSERT_NE(dummy, nullptr);
    // The id is kept because the pointer belongs to bob's world, while the id finds the matching
    // object on alice's side, also after bob has left.
    const net::NetworkId id = dummy->Id();
    cluster.Step(4);
    a.world->MakeCurrent();
    // Alice must have the object and see two players first; otherwise the final null would not
    // prove that anything was removed.
    ASSERT_NE(a.Runner()->FindObject(id), nullptr);
    ASSERT_EQ(a.Runner()->ActivePlayers().size(), 2u);

    b.world->MakeCurrent();
    b.Runner()->Shutdown(net::ShutdownReason::Ok, true);
    // The steps give alice's side time to notice the departure before it is checked.
    cluster.Step(6);
    a.world->MakeCurrent();
    EXPECT_EQ(a.Runner()->ActivePlayers().size(), 1u);
    // The object must be gone together with the player; a lower player count alone would not show
    // that.
    EXPECT_EQ(a.Runner()->FindObject(id), nullptr);
}

}  // namespace
