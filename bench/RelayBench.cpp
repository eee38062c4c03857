// Round trips through a relay process on loopback, between two client
// processes (this one and a child), in the same run:
//   process_raw_enet     a bare ENet relay process that forwards each
//                        32-byte reliable packet the moment it is taken in;
//                        the other client echoes it back (four hops);
//   process_server/<Hz>  the real vayle-sessionserver process at that tick
//                        rate; this process's runner calls the other
//                        client's runner, whose handler calls back (the same
//                        four hops, with the runners' frames, the codec and
//                        the session core on the way).
// Both clients poll as fast as they can; the relays wait on their sockets.
// A server run takes its yardstick in the same window: a bare relay and its
// echo run beside the server, and each iteration times one round trip
// through each, so both see the same load of a shared machine. Reported: us
// per round trip (the median; the mean beside it) and, on the server runs,
// `ratio` = the server's median over the bare relay's median of the same
// window (`ratio_of_means` beside it: it also holds the times a process
// waited for a core). Target: ratio at most 1.3 at every tick rate, since
// the server relays on receipt and its tick only paces the periodic work.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchPinger.h"
#include "BenchTarget.h"
#include "apps/sessionserver/DevCertificate.h"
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

constexpr double kTargetRatio = 1.3;

std::filesystem::path BenchDir() {
    return std::filesystem::temp_directory_path() / ("vayle-relay-bench-" + std::to_string(::getpid()));
}

// A child process, killed and reaped when this goes.
struct Child {
    pid_t pid = -1;
    Child() = default;
    explicit Child(pid_t p) : pid(p) {}
    Child(Child&& o) noexcept : pid(std::exchange(o.pid, -1)) {}
    Child& operator=(Child&& o) noexcept {
        std::swap(pid, o.pid);
        return *this;
    }
    ~Child() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// Runs `body` in a forked child that never returns into the benchmark and
// goes when the benchmark goes, however it ends.
template <class F>
Child Fork(F&& body) {
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        body();
        _exit(0);
    }
    return Child(pid);
}

ENetHost* ClientHost() {
    ENetHost* h = enet_host_create(nullptr, 1, 2, 0, 0);
    UseEnetChecksum(h);
    return h;
}

ENetAddress Loopback(uint16_t port) {
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    a.port = port;
    return a;
}

void SendReliableRaw(ENetPeer* p, const uint8_t* data, size_t n) {
    enet_peer_send(p, 0, enet_packet_create(data, n, ENET_PACKET_FLAG_RELIABLE));
}

// ---- the bare relay -------------------------------------------------------

// Forwards every packet of one of its two peers to the other at once.
[[noreturn]] void RawRelay(ENetHost* relay) {
    std::vector<ENetPeer*> peers;
    ENetEvent ev;
    for (;;) {
        if (enet_host_service(relay, &ev, 100) <= 0) continue;
        do {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) peers.push_back(ev.peer);
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                for (ENetPeer* other : peers)
                    if (other != ev.peer) SendReliableRaw(other, ev.packet->data, ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
            }
        } while (enet_host_check_events(relay, &ev) > 0);
        enet_host_flush(relay);
    }
}

// Sends back everything it gets, polling as fast as it can.
[[noreturn]] void RawEcho(uint16_t relayPort) {
    ENetHost* h = ClientHost();
    ENetAddress to = Loopback(relayPort);
    ENetPeer* peer = enet_host_connect(h, &to, 2, 0);
    ENetEvent ev;
    for (;;)
        while (enet_host_service(h, &ev, 0) > 0)
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                SendReliableRaw(peer, ev.packet->data, ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
                enet_host_flush(h);
            }
}

// The bare relay and its echo in processes of their own, and this
// process's client of them.
struct RawRelayRig {
    Child relay, echo;
    ENetHost* client = nullptr;
    ENetPeer* peer = nullptr;
    bool ready = false;

