// Joining, leaving, lobbies and the reasons a session ends.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "NetTestSupport.h"

using namespace nettest;

namespace {

// The level scene (build index 2) with one networked scene object.
void PutLevelScene(World& w) {
    // Only Door carries a NetworkObject, so loading this scene gives one "spawned" line and Lamp
    // gives none. Its Probe has no fields here, which is why the tests expect "score 0".
    w.GetAssets().PutJson("Scenes/Levels/Level 0.scene", Json::parse(R"({"objects": [
        {"id": 1, "name": "Door", "components": [{"type": "NetworkObject"}, {"type": "Probe"}]},
        {"id": 2, "name": "Lamp"}]})"));
}

using SessionTest = NetTest;

TEST_F(SessionTest, SharedStartRaisesItsCallbacksInOrderAndJoinersSeeTheOthersFirst) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    // Both worlds need the scene: the joiner asks for build index 5 but has to load the session's
    // scene, index 2, from its own assets.
    PutLevelScene(*a.world);
    PutLevelScene(*b.world);
    StartArgs args = a.Args("Level 0#0");
    args.scene = SceneRef{2};
    a.StartWith(args);
    ASSERT_TRUE(cluster.RunUntil([&] { return a.InSession(); }, 30));
    const std::initializer_list<const char*> keys = {"connect", "continuation", "scene", "spawned", "joined"};
    // The whole list is compared, so a wrong order, a missing callback and a repeated one all
    // fail. The key "connect" covers both "connect request" and "connected".
    EXPECT_EQ(Only(a.Lines(), keys),
              (std::vector<std::string>{"connect request", "connected", "continuation ok", "scene load start",
                                        "scene load done", "spawned Door score 0", "joined 1"}));
    EXPECT_EQ(a.world->ActiveScene().name, "Level 0");
    EXPECT_TRUE(a.R().gameObject->Persistent()) << "the runner must outlive the scene it loads";

    // The joiner asks for another scene and gets the session's.
    StartArgs other = b.Args("Level 0#0");
    other.scene = SceneRef{5};
    b.StartWith(other);
    ASSERT_TRUE(cluster.RunUntil([&] { return b.InSession(); }, 30));
    Settle();
    EXPECT_EQ(b.world->ActiveScene().name, "Level 0");
    // The joiner's scene object enters before any "joined" line, and player 1, who was there
    // already, is announced before the joiner itself.
    EXPECT_EQ(Only(b.Lines(), {"scene load done", "spawned", "joined"}),
              (std::vector<std::string>{"scene load done", "spawned Door score 0", "joined 1", "joined 2"}));
    EXPECT_EQ(Only(a.Lines(), {"joined"}), (std::vector<std::string>{"joined 1", "joined 2"}));
    // The scene object has one id on both peers, held by the creator.
    NetworkObject* doorA = a.world->Find("Door")->GetComponent<NetworkObject>();
    // Each world has its own Door object. Comparing ids and not pointers is what shows that the
    // two stand for one networked object.
    NetworkObject* doorB = b.world->Find("Door")->GetComponent<NetworkObject>();
    EXPECT_EQ(doorA->Id(), doorB->Id());
    EXPECT_EQ(doorB->StateAuthority(), a.R().LocalPlayer());
}

TEST_F(SessionTest, SinglePlayerRunsTheSameStepsWithoutConnectionOrLogin) {
    Peer& solo = AddPeer();
    PutLevelScene(*solo.world);
    StartArgs args;
    args.mode = GameMode::Single;
    args.sessionName = "Singleplayer";
    args.scene = SceneRef{2};
    solo.StartWith(args);  // no authentication values at all
    ASSERT_TRUE(cluster.RunUntil([&] { return solo.InSession(); }, 30));
    // "connect" is among the keys although no such line is expected: a single-player start that
    // raised a connection callback would add a line here and fail.
    EXPECT_EQ(Only(solo.Lines(), {"connect", "continuation", "scene", "spawned", "joined"}),
              (std::vector<std::string>{"continuation ok", "scene load start", "scene load done",
                                        "spawned Door score 0", "joined 1"}));
    EXPECT_FALSE(solo.R().IsConnectedToServer());

    // Spawns, authority and calls all stay here; a call runs once.
    NetworkId id = SpawnProbe(solo);
    Probe* p = solo.ProbeOf(id);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->HasStateAuthority());
    p->Rpc(&Probe::RPC_Note, std::string("hello"));
    Settle();
    // The call ran at once on the sender. The count is read after Settle, so a copy coming back
    // later would make it 2.
    ASSERT_EQ(p->seen.size(), 1u);
    EXPECT_TRUE(p->seen[0].info.isLocal);

    // Never listed.
    Peer& lobby = AddPeer();
    lobby.JoinLobby();
    // The outer vector holds one entry per list callback, so this waits for a callback to arrive,
    // whatever it contains. The inner list must then be empty although the solo session is
    // running.
    ASSERT_TRUE(cluster.RunUntil([&] { return !lobby.rec.lists.empty(); }, 30));
    EXPECT_TRUE(lobby.rec.lists.back().empty());
}

