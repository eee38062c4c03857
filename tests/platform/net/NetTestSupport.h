/*
 * Gives network tests a set of peers that run and record side by side. NetTest owns the cluster
 * and the peers; AddPeer() puts a new world into the cluster and adds a runner that reports to the
 * peer's Recorder. Starter begins a session from a coroutine, and nothing moves on until the
 * cluster is stepped. Callbacks, behaviour hooks and the coroutine's continuation write into one
 * Trace per world, so a test can check their order against each other. Objects are compared across
 * peers by network id, through the Probe each peer has for it.
 */
#pragma once
// Several peers of a session in one process: one world each, all on one
// in-process service, stepped together on the fixed clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetTypes.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/NetworkTransform.h"

namespace nettest {

using namespace plat;
using namespace plat::net;

// One line per callback and hook, in the order they happened on a peer.
struct Trace {
    // The trace is fetched as a state of the world, so each peer has its own list and lines of
    // different peers are never mixed.
    std::vector<std::string> lines;
    void Add(std::string s) { lines.push_back(std::move(s)); }
};

// The lines of a trace that start with one of the prefixes, in order.
inline std::vector<std::string> Only(const std::vector<std::string>& lines, std::initializer_list<const char*> prefixes) {
    // rfind() limited to position 0 can match only at the start of the line, which makes it a
    // prefix test.
    std::vector<std::string> out;
    for (auto& l : lines)
        for (const char* p : prefixes)
            if (l.rfind(p, 0) == 0) {
                out.push_back(l);
                // A line that fits two prefixes, such as "joined" and "joined 2", must still be
                // listed once.
                break;
            }
    return out;
}

inline std::string RefText(PlayerRef p) { return std::to_string(p.id); }

// A behaviour with a little of every kind of state and two calls.
enum class Kind : int32_t { Fists = 0, Knife = 1, Flashlight = 2 };

struct Probe : NetworkBehaviour {
    NetProp<int32_t> score{this, "score"};
    NetProp<float> hp{this, "hp", 100.0f};
    NetProp<bool> started{this, "started"};
    NetString<10> rank{this, "rank"};
    NetString<64> inAVehicle{this, "inAVehicle"};
    NetDict<Kind, int32_t, 2> items{this, "items"};

    // What a call saw: the properties are copied while the call runs, so a test can tell whether a
    // state change sent before the call had already arrived.
    struct Seen {
        std::string what;
        std::string vehicle;
        float hp = 0;
        RpcInfo info;
    };
    std::vector<Seen> seen;
    int spawnedCount = 0;
    int despawnedCount = 0;
    int authorityChanges = 0;
    // The holder as read inside PlayerLeft(), which shows whether authority had already moved when
    // the hook ran.
    std::vector<PlayerRef> authorityAtLeave;
    bool despawnWhenHolderLeaves = false;
    std::vector<Kind> hitKinds;
    std::vector<Ref<NetworkObject>> hitTargets;

    Probe() {
        // One call takes an RpcInfo as its last parameter and the other does without, so both
        // signatures are covered.
        DeclareRpc("RPC_Note", &Probe::RPC_Note);
        DeclareRpc("RPC_Hit", &Probe::RPC_Hit);
    }
    void RPC_Note(std::string what, RpcInfo info) {
        seen.push_back({what, inAVehicle.Get(), hp.Get(), info});
        Note("rpc " + what);
    }
    void RPC_Hit(Kind kind, plat::Ref<NetworkObject> target) {
        hitKinds.push_back(kind);
        hitTargets.push_back(target);
    }

