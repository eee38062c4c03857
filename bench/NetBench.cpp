// One session of 16 peers in one process on the in-process service. Each
// peer owns 10 moving objects with 6 networked properties and runs at the
// tick rate (one tick a frame at 60 frames a second).
//
// Reported:
//   us_per_peer_tick   wall time of one peer's frame (receive, tick, render,
//                      send) plus its share of the service's relaying
//   sent_B_per_peer_s  bytes a peer sends per second
//   ratio_to_full      bytes per moving object and tick, over what sending
//                      every property and a full-precision pose every tick
//                      would take
//
// Two schedules: "mixed" changes the properties at the rates a player's
// state changes (movement input every 4 ticks, health every 30, score every
// 60, a flag every 90, the seat every 600, the name every 1200); "every_tick"
// changes all six every tick, the worst case.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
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

namespace {

using namespace plat;
using namespace plat::net;

constexpr int kPeers = 16;
constexpr int kObjectsPerPeer = 10;
constexpr int kTickRate = 60;

bool gEveryTick = false;

struct Mover : NetworkBehaviour {
    NetProp<float> hp{this, "hp", 100.0f};
    NetProp<int32_t> score{this, "score"};
    NetProp<bool> running{this, "running"};
    NetProp<Vector3> direction{this, "direction"};
    NetString<20> username{this, "username", "player12345"};
    NetString<64> inAVehicle{this, "inAVehicle"};
    int phase = 0;

    void FixedUpdateNetwork() override {
        if (!HasStateAuthority()) return;
        int t = Runner()->Tick() + phase;
        auto every = [&](int n) { return gEveryTick || t % n == 0; };
        if (every(4)) direction = Vector3{std::sin(t * 0.1f), 0, std::cos(t * 0.1f)};
        if (every(30)) hp = 50.0f + static_cast<float>(t % 50);
        if (every(60)) score = t;
        if (every(90)) running = !running.Get();
        if (every(600)) inAVehicle = (t / 600) % 2 ? "Seat 0 of Free Corvand Motors Vizoziv" : "";
        if (every(1200)) username = "player" + std::to_string(10000 + t % 90000);
        float a = static_cast<float>(t) * 0.05f;
        GetTransform().SetPositionAndRotation({10.0f * std::cos(a), 1.0f, 10.0f * std::sin(a)},
                                              Quaternion::Euler(0, a * 57.2958f, 0));
    }
};

TypeRegistry& Types() {
    static TypeRegistry* types = [] {
        auto* t = new TypeRegistry();
        RegisterNetTypes(*t);
        t->Register<Mover>("Mover");
        return t;
    }();
    return *types;
}

AuthValues Auth(int i) {
    AuthValues a;
    a.Add("username", "player" + std::to_string(i));
    a.Add("password", "id" + std::to_string(i));
    a.Add("game_name", "Vayle");
    a.Add("token", "t");
    return a;
}

struct Session {
    Cluster cluster;
    std::vector<std::unique_ptr<World>> worlds;
    std::vector<Ref<NetworkRunner>> runners;

    Session() {
        for (int i = 0; i < kPeers; ++i) {
            WorldOptions o;
            o.types = &Types();
            o.seed = static_cast<uint64_t>(i + 1);
            worlds.push_back(std::make_unique<World>(o));
            World& w = *worlds.back();
            w.GetAssets().PutJson("Bench/Mover.json", Json::parse(R"({"objects": [{"name": "Mover",
                "components": [{"type": "NetworkObject"}, {"type": "Mover"}, {"type": "NetworkTransform"}]}]})"));
            cluster.Add(w);
            auto* r = w.CreateGameObject("Runner")->AddComponent<NetworkRunner>();
            r->tickRate = kTickRate;
            r->defaultMaxPlayers = kPeers;
            runners.emplace_back(r);
        }
        for (int i = 0; i < kPeers; ++i) {
            StartArgs a;
            a.sessionName = "Bench";
            a.auth = Auth(i);
            a.customLobbyName = "TheLobby";
            runners[static_cast<size_t>(i)]->StartGame(a);
            cluster.RunUntil([&] { return runners[static_cast<size_t>(i)]->IsInSession(); }, 60);
        }
        for (int i = 0; i < kPeers; ++i) {
            worlds[static_cast<size_t>(i)]->MakeCurrent();
            for (int k = 0; k < kObjectsPerPeer; ++k) {
                NetworkObject* o = runners[static_cast<size_t>(i)]->Spawn("Bench/Mover.json", {}, Quaternion::Identity());
                if (o) o->GetComponent<Mover>()->phase = i * 37 + k * 7;
            }
        }
        cluster.Step(120);
    }

    uint64_t BytesSent() const {
        uint64_t n = 0;
        for (auto& r : runners) n += r->BytesSent();
        return n;
    }
    size_t Replicas() const {
        size_t n = 0;
        for (auto& r : runners) n += r->ObjectCount();
        return n;
    }
};

// What one object costs a tick when every property and a full-precision
// pose go out every tick, framed the same way.
double FullStateBytesPerObjectTick() {
    Mover m;
    m.inAVehicle.Raw() = "Seat 0 of Free Corvand Motors Vizoziv";
    size_t delta = 1 + 4 + 1 + 1;  // kind, id, behaviour, count
    std::vector<uint8_t> bytes;
    for (NetPropertyBase* p : m.Properties()) {
        bytes.clear();
        p->Encode(bytes);
        delta += 1 + 1 + bytes.size();
    }
    size_t pose = 1 + 4 + 4 + 12 + 16;  // kind, id, tick, position, rotation
    return static_cast<double>((delta + 1) + (pose + 1));
}

void RunSession(benchmark::State& state, bool everyTick) {
    gEveryTick = everyTick;
    Session s;
    if (s.Replicas() != static_cast<size_t>(kPeers * kPeers * kObjectsPerPeer)) {
        state.SkipWithError("not every object reached every peer");
        return;
    }
    uint64_t before = s.BytesSent();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) s.cluster.Frame();
    double elapsedUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    uint64_t sent = s.BytesSent() - before;
    double frames = static_cast<double>(state.iterations());
    double seconds = frames / kTickRate;
    double perPeerPerSecond = static_cast<double>(sent) / kPeers / seconds;
    double perObjectTick = static_cast<double>(sent) / (frames * kPeers * kObjectsPerPeer);
    state.counters["us_per_peer_tick"] = elapsedUs / (frames * kPeers);
    state.counters["sent_B_per_peer_s"] = perPeerPerSecond;
    state.counters["B_per_object_tick"] = perObjectTick;
    state.counters["ratio_to_full"] = perObjectTick / FullStateBytesPerObjectTick();
    state.SetItemsProcessed(static_cast<int64_t>(frames * kPeers));
}

void BM_Session16PeersMixed(benchmark::State& state) { RunSession(state, false); }
void BM_Session16PeersEveryTick(benchmark::State& state) { RunSession(state, true); }

BENCHMARK(BM_Session16PeersMixed)->Unit(benchmark::kMicrosecond)->MinTime(3.0);
BENCHMARK(BM_Session16PeersEveryTick)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
