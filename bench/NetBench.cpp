// One session of 16 peers in one process. Each peer owns moving objects
// with 6 networked properties and runs at the tick rate (one tick a frame
// at 60 frames a second).
//
// peer_cost/<objects per peer>, on the in-process service: the wall time of
// one peer's own frame (receive, tick, render, send), timed around that
// peer's frame alone, so neither the service's relaying nor the other peers'
// frames are in it. Run at 10, 20 and 40 objects per peer (160, 320 and 640
// replicas in each peer's world). Reported: us_per_peer_tick (the median
// frame; the mean beside it), ns per replica, and `growth`: the cost per
// replica over that at 10 objects (1.0 is linear). Target: growth at most
// 1.25.
//
// wire/<schedule>, over ENet to the session server in this process, 10
// objects per peer: what a peer puts on the wire, ENet's headers, commands,
// acknowledgements and checksums and the IP and UDP headers (28 bytes a
// datagram) counted, over the naive stream that sends every property and a
// full-precision pose of every object every tick, sent the same way (its
// headers counted alike). Reported: wire_B_per_peer_s,
// datagrams_per_peer_tick, payload_B_per_peer_s (the game's own bytes),
// ratio_of_payload and `ratio_on_wire`. Target: ratio_on_wire at most 0.2.
//
// The schedules: "mixed" changes the properties at the rates a player's
// state changes (movement input every 4 ticks, health every 30, score every
// 60, a flag every 90, the seat every 600, the name every 1200) and moves
// each object round a 10 m circle at a running player's 5 m/s; "every_tick"
// changes all six every tick, the worst case (no target); "mixed_30_m_s" is
// "mixed" at six times that pace, as fast as a car (no target).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchServer.h"
#include "BenchTarget.h"
#include "platform/core/World.h"
#include "platform/net/Cluster.h"
#include "platform/net/EnetLink.h"
#include "platform/net/NetTypes.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/NetworkTransform.h"

namespace {

using namespace plat;
using namespace plat::net;

constexpr int kPeers = 16;
constexpr int kTickRate = 60;
constexpr int64_t kBaseObjects = 10;
constexpr double kTargetGrowth = 1.25;
constexpr double kTargetWireRatio = 0.2;
// IPv4 and UDP headers of one datagram.
constexpr double kIpUdpBytes = 28;

bool gEveryTick = false;
// How far round its circle an object goes in a tick (radians): 5 m/s on a
// 10 m circle at 60 ticks a second.
constexpr float kRunningPace = 5.0f / (10.0f * kTickRate);
float gPace = kRunningPace;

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
        float a = static_cast<float>(t) * gPace;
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

// The peers' worlds, each with a runner in the session "Bench", owning
// `objects` movers each once Spawn has run.
struct Peers {
    std::vector<std::unique_ptr<World>> worlds;
    std::vector<Ref<NetworkRunner>> runners;

