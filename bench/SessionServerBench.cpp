// The session server under load: 64 sessions of 16 simulated clients on
// loopback. Each client is an ENet peer (16 peers on one client host per
// session) that speaks the protocol itself: it joins, spawns one object and
// then, every tick, sends that object's pose; every 6th tick a property
// delta, every 30th a remote call. One benchmark iteration is one tick: the
// clients send, then the server's event loop takes everything in, runs the
// session core, relays, and flushes (timed); then the clients drain what
// came back (not timed). Runs on one thread, so on one core.
// Reported: us per tick (mean), p50/p99/max tick in microseconds (target
// for p99: under 5000 at 60 ticks a second).
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/sessionserver/DevCertificate.h"
#include "apps/sessionserver/SessionServer.h"
#include "platform/net/EnetLink.h"
#include "platform/net/Wire.h"

namespace {

using namespace plat;
using namespace plat::net;
using Clock = std::chrono::steady_clock;

constexpr int kSessions = 64;
constexpr int kClientsPerSession = 16;

struct SimClient {
    ENetPeer* peer = nullptr;
    int stage = 0;  // 0 connecting, 1 hello/start sent, 2 joined, 3 in (spawned)
    NetworkId block = 0;
    NetworkId object = 0;
    std::string seen;  // the kinds of message it got, for a report when it gets stuck
};

void SendReliable(ENetPeer* peer, const std::vector<uint8_t>& packet) {
    for (auto& chunk : CutIntoChunks(packet))
        enet_peer_send(peer, kReliableChannel, enet_packet_create(chunk.data(), chunk.size(), ENET_PACKET_FLAG_RELIABLE));
}

std::vector<uint8_t> Packet(std::initializer_list<std::vector<uint8_t>> messages) {
    std::vector<uint8_t> p;
    for (auto& m : messages) AppendMessage(p, m);
    return p;
}

struct Rig {
    std::filesystem::path dir;
    std::unique_ptr<sessionserver::SessionServer> server;
    std::vector<ENetHost*> hosts;
    std::vector<std::vector<SimClient>> clients;
    std::map<ENetPeer*, SimClient*> byPeer;
    uint32_t tick = 0;

