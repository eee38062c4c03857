// Round trips on loopback, one thread polling everything as fast as it can:
//   raw_enet      a 32-byte reliable packet from client A through a relay
//                 host to client B and back (bare ENet, four hops);
//   rpc_server    a remote call from runner A through the session server to
//                 runner B, whose handler answers with a call back to A (the
//                 same four hops, with the runners' frames, the codec and the
//                 session core on the way).
// The session server runs with its default capacity, but its host walks
// only the peer slots in use and a few free ones (ENet walks every slot it
// is told of on each service), so the yardstick is the raw relay with 4
// slots; it runs once with as many slots as the server holds too
// (`raw_enet/<slots>`, what a relay walking its whole capacity pays).
// Reported: us per round trip, and on the rpc benchmark once the raw ones
// have run `ratio` = rpc_server / raw_enet/4 (target at most 1.3) and
// `ratio_vs_all_slots`.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <chrono>
#include <map>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchPinger.h"
#include "BenchServer.h"
#include "BenchTarget.h"
#include "platform/core/World.h"
#include "platform/net/EnetLink.h"
#include "platform/net/NetTypes.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"

namespace {

using namespace plat;
using namespace plat::net;
using Clock = std::chrono::steady_clock;

std::map<int64_t, double> gRawUs;  // by peer slots

// The ENet peer slots of a session server with the default settings.
size_t ServerSlots() { return sessionserver::EnetPeerSlots(sessionserver::ServerSettings{}); }

void BM_RawEnetRoundTrip(benchmark::State& state) {
    EnsureEnet();
    ENetAddress any{};
    enet_address_set_host(&any, "127.0.0.1");
    any.port = 0;
    ENetHost* relay = enet_host_create(&any, static_cast<size_t>(state.range(0)), 2, 0, 0);
    ENetAddress relayAddress{};
    enet_socket_get_address(relay->socket, &relayAddress);
    ENetHost* a = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetHost* b = enet_host_create(nullptr, 1, 2, 0, 0);
    for (ENetHost* h : {relay, a, b}) UseEnetChecksum(h);
    ENetPeer* toRelayA = enet_host_connect(a, &relayAddress, 2, 0);
    ENetPeer* toRelayB = enet_host_connect(b, &relayAddress, 2, 0);
    std::vector<ENetPeer*> relayPeers;
    ENetEvent ev;
    int connected = 0;
    while (connected < 4) {
        for (ENetHost* h : {relay, a, b})
            while (enet_host_service(h, &ev, 1) > 0)
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    ++connected;
                    if (h == relay) relayPeers.push_back(ev.peer);
                }
    }
    uint8_t payload[32] = {};
    auto send = [](ENetPeer* p, const uint8_t* d, size_t n) {
        enet_peer_send(p, 0, enet_packet_create(d, n, ENET_PACKET_FLAG_RELIABLE));
    };
    auto start = Clock::now();
    for (auto _ : state) {
        send(toRelayA, payload, sizeof payload);
        enet_host_flush(a);
        bool back = false;
        while (!back) {
            while (enet_host_service(relay, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    ENetPeer* other = ev.peer == relayPeers[0] ? relayPeers[1] : relayPeers[0];
                    send(other, ev.packet->data, ev.packet->dataLength);
                    enet_packet_destroy(ev.packet);
                    enet_host_flush(relay);
                }
            while (enet_host_service(b, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    send(toRelayB, ev.packet->data, ev.packet->dataLength);
                    enet_packet_destroy(ev.packet);
                    enet_host_flush(b);
                }
            while (enet_host_service(a, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    back = true;
                    enet_packet_destroy(ev.packet);
                }
        }
    }
    double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    gRawUs[state.range(0)] = us;
    state.counters["us_per_round_trip"] = us;
    state.SetLabel("the yardstick of rpc_server");
    for (ENetHost* h : {a, b, relay}) enet_host_destroy(h);
}

struct RpcRig {
    std::filesystem::path dir;
    std::unique_ptr<sessionserver::SessionServer> server;
    std::unique_ptr<World> worlds[2];
    NetworkRunner* runners[2] = {nullptr, nullptr};
    Pinger* mine = nullptr;

    RpcRig() {
        dir = std::filesystem::temp_directory_path() / ("vayle-rtt-bench-" + std::to_string(::getpid()));
        sessionserver::ServerSettings s = BenchServerSettings(dir);
        s.limits.rpcsPerSecond = 1'000'000;
        s.limits.messagesPerSecond = 1'000'000;
        server = std::make_unique<sessionserver::SessionServer>(s, [](const std::string&) {});
        std::string error;
        server->Start(error);
        for (int i = 0; i < 2; ++i) {
            WorldOptions o;
            o.types = &PingerTypes();
            o.seed = static_cast<uint64_t>(i + 1);
            worlds[i] = std::make_unique<World>(o);
            worlds[i]->GetAssets().PutJson("Bench/Pinger.json", Json::parse(R"({"objects": [{"id": 1, "name": "P",
                "components": [{"type": "NetworkObject"}, {"type": "Pinger"}]}]})"));
            EnetLinkOptions lo;
            lo.inlineAuth = true;
            lo.udpPort = server->UdpPort();
            worlds[i]->State<NetworkEnvironment>().openLink = [lo]() -> std::shared_ptr<ILink> {
                return std::make_shared<EnetLink>(lo);
            };
            worlds[i]->MakeCurrent();
            runners[i] = worlds[i]->CreateGameObject("Runner")->AddComponent<NetworkRunner>();
            StartArgs args;
            args.sessionName = "Bench";
            args.customLobbyName = "TheLobby";
            for (auto [k, v] : {std::pair<const char*, std::string>{"username", "p" + std::to_string(i)},
                                {"password", "id" + std::to_string(i)}, {"game_name", "Vayle"}, {"token", "x"}})
                args.auth.Add(k, v);
            (void)runners[i]->StartGame(std::move(args));
            for (int f = 0; f < 5000 && !runners[i]->IsInSession(); ++f) Frame();
        }
        worlds[0]->MakeCurrent();
        NetworkObject* o = runners[0]->Spawn("Bench/Pinger.json", {}, Quaternion::Identity());
        mine = o->GetComponent<Pinger>();
        NetworkId id = o->Id();
        for (int f = 0; f < 5000 && !runners[1]->FindObject(id); ++f) Frame();
    }
    ~RpcRig() {
        for (auto& w : worlds) w.reset();
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Frame() {
        for (auto& w : worlds) {
            if (!w) continue;
            server->RunOnce(0);
            w->MakeCurrent();
            w->Frame(1.0 / 60.0);
        }
    }
};

void BM_RpcRoundTripThroughServer(benchmark::State& state) {
    RpcRig rig;
    if (!rig.mine || !rig.runners[1]->IsInSession()) {
        state.SkipWithError("the session could not be set up");
        return;
    }
    int32_t n = 0;
    const auto before = rig.server->UdpTraffic();
    auto start = Clock::now();
    for (auto _ : state) {
        rig.worlds[0]->MakeCurrent();
        int before = rig.mine->pongs;
        rig.mine->Rpc(&Pinger::RPC_Ping, n++);
        while (rig.mine->pongs == before) rig.Frame();
    }
    double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["us_per_round_trip"] = us;
    const auto after = rig.server->UdpTraffic();
    const double trips = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["server_datagrams_per_trip"] =
        static_cast<double>(static_cast<uint32_t>(after.datagramsIn - before.datagramsIn) +
                            static_cast<uint32_t>(after.datagramsOut - before.datagramsOut)) / trips;
    auto at = static_cast<int64_t>(ServerSlots());
    if (gRawUs.count(4)) {
        state.counters["ratio"] = us / gRawUs[4];
        ReportTarget(state, "ratio", us / gRawUs[4], 1.3);
    }
    if (gRawUs.count(at)) state.counters["ratio_vs_all_slots"] = us / gRawUs[at];
    state.counters["server_slots"] = static_cast<double>(at);
}

BENCHMARK(BM_RawEnetRoundTrip)
    ->Name("raw_enet")
    ->Arg(4)
    ->Arg(static_cast<int64_t>(ServerSlots()))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_RpcRoundTripThroughServer)->Name("rpc_server")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