    void Spawned() override {
        ++spawnedCount;
        // The score is part of the line to show whether the object's state was already in place
        // when the hook ran.
        Note("spawned " + gameObject->Name() + " score " + std::to_string(score.Get()));
    }
    void Despawned() override {
        ++despawnedCount;
        Note("despawned " + gameObject->Name());
    }
    void StateAuthorityChanged() override { ++authorityChanges; }
    void PlayerLeft(PlayerRef p) override {
        authorityAtLeave.push_back(StateAuthority());
        // Off unless a test asks for it. It despawns only while the leaving player still reads as
        // the holder, and does so from within the callback.
        if (despawnWhenHolderLeaves && StateAuthority() == p) Runner()->Despawn(Object());
    }
    void Note(std::string s) { GetWorld().State<Trace>().Add(std::move(s)); }
    static void Describe(auto& t) {
        t.Field("score", &Probe::score);
        t.Field("rank", &Probe::rank);
    }
};

// Records every callback into the peer's trace.
struct Recorder : INetCallbacks {
    // Must be set before the first callback, since Note() dereferences it; NewPeer() does so
    // before there is a runner.
    World* world = nullptr;
    // Every list is kept whole, as its trace line gives only the number of sessions.
    std::vector<std::vector<SessionInfo>> lists;
    std::vector<ShutdownReason> shutdowns;
    std::vector<ConnectFailedReason> connectFailures;
    std::vector<ShutdownReason> disconnects;
    std::function<void(NetworkRunner&, NetworkInput&)> input;

    void Note(std::string s) { world->State<Trace>().Add(std::move(s)); }
    void OnPlayerJoined(NetworkRunner&, PlayerRef p) override { Note("joined " + RefText(p)); }
    void OnPlayerLeft(NetworkRunner&, PlayerRef p) override { Note("left " + RefText(p)); }
    void OnInput(NetworkRunner& r, NetworkInput& in) override {
        // Calling an empty std::function throws, so a peer without an input source leaves the
        // input untouched.
        if (input) input(r, in);
    }
    void OnShutdown(NetworkRunner&, ShutdownReason reason) override {
        shutdowns.push_back(reason);
        Note(std::string("shutdown ") + ToString(reason));
    }
    void OnConnectedToServer(NetworkRunner&) override { Note("connected"); }
    void OnDisconnectedFromServer(NetworkRunner&, ShutdownReason reason) override {
        // The trace line leaves the reason out; it is found only in this vector.
        disconnects.push_back(reason);
        Note("disconnected");
    }
    void OnConnectRequest(NetworkRunner&) override { Note("connect request"); }
    void OnConnectFailed(NetworkRunner&, ConnectFailedReason reason) override {
        connectFailures.push_back(reason);
        Note(std::string("connect failed ") + ToString(reason));
    }
    void OnSessionListUpdated(NetworkRunner&, const std::vector<SessionInfo>& list) override {
        lists.push_back(list);
        Note("list " + std::to_string(list.size()));
    }
    void OnSceneLoadStart(NetworkRunner&) override { Note("scene load start"); }
    void OnSceneLoadDone(NetworkRunner&) override { Note("scene load done"); }
};

// Starts a session or joins a lobby from a routine, so the trace shows where
// the continuation runs.
struct Starter : Component {
    // The parameters are taken by value on purpose: they then live in the coroutine's frame, while
    // references could dangle once the caller returns at the first suspension.
    Routine Start(plat::Ref<NetworkRunner> runner, StartArgs args) {
        StartResult r = co_await runner->StartGame(std::move(args));
        // Success and failure both leave exactly one line, and its place among the callback lines
        // shows when the awaiting code resumed.
        GetWorld().State<Trace>().Add(r.ok ? "continuation ok" : std::string("continuation ") + ToString(r.reason));
    }
    Routine Lobby(plat::Ref<NetworkRunner> runner, AuthValues auth) {
        // Named arguments: g++ 12 mishandles class temporaries inside a co_await expression.
        std::string lobby = "TheLobby";
        AppSettings app;
        StartResult r = co_await runner->JoinSessionLobby(lobby, std::move(auth), app);
        GetWorld().State<Trace>().Add(r.ok ? "continuation ok" : std::string("continuation ") + ToString(r.reason));
    }
};

inline TypeRegistry& Types() {
    // Built once on first use and shared by all worlds of the process. It is never deleted, so no
    // world can outlive it, not even during static destruction.
    static TypeRegistry* types = [] {
        auto* t = new TypeRegistry();
        RegisterNetTypes(*t);
        t->Register<Probe>("Probe");
        return t;
    }();
    return *types;
}

inline const char* kProbe = "Test/Probe.json";
inline const char* kCar = "Test/Car.json";  // a root object with a nested object

inline void PutTemplates(World& w) {
    // Every world has its own assets, so each peer needs both templates before an object can be
    // spawned from their paths.
    w.GetAssets().PutJson(kProbe, Json::parse(R"({"objects": [{"id": 1, "name": "Probe", "components": [
        {"type": "NetworkObject"}, {"type": "Probe"}, {"type": "NetworkTransform"}]}]})"));
    // Root and seat each carry a NetworkObject and a Probe, so a nested object's state and
    // authority can be looked at apart from its parent's.
    w.GetAssets().PutJson(kCar, Json::parse(R"({"objects": [{"id": 1, "name": "Car", "components": [
        {"type": "NetworkObject"}, {"type": "Probe"}],
        "children": [{"id": 2, "name": "Seat", "components": [{"type": "NetworkObject"}, {"type": "Probe"}]}]}]})"));
}