// Peer c arrives after a spawn with a changed value, a spawn that was undone and a spawn that lost
// a nested part. Its recorded lines and lookups then show which of these it was told about.
TEST_F(SessionTest, LateJoinerEntersEveryOldObjectWithItsStateBeforeItsOwnJoin) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    JoinAll();
    NetworkId first = SpawnProbe(a);
    a.ProbeOf(first)->score = 7;
    a.world->MakeCurrent();
    NetworkObject* car = a.R().Spawn(kCar, {1, 0, 0}, Quaternion::Identity());
    ASSERT_NE(car, nullptr);
    NetworkId carId = car->Id();
    NetworkId gone = SpawnProbe(b);
    Settle();
    b.world->MakeCurrent();
    // This object comes and goes before c joins, so c must neither report it as spawned nor find
    // it by id.
    b.R().Despawn(b.R().FindObject(gone));
    // The nested seat goes, the car stays.
    NetworkObject* seat = car->gameObject->transform.GetChild(0)->gameObject->GetComponent<NetworkObject>();
    // The id is read while the seat still exists, since the lookup on c needs it after the
    // despawn.
    NetworkId seatId = seat->Id();
    a.R().Despawn(seat);
    Settle();

    Peer& c = AddPeer();
    c.Start("Room");
    ASSERT_TRUE(cluster.RunUntil([&] { return c.InSession(); }, 30));
    // Old objects enter in the order they were spawned, Probe then Car, and the score of 7 is
    // already there when the spawn is reported. All of that comes before the first "joined".
    EXPECT_EQ(Only(c.Lines(), {"spawned", "joined"}),
              (std::vector<std::string>{"spawned Probe(Clone) score 7", "spawned Car(Clone) score 0", "joined 1",
                                        "joined 2", "joined 3"}));
    EXPECT_EQ(c.R().FindObject(gone), nullptr);
    EXPECT_EQ(c.R().FindObject(seatId), nullptr);
    ASSERT_NE(c.R().FindObject(carId), nullptr);
    // The car had the seat as its child 0 when it was spawned. The late copy must lack the child
    // object itself, not just its network id.
    EXPECT_EQ(c.R().FindObject(carId)->gameObject->transform.ChildCount(), 0u);
    EXPECT_EQ(c.R().FindObject(first)->StateAuthority(), a.R().LocalPlayer());
}

TEST_F(SessionTest, ThreePeersDespawningOneObjectEachSeeItGoOnce) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    Peer& c = AddPeer();
    JoinAll();
    NetworkId id = SpawnProbe(a);
    Settle();
    // No frame runs between these four calls, so the peers ask without waiting for each other's
    // news. Peer b is listed twice to cover a repeated request from one peer.
    for (Peer* p : {&a, &b, &c, &b}) p->R().Despawn(p->R().FindObject(id));
    Settle();
    for (Peer* p : {&a, &b, &c}) {
        EXPECT_EQ(Only(p->Lines(), {"despawned"}), std::vector<std::string>{"despawned Probe(Clone)"}) << p->user;
        EXPECT_EQ(p->R().FindObject(id), nullptr);
        EXPECT_EQ(p->R().ObjectCount(), 0u);
    }
}