    Rig() {
        dir = std::filesystem::temp_directory_path() / ("vayle-server-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::string error;
        sessionserver::MakeDevCertificate((dir / "c.pem").string(), (dir / "k.pem").string(), error);
        sessionserver::ServerSettings s;
        s.udpPort = 0;
        s.frontDoorPort = 0;
        s.certificate = (dir / "c.pem").string();
        s.key = (dir / "k.pem").string();
        s.token = "bench";
        s.backendBase = "http://127.0.0.1:9";
        s.allowInlineAuth = true;
        s.limits.maxConnections = kSessions * kClientsPerSession + 16;
        server = std::make_unique<sessionserver::SessionServer>(s, [](const std::string&) {});
        server->Start(error);
        EnsureEnet();
        ENetAddress to{};
        enet_address_set_host(&to, "127.0.0.1");
        to.port = server->UdpPort();
        clients.resize(kSessions);
        // One session's clients after another, each group in before the next
        // comes (a burst of a thousand handshakes at once overflows loopback).
        for (int si = 0; si < kSessions; ++si) {
            ENetHost* h = enet_host_create(nullptr, kClientsPerSession, 2, 0, 0);
            h->checksum = enet_crc32;
            hosts.push_back(h);
            clients[si].resize(kClientsPerSession);
            for (auto& c : clients[si]) {
                c.peer = enet_host_connect(h, &to, 2, kProtocolVersion);
                byPeer[c.peer] = &c;
            }
            auto until = Clock::now() + std::chrono::seconds(10);
            while (!GroupIn(si) && Clock::now() < until) {
                server->RunOnce(1);
                for (size_t k = 0; k < hosts.size(); ++k) Drain(hosts[k], static_cast<int>(k));
            }
        }
    }
    ~Rig() {
        for (ENetHost* h : hosts) enet_host_destroy(h);
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    bool GroupIn(int si) const {
        for (auto& c : clients[si])
            if (c.stage < 3) return false;
        return true;
    }
    bool AllIn() const {
        for (auto& s : clients)
            for (auto& c : s)
                if (c.stage < 3) return false;
        return true;
    }
    void Drain(ENetHost* h, int session) {
        ENetEvent ev;
        while (enet_host_service(h, &ev, 0) > 0) {
            SimClient* c = byPeer[ev.peer];
            if (ev.type == ENET_EVENT_TYPE_CONNECT && c->stage == 0) {
                ConnectRequest r;
                r.region = "eu";
                r.identity.userName = "sim";
                for (auto [k, v] : {std::pair{"username", "sim"}, {"password", "id"}, {"game_name", "Vayle"}, {"token", "x"}})
                    r.auth.Add(k, v);
                std::vector<uint8_t> start{static_cast<uint8_t>(Msg::Start)};
                Writer w(start);
                w.Str("Session " + std::to_string(session));
                w.Bool(true);
                w.I32(kClientsPerSession);
                w.Str("TheLobby");
                WriteSceneRef(w, std::nullopt);
                w.U32(60);
                SendReliable(ev.peer, Packet({EncodeHello(r), start}));
                c->stage = 1;
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                if (ev.channelID == kReliableChannel && ev.packet->dataLength > 0)
                    OnReliable(*c, std::span<const uint8_t>(ev.packet->data + 1, ev.packet->dataLength - 1));
                enet_packet_destroy(ev.packet);
            }
        }
    }
    void OnReliable(SimClient& c, std::span<const uint8_t> packet) {
        ForEachMessage(packet, [&](Msg kind, std::span<const uint8_t> body) {
            if (c.seen.size() < 64) c.seen += std::to_string(static_cast<int>(kind)) + " ";
            if (kind == Msg::IdBlock && c.block == 0) {
                Reader r(body);
                c.block = r.U32();
                std::vector<uint8_t> ready{static_cast<uint8_t>(Msg::SceneReady)};
                Writer w(ready);
                w.U32(0);
                w.VarU(0);
                SendReliable(c.peer, Packet({ready}));
                c.stage = 2;
            } else if (kind == Msg::Snapshot && c.stage == 2) {
                c.object = c.block;
                std::vector<uint8_t> spawn{static_cast<uint8_t>(Msg::Spawn)};
                Writer w(spawn);
                w.U32(c.object);
                w.Str("Templates/Player.json");
                w.Vec3({});
                w.Quat(Quaternion::Identity());
                w.VarU(1);
                w.U32(c.object);
                w.Ref(PlayerRef::None);
                ObjectState state(1, std::vector<std::vector<uint8_t>>(6, std::vector<uint8_t>(4, 0)));
                WriteState(w, state);
                SendReliable(c.peer, Packet({spawn}));
                c.stage = 3;
            }
        });
    }
    void SendTick() {
        ++tick;
        for (size_t si = 0; si < clients.size(); ++si) {
            for (auto& c : clients[si]) {
                float a = static_cast<float>(tick) * 0.05f + static_cast<float>(c.object % 97);
                std::vector<uint8_t> pose{static_cast<uint8_t>(Msg::Pose)};
                Writer pw(pose);
                pw.U8(static_cast<uint8_t>(tick));
                pw.VarU(1);
                pw.VarU(ZigZag(c.object));
                NetPose p;
                p.position = {10 * std::cos(a), 1, 10 * std::sin(a)};
                p.rotation = Quaternion::Euler(0, a * 57.3f, 0);
                p.hasVelocity = true;
                p.velocity = {1, 0, 1};
                WritePose(pw, p);
                auto packet = Packet({pose});
                enet_peer_send(c.peer, kPoseChannel, enet_packet_create(packet.data(), packet.size(), 0));
                std::vector<uint8_t> reliable;
                if ((tick + c.object) % 6 == 0) {
                    std::vector<uint8_t> delta{static_cast<uint8_t>(Msg::Delta)};
                    Writer dw(delta);
                    dw.VarU(c.object);
                    dw.VarU(0);
                    dw.VarU(1);
                    dw.VarU(tick % 6);
                    int32_t v = static_cast<int32_t>(tick);
                    dw.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&v), 4));
                    AppendMessage(reliable, delta);
                }
                if ((tick + c.object) % 30 == 0) {
                    std::vector<uint8_t> rpc{static_cast<uint8_t>(Msg::Rpc)};
                    Writer rw(rpc);
                    rw.VarU(c.object);
                    rw.VarU(0);
                    rw.VarU(1);
                    std::vector<uint8_t> args(24, 7);
                    rw.Bytes(args);
                    AppendMessage(reliable, rpc);
                }
                if (!reliable.empty()) SendReliable(c.peer, reliable);
            }
            enet_host_flush(hosts[si]);
        }
    }
};

void BM_SessionServerTick(benchmark::State& state) {
    Rig rig;
    if (!rig.AllIn()) {
        int stages[4] = {0, 0, 0, 0};
        for (auto& s : rig.clients)
            for (auto& c : s) {
                ++stages[std::clamp(c.stage, 0, 3)];
                if (c.stage == 1) std::fprintf(stderr, "stuck: %s\n", c.seen.c_str());
            }
        size_t players = 0;
        for (auto& v : rig.server->Core().Sessions()) players += v.players.size();
        std::fprintf(stderr, "clients by stage: %d connecting, %d starting, %d joined, %d in; server: %zu connections, %zu players\n",
                     stages[0], stages[1], stages[2], stages[3], rig.server->Connections(), players);
        state.SkipWithError("not every simulated client got into its session");
        return;
    }
    std::vector<double> ticks;
    for (auto _ : state) {
        state.PauseTiming();
        rig.SendTick();
        state.ResumeTiming();
        auto start = Clock::now();
        rig.server->RunOnce(0);
        ticks.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        state.PauseTiming();
        for (size_t si = 0; si < rig.hosts.size(); ++si) rig.Drain(rig.hosts[si], static_cast<int>(si));
        state.ResumeTiming();
    }
    std::sort(ticks.begin(), ticks.end());
    auto at = [&](double q) { return ticks.empty() ? 0.0 : ticks[std::min(ticks.size() - 1, static_cast<size_t>(q * ticks.size()))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = ticks.empty() ? 0.0 : ticks.back();
    state.counters["clients"] = kSessions * kClientsPerSession;
    state.counters["refused"] = static_cast<double>(rig.server->Core().RefusedWrites());
}

BENCHMARK(BM_SessionServerTick)->Name("server_tick_64x16")->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