inline AuthValues Auth(const std::string& user) {
    // The keys must cover those in TestAuthRequirements(); one added there has to be added here as
    // well.
    AuthValues a;
    a.Add("username", user);
    a.Add("password", "id-" + user);
    a.Add("game_name", "Vayle");
    a.Add("token", "t0k3n");
    return a;
}

// The values the test peers' starts and the test service ask for.
inline AuthRequirements TestAuthRequirements() { return {{"username", "password", "game_name", "token"}, "username"}; }

inline InProcOptions WithTestAuth(InProcOptions options) {
    // Replaces whatever auth the caller's options had and leaves the other options as they are.
    options.core.auth = TestAuthRequirements();
    return options;
}

struct Peer {
    Recorder rec;  // outlives the world: the runner reports its shutdown when the world goes
    std::unique_ptr<World> world;
    plat::Ref<NetworkRunner> runner;
    std::string user;

    // Needs AddRunner() to have run; unlike ProbeOf() and InSession() it does not check.
    NetworkRunner& R() { return *runner.Get(); }
    std::vector<std::string>& Lines() { return world->State<Trace>().lines; }
    Probe* ProbeOf(NetworkId id) {
        // Null has three causes: the peer has no runner, it does not know the id, or the object
        // has no Probe. Scores() and Holders() skip a peer in each case.
        NetworkObject* o = runner ? runner->FindObject(id) : nullptr;
        return o ? o->GetComponent<Probe>() : nullptr;
    }
    StartArgs Args(const std::string& session) const {
        StartArgs a;
        a.mode = GameMode::Shared;
        a.sessionName = session;
        a.customLobbyName = "TheLobby";
        a.auth = Auth(user);
        return a;
    }
    void Start(const std::string& session) {
        auto* s = world->CreateGameObject("Starter")->AddComponent<Starter>();
        // Returns without waiting for the result. The caller has to step the cluster and watch
        // InSession() or the trace.
        s->StartRoutine(s->Start(runner, Args(session)));
    }
    void StartWith(StartArgs args) {
        auto* s = world->CreateGameObject("Starter")->AddComponent<Starter>();
        s->StartRoutine(s->Start(runner, std::move(args)));
    }
    void JoinLobby() {
        auto* s = world->CreateGameObject("Starter")->AddComponent<Starter>();
        s->StartRoutine(s->Lobby(runner, Auth(user)));
    }
    bool InSession() { return runner && runner->IsInSession(); }
};