TEST_F(SessionTest, LeaveHooksSeeTheLeaversAuthorityAndThePeersDespawnItsObjectOnce) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    Peer& c = AddPeer();
    Peer& d = AddPeer();
    JoinAll();
    NetworkId id = SpawnProbe(d, d.R().LocalPlayer());
    d.world->MakeCurrent();
    d.R().SetPlayerObject(d.R().LocalPlayer(), d.R().FindObject(id));
    Settle();
    // The leaver's reference is taken before the shutdown because the checks afterwards still need
    // it.
    PlayerRef leaver = d.R().LocalPlayer();
    for (Peer* p : {&a, &b, &c}) {
        // All three remaining peers will ask for the same despawn when d leaves, yet each may
        // report it just once.
        p->ProbeOf(id)->despawnWhenHolderLeaves = true;
        EXPECT_EQ(p->R().TryGetPlayerObject(leaver).Get(), p->R().FindObject(id));
    }
    d.world->MakeCurrent();
    d.R().Shutdown();
    Settle();
    for (Peer* p : {&a, &b, &c}) {
        // The despawn asked for in the hook applies once that message is done.
        EXPECT_EQ(Only(p->Lines(), {"despawned", "left"}),
                  (std::vector<std::string>{"left 4", "despawned Probe(Clone)"}))
            << p->user;
        EXPECT_EQ(p->R().FindObject(id), nullptr);
        EXPECT_FALSE(p->R().TryGetPlayerObject(leaver));
        EXPECT_EQ(p->R().ActivePlayers().size(), 3u);
        // Peer a joined first and stays, so the departure of player 4 must not move the master
        // role.
        EXPECT_EQ(p->R().MasterPlayer(), a.R().LocalPlayer());
    }
}

// Both starts are issued before any frame runs, so neither peer can know of the other's session
// when it asks to join or create.
TEST_F(SessionTest, TwoRunnersJoiningOrCreatingOneNameEndInOneSession) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    a.Start("Level 1#0");
    b.Start("Level 1#0");
    ASSERT_TRUE(cluster.RunUntil([&] { return a.InSession() && b.InSession(); }, 30));
    Settle();
    auto sessions = cluster.Service().Core().Sessions();
    // The service's own table is checked: two sessions with one player each would also let both
    // peers reach InSession.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].players.size(), 2u);
    EXPECT_EQ(a.R().ActivePlayers(), b.R().ActivePlayers());
    EXPECT_NE(a.R().LocalPlayer(), b.R().LocalPlayer());
    EXPECT_EQ(b.R().GetPlayerIdentity(a.R().LocalPlayer())->userName, a.user);
    EXPECT_FALSE(b.R().GetPlayerIdentity(a.R().LocalPlayer())->verified);
}

TEST_F(SessionTest, LobbyListComesAfterTheJoinEvenWhenEmptyThenWholeInCreationOrder) {
    Peer& lobby = AddPeer();
    lobby.JoinLobby();
    ASSERT_TRUE(cluster.RunUntil([&] { return !lobby.rec.lists.empty(); }, 30));
    EXPECT_EQ(Only(lobby.Lines(), {"continuation", "list"}), (std::vector<std::string>{"continuation ok", "list 0"}));
    EXPECT_FALSE(lobby.R().IsRunning());
    EXPECT_TRUE(lobby.R().IsCloudReady());

    Peer& first = AddPeer();
    Peer& second = AddPeer();
    Peer& menu = AddPeer();
    first.Start("Level 1#0");
    // These steps let the first session come into being before the second is asked for, so the
    // order expected in the list is settled.
    cluster.Step(2);
    second.Start("Level 2#0");
    StartArgs menuArgs = menu.Args("MainMenu#4");
    // The menu session goes into another lobby by name. Three sessions are running, but this
    // lobby's list must show two.
    menuArgs.customLobbyName = "MainMenu#2";
    menu.StartWith(menuArgs);
    cluster.Step(150);
    ASSERT_GE(lobby.rec.lists.size(), 2u);
    const auto& list = lobby.rec.lists.back();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Level 1#0");
    EXPECT_EQ(list[1].name, "Level 2#0");
    EXPECT_EQ(list[0].playerCount, 1);
    EXPECT_EQ(list[0].maxPlayers, 8);
    EXPECT_EQ(list[0].region, "eu");
    // The 152 frames stepped since the first list are about 2.5 seconds at 60 frames a second. At
    // one update a second that allows three more lists, so four with the empty one.
    EXPECT_LE(lobby.rec.lists.size(), 4u) << "updates are held to one a second";
}