    RawRelayRig() {
        EnsureEnet();
        ENetAddress any = Loopback(0);
        ENetHost* relayHost = enet_host_create(&any, 4, 2, 0, 0);
        UseEnetChecksum(relayHost);
        ENetAddress bound{};
        enet_socket_get_address(relayHost->socket, &bound);
        relay = Fork([&] { RawRelay(relayHost); });
        enet_host_destroy(relayHost);  // the child has its own copy of the socket
        echo = Fork([&] { RawEcho(bound.port); });
        client = ClientHost();
        ENetAddress to = Loopback(bound.port);
        peer = enet_host_connect(client, &to, 2, 0);
        ENetEvent ev;
        bool connected = false;
        for (auto until = Clock::now() + std::chrono::seconds(10); !connected && Clock::now() < until;)
            if (enet_host_service(client, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
        // The echo's connection may come a little later: wait for one answer.
        for (int i = 0; connected && i < 50 && !ready; ++i) ready = RoundTrip(std::chrono::seconds(1));
    }
    ~RawRelayRig() {
        if (client) enet_host_destroy(client);
    }
    RawRelayRig(const RawRelayRig&) = delete;
    RawRelayRig& operator=(const RawRelayRig&) = delete;

    bool RoundTrip(std::chrono::seconds limit) {
        uint8_t payload[32] = {};
        SendReliableRaw(peer, payload, sizeof payload);
        enet_host_flush(client);
        ENetEvent ev;
        for (auto until = Clock::now() + limit; Clock::now() < until;)
            while (enet_host_service(client, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    enet_packet_destroy(ev.packet);
                    return true;
                }
        return false;
    }
};

// Round-trip times in us: the median, and the mean.
struct Trips {
    std::vector<double> us;
    bool Time(const std::function<bool()>& trip) {
        const auto start = Clock::now();
        const bool ok = trip();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        return ok;
    }
    double Median() {
        if (us.empty()) return 0;
        std::nth_element(us.begin(), us.begin() + static_cast<std::ptrdiff_t>(us.size() / 2), us.end());
        return us[us.size() / 2];
    }
    double Mean() const {
        double sum = 0;
        for (double t : us) sum += t;
        return us.empty() ? 0 : sum / static_cast<double>(us.size());
    }
};

void BM_ProcessRawRelay(benchmark::State& state) {
    RawRelayRig raw;
    if (!raw.ready) {
        state.SkipWithError("the relay or the echo did not answer");
        return;
    }
    Trips trips;
    for (auto _ : state)
        if (!trips.Time([&] { return raw.RoundTrip(std::chrono::seconds(5)); })) {
            state.SkipWithError("a round trip was lost");
            break;
        }
    state.counters["us_per_round_trip_mean"] = trips.Mean();
    state.counters["us_per_round_trip"] = trips.Median();
    state.SetLabel("the yardstick of process_server");
}

// ---- the session server --------------------------------------------------

// The server binary with a settings file and its output in `dir`; the UDP
// port it took, read from its log line, or 0.
uint16_t StartServerProcess(const std::filesystem::path& dir, int tickRate, Child& child) {
    std::filesystem::create_directories(dir);
    std::string error;
    sessionserver::MakeDevCertificate((dir / "c.pem").string(), (dir / "k.pem").string(), error);
    Json settings = {{"certificate", "c.pem"},   {"key", "k.pem"},
                     {"udpListen", "127.0.0.1:0"}, {"frontDoorListen", "127.0.0.1:0"},
                     {"token", "bench"},         {"backendBase", "http://127.0.0.1:9"},
                     {"allowInlineAuth", true},  {"tickRate", tickRate},
                     {"limits", {{"messagesPerSecond", 1'000'000}, {"rpcsPerSecond", 1'000'000}}}};
    const std::string settingsPath = (dir / "server.json").string(), outPath = (dir / "out.txt").string();
    std::ofstream(settingsPath) << settings.dump();
    std::filesystem::remove(outPath);  // a run before this one left its own
    child = Fork([&] {
        FILE* out = std::freopen(outPath.c_str(), "w", stdout);
        (void)out;
        execl(VAYLE_SESSIONSERVER, VAYLE_SESSIONSERVER, "--settings", settingsPath.c_str(), nullptr);
    });
    const std::string marker = "sessions (UDP) 127.0.0.1:";
    for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
        std::ifstream in(outPath);
        std::string text(std::istreambuf_iterator<char>(in), {});
        if (auto at = text.find(marker); at != std::string::npos)
            return static_cast<uint16_t>(std::stoi(text.substr(at + marker.size())));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

// A player's world in the session "Bench" on the server at `port`.
struct Client {
    std::unique_ptr<World> world;
    NetworkRunner* runner = nullptr;

    Client(uint16_t port, int index) {
        WorldOptions o;
        o.types = &PingerTypes();
        o.seed = static_cast<uint64_t>(index + 1);
        world = std::make_unique<World>(o);
        world->GetAssets().PutJson("Bench/Pinger.json", Json::parse(R"({"objects": [{"id": 1, "name": "P",
            "components": [{"type": "NetworkObject"}, {"type": "Pinger"}]}]})"));
        EnetLinkOptions lo;
        lo.inlineAuth = true;
        lo.udpPort = port;
        world->State<NetworkEnvironment>().openLink = [lo]() -> std::shared_ptr<ILink> {
            return std::make_shared<EnetLink>(lo);
        };
        world->MakeCurrent();
        runner = world->CreateGameObject("Runner")->AddComponent<NetworkRunner>();
        StartArgs args;
        args.sessionName = "Bench";
        args.customLobbyName = "TheLobby";
        for (auto [k, v] : {std::pair<const char*, std::string>{"username", "p" + std::to_string(index)},
                            {"password", "id" + std::to_string(index)}, {"game_name", "Vayle"}, {"token", "x"}})
            args.auth.Add(k, v);
        (void)runner->StartGame(std::move(args));
    }
    // Game time follows the wall clock: a client polling as fast as it can
    // would otherwise run its clock far ahead and give up on a connection
    // that the real clock has barely begun.
    void Frame() {
        const auto now = Clock::now();
        const double dt = std::clamp(std::chrono::duration<double>(now - last).count(), 1e-5, 0.1);
        last = now;
        world->MakeCurrent();
        world->Frame(dt);
    }
    Clock::time_point last = Clock::now();
    bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
        for (auto until = Clock::now() + limit; Clock::now() < until;) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
};

// Removes a folder when it goes.
struct TempFolder {
    std::filesystem::path path;
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void BM_ProcessServer(benchmark::State& state) {
    const TempFolder folder{BenchDir()};
    const std::filesystem::path& dir = folder.path;
    Child server;
    const uint16_t port = StartServerProcess(dir, static_cast<int>(state.range(0)), server);
    if (port == 0) {
        state.SkipWithError("the session server did not start");
        return;
    }
    // The other player answers every call, running frames until it is killed.
    Child other = Fork([&] {
        Client b(port, 1);
        for (;;) b.Frame();
    });
    Client a(port, 0);
    Pinger* mine = nullptr;
    if (a.FramesUntil([&] { return a.runner->IsInSession(); }, std::chrono::seconds(10))) {
        a.world->MakeCurrent();
        if (NetworkObject* o = a.runner->Spawn("Bench/Pinger.json", {}, Quaternion::Identity()))
            mine = o->GetComponent<Pinger>();
    }
    auto roundTrip = [&](std::chrono::seconds limit) {
        const int before = mine->pongs;
        a.world->MakeCurrent();
        mine->Rpc(&Pinger::RPC_Ping, before);
        return a.FramesUntil([&] { return mine->pongs != before; }, limit);
    };
    // The other player may still be joining: wait for its first answer.
    bool warm = false;
    for (int i = 0; mine && i < 20 && !warm; ++i) warm = roundTrip(std::chrono::seconds(1));
    if (!warm) {
        state.SkipWithError("the other player never answered");
        return;
    }
    // The yardstick of the same window, one of its round trips beside each
    // of the server's.
    RawRelayRig raw;
    if (!raw.ready) {
        state.SkipWithError("the relay or the echo did not answer");
        return;
    }
    Trips viaServer, viaRaw;
    for (auto _ : state) {
        if (!viaServer.Time([&] { return roundTrip(std::chrono::seconds(5)); }) ||
            !viaRaw.Time([&] { return raw.RoundTrip(std::chrono::seconds(5)); })) {
            state.SkipWithError("a round trip was lost");
            break;
        }
        state.SetIterationTime(viaServer.us.back() / 1e6);
    }
    const double us = viaServer.Median(), rawUs = viaRaw.Median();
    state.counters["us_per_round_trip"] = us;
    state.counters["us_per_round_trip_mean"] = viaServer.Mean();
    state.counters["raw_us_per_round_trip"] = rawUs;
    if (rawUs > 0 && viaRaw.Mean() > 0) {
        state.counters["ratio_of_means"] = viaServer.Mean() / viaRaw.Mean();
        state.counters["ratio"] = us / rawUs;
        ReportTarget(state, "ratio", us / rawUs, kTargetRatio);
    }
}

BENCHMARK(BM_ProcessRawRelay)->Name("process_raw_enet")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ProcessServer)
    ->Name("process_server")
    ->ArgName("tick_hz")
    ->Arg(60)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