// A peer's world with the test types and templates; the seed keeps the peers' draws apart.
inline std::unique_ptr<Peer> NewPeer(const std::string& user, uint64_t seed) {
    // On the heap because the runner is given the address of the recorder inside; moving the
    // pointer into the list of peers leaves the Peer where it is.
    auto p = std::make_unique<Peer>();
    p->user = user;
    WorldOptions o;
    o.contentDir = CONTENT_DIR;
    o.types = &Types();
    o.seed = seed;
    p->world = std::make_unique<World>(o);
    p->rec.world = p->world.get();
    PutTemplates(*p->world);
    return p;
}

// The peer's runner, reporting to its recorder.
inline NetworkRunner& AddRunner(Peer& p) {
    auto* r = p.world->CreateGameObject("Runner")->AddComponent<NetworkRunner>();
    r->AddCallbacks(&p.rec);
    p.runner.Reset(r);
    return *r;
}

class NetTest : public ::testing::Test {
protected:
    explicit NetTest(InProcOptions options = {}) : cluster(WithTestAuth(std::move(options))) {}

    Peer& AddPeer(const std::string& user = "") {
        // Names and seeds count from 1: the first peer is player1 with seed 1, the second player2
        // with seed 2.
        auto p = NewPeer(user.empty() ? "player" + std::to_string(peers.size() + 1) : user, peers.size() + 1);
        cluster.Add(*p->world);
        NetworkRunner& runner = AddRunner(*p);
        runner.SetLocalIdentity(PlayerIdentity{p->user, {{"rank", "5"}}, false});
        runner.SetAuthRequirements(TestAuthRequirements());
        peers.push_back(std::move(p));
        // The reference stays good when more peers are added, since the vector moves only the
        // pointers.
        return *peers.back();
    }

    // Peers join one session one after another, each once the one before is in.
    void JoinAll(const std::string& session = "Room") {
        for (auto& p : peers) {
            // Peers already in are passed over, so a test can add a latecomer and call this again.
            if (p->InSession()) continue;
            p->Start(session);
            ASSERT_TRUE(cluster.RunUntil([&] { return p->InSession(); }, 30)) << p->user << " did not get in";
        }
        // The last peer is in by its own account; the extra frames let the others hear of it.
        Settle();
    }

    void Settle(int frames = 4) { cluster.Step(frames); }

    // Spawned by `owner`; the id is the same on every peer.
    NetworkId SpawnProbe(Peer& owner, PlayerRef inputAuthority = PlayerRef::None) {
        // The spawn happens outside the cluster's stepping, and with several worlds in the process
        // the owner's has to be made the current one first.
        owner.world->MakeCurrent();
        NetworkObject* o = owner.R().Spawn(kProbe, {}, Quaternion::Identity(), inputAuthority);
        EXPECT_NE(o, nullptr);
        // 0 stands for a failed spawn, as the expectation above does not end the test.
        return o ? o->Id() : 0;
    }

    // The value of a probe's property on every peer that has it.
    std::vector<int> Scores(NetworkId id) {
        // Peers without the object add nothing, so positions are not peer numbers: if the second
        // of three lacks it, the result has two values, from the first and the third.
        std::vector<int> out;
        for (auto& p : peers)
            if (Probe* pr = p->ProbeOf(id)) out.push_back(pr->score.Raw());
        return out;
    }
    // When the peers agree on the holder, all entries are equal; peers are skipped as in Scores().
    std::vector<int> Holders(NetworkId id) {
        std::vector<int> out;
        for (auto& p : peers)
            if (Probe* pr = p->ProbeOf(id)) out.push_back(pr->Object()->StateAuthority().id);
        return out;
    }

    // Declared before the peers and so destroyed after them: the service is still there while the
    // worlds and their runners shut down.
    Cluster cluster;
    std::vector<std::unique_ptr<Peer>> peers;
};

}  // namespace nettest