// ---- reasons ----------------------------------------------------------------

struct ReasonCase {
    const char* name;
    // Changes the options before the service is built; left empty, the defaults stay.
    std::function<void(InProcOptions&)> service;
    // Runs on the peer under test after its arguments are made and before it starts; may be empty.
    std::function<void(Peer&, StartArgs&)> prepare;
    int occupantMaxPlayers;  // > 0: someone is in "Room" first, with this many places
    // When this has no value, the test demands that no connect failure was recorded at all.
    std::optional<ConnectFailedReason> connectFailed;
    // Expected both as the single shutdown and in the text of the continuation line.
    ShutdownReason reason;
};

// googletest calls this to describe a parameter, so a failure shows the case's name instead of the
// struct's raw bytes.
void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

class ReasonTest : public NetTest, public ::testing::WithParamInterface<ReasonCase> {
protected:
    // The base class needs the options in its constructor, so they come from a static function.
    // GetParam is static too, and googletest sets the parameter before it constructs the fixture.
    ReasonTest() : NetTest(Options()) {}
    static InProcOptions Options() {
        InProcOptions o;
        // Calling an empty std::function throws, hence the test before the call.
        if (GetParam().service) GetParam().service(o);
        return o;
    }
};

TEST_P(ReasonTest, FailedStartReportsItsReasonOnceAndKeepsTheScene) {
    const ReasonCase& c = GetParam();
    if (c.occupantMaxPlayers > 0) {
        Peer& first = AddPeer();
        StartArgs a = first.Args("Room");
        a.playerCount = c.occupantMaxPlayers;
        first.StartWith(a);
        // The occupant must be inside before the peer under test starts; otherwise that peer could
        // create "Room" itself and meet no limit.
        ASSERT_TRUE(cluster.RunUntil([&] { return first.InSession(); }, 30));
    }
    Peer& p = AddPeer();
    StartArgs args = p.Args("Room");
    if (c.prepare) c.prepare(p, args);
    std::string sceneBefore = p.world->ActiveScene().name;
    p.StartWith(args);
    // The bound is far above the 30 used elsewhere because one case ends through a timeout and not
    // through an answer.
    ASSERT_TRUE(cluster.RunUntil([&] { return !p.rec.shutdowns.empty(); }, 700));
    Settle();
    // Comparing with a one-element vector checks the reason and also that the shutdown was
    // reported once.
    EXPECT_EQ(p.rec.shutdowns, std::vector<ShutdownReason>{c.reason});
    if (c.connectFailed) {
        EXPECT_EQ(p.rec.connectFailures, std::vector<ConnectFailedReason>{*c.connectFailed});
    } else {
        EXPECT_TRUE(p.rec.connectFailures.empty());
    }
    EXPECT_EQ(Only(p.Lines(), {"continuation"}),
              std::vector<std::string>{std::string("continuation ") + ToString(c.reason)});
    EXPECT_TRUE(p.R().IsShutdown());
    EXPECT_TRUE(p.runner) << "the runner's object stays until the next load";
    EXPECT_EQ(p.world->ActiveScene().name, sceneBefore);
    if (c.reason == ShutdownReason::InvalidAuthentication) {
        EXPECT_EQ(p.R().BytesSent(), 0u) << "nothing is sent";
    }
}

VerifyResult RejectWrongPassword(const AuthValues& auth, const PlayerIdentity& declared) {
    if (auth.Get("password") == "wrong") return {false, ShutdownReason::CustomAuthenticationFailed, {}};
    return AcceptAllAccounts(auth, declared);
}