    void Add(const std::function<void(World&)>& connect) {
        WorldOptions o;
        o.types = &Types();
        o.seed = static_cast<uint64_t>(worlds.size() + 1);
        worlds.push_back(std::make_unique<World>(o));
        World& w = *worlds.back();
        w.GetAssets().PutJson("Bench/Mover.json", Json::parse(R"({"objects": [{"name": "Mover",
            "components": [{"type": "NetworkObject"}, {"type": "Mover"}, {"type": "NetworkTransform"}]}]})"));
        connect(w);
        w.MakeCurrent();
        auto* r = w.CreateGameObject("Runner")->AddComponent<NetworkRunner>();
        r->tickRate = kTickRate;
        r->defaultMaxPlayers = kPeers;
        runners.emplace_back(r);
        StartArgs a;
        a.sessionName = "Bench";
        a.auth = Auth(static_cast<int>(worlds.size()));
        a.customLobbyName = "TheLobby";
        r->StartGame(a);
    }
    void Spawn(int objects) {
        for (size_t i = 0; i < worlds.size(); ++i) {
            worlds[i]->MakeCurrent();
            for (int k = 0; k < objects; ++k) {
                NetworkObject* o = runners[i]->Spawn("Bench/Mover.json", {}, Quaternion::Identity());
                if (o) o->GetComponent<Mover>()->phase = static_cast<int>(i) * 37 + k * 7;
            }
        }
    }
    bool AllIn() const {
        for (auto& r : runners)
            if (!r->IsInSession()) return false;
        return true;
    }
    uint64_t PayloadSent() const {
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

// The peers on the in-process service; Frame times the first peer's frame.
struct InProcSession {
    Cluster cluster;
    Peers peers;

    explicit InProcSession(int objects) {
        for (int i = 0; i < kPeers; ++i) {
            peers.Add([&](World& w) { cluster.Add(w); });
            cluster.RunUntil([&] { return peers.runners.back()->IsInSession(); }, 60);
        }
        peers.Spawn(objects);
        cluster.Step(120);
    }
    // One frame of every peer; the wall time of the first one's, in us.
    double Frame() {
        InProcSessionService& service = cluster.Service();
        double timed = 0;
        for (size_t i = 0; i < peers.worlds.size(); ++i) {
            service.Pump();
            World& w = *peers.worlds[i];
            w.MakeCurrent();
            auto start = std::chrono::steady_clock::now();
            w.Frame(w.FrameDt());
            if (i == 0) timed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
        service.Pump();
        service.AdvanceFrame(static_cast<int64_t>(std::llround(1e6 / kTickRate)));
        return timed;
    }
};

// The peers on ENet links to a session server in this process, serviced
// before each peer's frame.
struct WireSession {
    std::filesystem::path dir;
    std::unique_ptr<sessionserver::SessionServer> server;
    Peers peers;
    std::vector<std::weak_ptr<EnetLink>> links;

    explicit WireSession(int objects) {
        dir = std::filesystem::temp_directory_path() / ("vayle-net-bench-" + std::to_string(::getpid()));
        sessionserver::ServerSettings s = BenchServerSettings(dir);
        s.limits.messagesPerSecond = 1'000'000;
        server = std::make_unique<sessionserver::SessionServer>(s, [](const std::string&) {});
        std::string error;
        if (!server->Start(error)) return;
        EnetLinkOptions lo;
        lo.inlineAuth = true;
        lo.udpPort = server->UdpPort();
        for (int i = 0; i < kPeers; ++i) {
            peers.Add([&](World& w) {
                w.State<NetworkEnvironment>().openLink = [this, lo]() -> std::shared_ptr<ILink> {
                    auto link = std::make_shared<EnetLink>(lo);
                    links.push_back(link);
                    return link;
                };
            });
            for (int f = 0; f < 3000 && !peers.runners.back()->IsInSession(); ++f) Frame();
        }
        peers.Spawn(objects);
        for (int f = 0; f < 120; ++f) Frame();
    }
    ~WireSession() {
        peers.worlds.clear();
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Frame() {
        for (auto& w : peers.worlds) {
            server->RunOnce(0);
            w->MakeCurrent();
            w->Frame(w->FrameDt());
        }
        server->RunOnce(0);
    }
    EnetLink::WireCount Sent() const {
        EnetLink::WireCount total;
        for (auto& l : links)
            if (auto link = l.lock()) {
                total.datagrams += link->SentOnWire().datagrams;
                total.bytes += link->SentOnWire().bytes;
            }
        return total;
    }
};

// The game's own bytes of one object's tick when every property and a
// full-precision pose go out every tick, framed the same way: the delta
// message and the pose message with their length bytes.
struct FullState {
    double delta = 0, pose = 0;
};
FullState FullStatePerObjectTick() {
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
    return {static_cast<double>(delta + 1), static_cast<double>(pose + 1)};
}

// The game's own bytes of one peer's tick in the naive stream.
double NaivePayloadPerPeerTick(int objects) {
    FullState f = FullStatePerObjectTick();
    return objects * (f.delta + f.pose);
}

std::map<int64_t, double> gUsPerReplica;  // by objects per peer

void BM_PeerCost(benchmark::State& state) {
    gEveryTick = false;
    gPace = kRunningPace;
    const int objects = static_cast<int>(state.range(0));
    InProcSession s(objects);
    const size_t replicas = static_cast<size_t>(kPeers * objects);
    if (s.peers.Replicas() != kPeers * replicas) {
        state.SkipWithError("not every object reached every peer");
        return;
    }
    // The median frame: on a shared machine a frame now and then waits for
    // a core, and the mean would carry that wait.
    std::vector<double> frames;
    frames.reserve(4096);
    for (auto _ : state) frames.push_back(s.Frame());
    double mean = 0;
    for (double f : frames) mean += f;
    mean /= static_cast<double>(std::max<size_t>(1, frames.size()));
    std::sort(frames.begin(), frames.end());
    const double us = frames.empty() ? 0 : frames[frames.size() / 2];
    const double perReplica = us / static_cast<double>(replicas);
    state.counters["us_per_peer_tick_mean"] = mean;
    gUsPerReplica[objects] = perReplica;
    state.counters["us_per_peer_tick"] = us;
    state.counters["ns_per_replica"] = perReplica * 1000;
    state.counters["replicas_per_peer"] = static_cast<double>(replicas);
    if (objects != kBaseObjects && gUsPerReplica.count(kBaseObjects)) {
        const double growth = perReplica / gUsPerReplica[kBaseObjects];
        state.counters["growth"] = growth;
        ReportTarget(state, "growth", growth, kTargetGrowth);
    }
}

void RunWire(benchmark::State& state, bool everyTick, float pace, bool hasTarget) {
    gEveryTick = everyTick;
    gPace = pace;
    constexpr int objects = static_cast<int>(kBaseObjects);
    WireSession s(objects);
    if (!s.server || !s.peers.AllIn() || s.peers.Replicas() != static_cast<size_t>(kPeers * kPeers * objects)) {
        state.SkipWithError("not every object reached every peer");
        return;
    }
    const auto before = s.Sent();
    const uint64_t payloadBefore = s.peers.PayloadSent();
    for (auto _ : state) s.Frame();
    const auto after = s.Sent();
    const double peerTicks = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())) * kPeers;
    const double datagrams = static_cast<double>(after.datagrams - before.datagrams) / peerTicks;
    const double wire = static_cast<double>(after.bytes - before.bytes) / peerTicks + kIpUdpBytes * datagrams;
    const double payload = static_cast<double>(s.peers.PayloadSent() - payloadBefore) / peerTicks;
    // The naive stream would travel the same way: the same datagrams, the
    // same ENet commands and acknowledgements around a larger payload.
    const double overhead = wire - payload;
    const double ratio = wire / (NaivePayloadPerPeerTick(objects) + overhead);
    state.counters["wire_B_per_peer_s"] = wire * kTickRate;
    state.counters["payload_B_per_peer_s"] = payload * kTickRate;
    state.counters["datagrams_per_peer_tick"] = datagrams;
    state.counters["ratio_of_payload"] = payload / NaivePayloadPerPeerTick(objects);
    state.counters["ratio_on_wire"] = ratio;
    if (hasTarget) ReportTarget(state, "ratio_on_wire", ratio, kTargetWireRatio);
    else ReportNoTarget(state);
}

void BM_WireMixed(benchmark::State& state) { RunWire(state, false, kRunningPace, true); }
void BM_WireEveryTick(benchmark::State& state) { RunWire(state, true, kRunningPace, false); }
void BM_WireMixedFast(benchmark::State& state) { RunWire(state, false, 6 * kRunningPace, false); }

BENCHMARK(BM_PeerCost)
    ->Name("peer_cost")
    ->ArgName("objects_per_peer")
    ->Arg(kBaseObjects)
    ->Arg(2 * kBaseObjects)
    ->Arg(4 * kBaseObjects)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);
BENCHMARK(BM_WireMixed)->Name("wire/mixed")->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_WireEveryTick)->Name("wire/every_tick")->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_WireMixedFast)->Name("wire/mixed_30_m_s")->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