// The two capacity cases differ in which limit is hit. ServiceAtCapacity allows one connection and
// a room of 8, so the second peer fails to connect. SessionFull has a room of 1, so that peer
// fails without a connect failure.
const ReasonCase kReasonCases[] = {
    {"OfflineAccountWithoutValues", {}, [](Peer&, StartArgs& a) { a.auth.Clear(); }, 0, std::nullopt,
     ShutdownReason::InvalidAuthentication},
    {"LaterWrongPasswordWins", [](InProcOptions& o) { o.core.verifier = RejectWrongPassword; },
     [](Peer&, StartArgs& a) { a.auth.Add("password", "wrong"); }, 0, ConnectFailedReason::Other,
     ShutdownReason::CustomAuthenticationFailed},
    {"UnknownRegion", {}, [](Peer&, StartArgs& a) { a.appSettings.fixedRegion = "mars"; }, 0,
     ConnectFailedReason::Other, ShutdownReason::InvalidRegion},
    {"OtherAppVersion", [](InProcOptions& o) { o.core.appVersion = "2.0"; },
     [](Peer& p, StartArgs&) { p.R().appVersion = "1.0"; }, 0, ConnectFailedReason::Other,
     ShutdownReason::IncompatibleConfiguration},
    {"ServiceAtCapacity", [](InProcOptions& o) { o.core.maxConnections = 1; }, {}, 8, ConnectFailedReason::ServerFull,
     ShutdownReason::MaxConcurrentUsers},
    {"SessionFull", {}, {}, 1, std::nullopt, ShutdownReason::SessionFull},
    {"JoinOnlyOfAMissingName", {}, [](Peer&, StartArgs& a) { a.mayCreate = false; }, 0, std::nullopt,
     ShutdownReason::SessionNotFound},
    {"NameLongerThan64", {}, [](Peer&, StartArgs& a) { a.sessionName = std::string(65, 'x'); }, 0, std::nullopt,
     ShutdownReason::Error},
    {"ServiceNeverAnswers", {},
     [](Peer& p, StartArgs&) {
         // This fresh service is handed to the peer's world alone and the cluster is not told of
         // it, so the peer's request gets no answer and the start has to time out.
         p.world->State<NetworkEnvironment>().service = std::make_shared<InProcSessionService>();
     },
     0, ConnectFailedReason::Timeout, ShutdownReason::CloudTimeout},
};

// googletest accepts only letters, digits and underscores in these names, so a new case's name
// must keep to them and be unique.
INSTANTIATE_TEST_SUITE_P(Reasons, ReasonTest, ::testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST_F(SessionTest, StartOnARunningRunnerIsRefusedAndTheSessionGoesOn) {
    Peer& a = AddPeer();
    JoinAll();
    Async<StartResult> again = a.R().StartGame(a.Args("Other"));
    // No frame has run since the call, so the refusal has to be in the result already.
    ASSERT_TRUE(again.IsDone());
    EXPECT_FALSE(again.Value().ok);
    EXPECT_EQ(again.Value().reason, ShutdownReason::AlreadyRunning);
    Settle();
    EXPECT_TRUE(a.InSession());
    EXPECT_TRUE(a.rec.shutdowns.empty());
}

TEST_F(SessionTest, DestroyingTheRunnerShutsDownOnceAndCompletesAPendingStart) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    JoinAll();
    Peer& late = AddPeer();
    late.Start("Room");
    late.world->Destroy(late.R().gameObject);  // before the start has got anywhere
    a.world->Destroy(a.R().gameObject);
    Settle(6);
    // Both runners shut down once with Ok. For the late one the pending start still completes
    // after its shutdown, so its last line is the continuation.
    for (Peer* p : {&a, &late}) {
        EXPECT_EQ(p->rec.shutdowns, std::vector<ShutdownReason>{ShutdownReason::Ok});
        EXPECT_EQ(p->Lines().back(), p == &late ? "continuation Ok" : "shutdown Ok") << "nothing after the shutdown";
    }
    EXPECT_EQ(Only(b.Lines(), {"left"}), std::vector<std::string>{"left 1"});
    // One player is left, b: a has gone and the late peer never took a place.
    EXPECT_EQ(cluster.Service().Core().Sessions().at(0).players.size(), 1u);
}

class KickTest : public NetTest {
protected:
    KickTest() : NetTest(Limits()) {}
    static InProcOptions Limits() {
        InProcOptions o;
        // Two calls a second are allowed, so the third of the three calls made in one frame below
        // goes over.
        o.core.rpcsPerSecond = 2;
        return o;
    }
};

TEST_F(KickTest, FloodingPeerIsDisconnectedByTheServiceLogic) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    JoinAll();
    NetworkId id = SpawnProbe(a);
    Settle();
    for (int i = 0; i < 3; ++i) a.ProbeOf(id)->Rpc(&Probe::RPC_Note, std::string("spam"));
    Settle();
    // The kicked peer gets both callbacks, the disconnect and the shutdown, each once and with the
    // same reason.
    EXPECT_EQ(a.rec.disconnects, std::vector<ShutdownReason>{ShutdownReason::DisconnectedByServerLogic});
    EXPECT_EQ(a.rec.shutdowns, std::vector<ShutdownReason>{ShutdownReason::DisconnectedByServerLogic});
    EXPECT_EQ(Only(b.Lines(), {"left"}), std::vector<std::string>{"left 1"});
}

}  // namespace

namespace {

// Replaces its runner from inside the list callback, as matchmaking does.
struct Matchmaker : Recorder {
    // Not owned, and used without a check: it must be set before the first list arrives.
    Peer* peer = nullptr;
    void OnSessionListUpdated(NetworkRunner& r, const std::vector<SessionInfo>& list) override {
        Recorder::OnSessionListUpdated(r, list);
        World& w = *peer->world;
        w.Destroy(r.gameObject);
        auto* fresh = w.CreateGameObject("Runner")->AddComponent<NetworkRunner>();
        fresh->AddCallbacks(this);
        // The peer must point to the new runner before Start, so that the session is started there
        // and not on the one just destroyed.
        peer->runner.Reset(fresh);
        // The name carries the length of the list received: an empty lobby gives "Level 1#0", the
        // name the test expects.
        peer->Start("Level 1#" + std::to_string(list.size()));
    }
};

TEST_F(SessionTest, ListCallbackCanReplaceItsRunnerWithOneThatStartsASession) {
    Peer& p = AddPeer();
    Matchmaker mm;
    mm.world = p.world.get();
    mm.peer = &p;
    p.R().RemoveCallbacks(&p.rec);
    p.R().AddCallbacks(&mm);
    // Kept for comparing addresses only; the runner behind it is destroyed before the comparison,
    // so it must not be dereferenced.
    NetworkRunner* lobbyRunner = &p.R();
    p.JoinLobby();
    ASSERT_TRUE(cluster.RunUntil([&] { return p.InSession(); }, 60));
    EXPECT_NE(&p.R(), lobbyRunner);
    EXPECT_EQ(p.R().Session().name, "Level 1#0");
    EXPECT_EQ(mm.shutdowns, std::vector<ShutdownReason>{ShutdownReason::Ok}) << "the lobby runner, once";
    EXPECT_EQ(mm.lists.size(), 1u);
    p.runner.Get()->RemoveCallbacks(&mm);  // mm goes before the world
}

// Makes a runner while the world walks its systems.
struct RunnerMaker : WorldSystem {
    World* world = nullptr;
    plat::Ref<NetworkRunner> made;
    void OnInputPhase() override {
        // The phase comes round every frame, and this keeps the maker to a single runner.
        if (made) return;
        made.Reset(world->CreateGameObject("Runner")->AddComponent<NetworkRunner>());
    }
};

TEST(NetSystemTest, RunnerMadeDuringAFramePhaseStillRuns) {
    Cluster cluster;
    WorldOptions o;
    o.contentDir = CONTENT_DIR;
    o.types = &Types();
    World world(o);
    cluster.Add(world);
    RunnerMaker maker;
    maker.world = &world;
    WorldSystem after;  // the walk goes on past the maker
    // Placed after the maker in the walk, so the walk has a further system to visit once the
    // runner has been made.
    after.order = 1;
    world.AddSystem(&maker);
    world.AddSystem(&after);
    cluster.Step(1);
    ASSERT_TRUE(maker.made);
    StartArgs a;
    a.sessionName = "Room";
    a.auth = Auth("solo");
    maker.made->StartGame(a);
    EXPECT_TRUE(cluster.RunUntil([&] { return maker.made->IsInSession(); }, 30));
    // Both systems are locals declared after the world and so are destroyed before it; they are
    // taken out first, or the world would be left with dangling pointers.
    world.RemoveSystem(&maker);
    world.RemoveSystem(&after);
}

}  // namespace
