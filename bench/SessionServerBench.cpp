// The session server under load, on loopback, in two kinds of row:
//   server_tick_64x16_per_worker/workers:1|2|4 (the growth rows): 64 sessions
//     of 16 simulated clients on EACH worker, run with 1, 2 and 4 workers
//     (64, 128 and 256 sessions: the last holds 4,096 clients, more than one
//     ENet host can), so the load grows with the workers;
//   server_tick_64x16_over_workers/workers:4 (the spread row): the 64
//     sessions of 16 in all, spread over 4 workers (16 a worker).
// Each client is an ENet peer (16 peers on one client host per session) that
// speaks the protocol itself: it joins, spawns one object and then, every
// tick, sends that object's pose; every 6th tick a property delta, every
// 30th a remote call. It acknowledges the server's reliable packets in its
// next tick's datagram, as the game's link does. Session s lives on worker
// s mod W. One benchmark iteration is one tick, in lockstep: the clients (on
// a thread of their own) send, then every worker's event loop takes in what
// its socket holds, runs its session core, relays and flushes, each worker on
// a thread of its own and timed there (from the moment it starts its pass to
// the moment it ends it: never the wait for the other workers or for the
// bench), then the clients drain what came back. The clients' own work is
// never inside the timed tick.
// Reported per run: p50/p99/max of a worker's tick wall time and its
// thread's CPU time in microseconds, over every worker's ticks, and
// `off_cpu_p99_us`, the p99 of a tick's wall time less its CPU time: a pass
// never blocks, so that is the time it waited for a core (target for
// p99: under 5000 at 60 ticks a second; on a loaded machine the wall time
// also holds the time the thread waited for a core). The growth rows add
// `growth`, the p99 over the one-worker run's (target: at most 1.2 at 2x and
// 4x the load on 2x and 4x the workers), and `cpu_growth`, the same for the
// CPU p50; the spread row holds `worst_worker_p99_us` against the 5000
// target. Every row gives `udp_drops`, the datagrams the kernel dropped for
// want of buffer room while the ticks ran (any other process's drops
// included), and the datagrams the server took in and sent per tick. The
// growth table and the spread row are printed at the end.
// udp_floor_64x16 then moves as many datagrams of the same sizes as the
// one-worker run through plain sockets: the kernel's share of the tick on
// this machine, which no change above the socket can take away.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "BenchTarget.h"
#include "platform/net/EnetLink.h"
#include "platform/net/Wire.h"

namespace {

using namespace plat;
using namespace plat::net;
using Clock = std::chrono::steady_clock;

constexpr int kSessionsPerWorker = 64;
constexpr int kClientsPerSession = 16;

struct SimClient {
    ENetPeer* peer = nullptr;
    std::vector<HeldAck> heldAcks;  // sent with its next tick, as the game's link does
    int stage = 0;  // 0 connecting, 1 hello/start sent, 2 joined, 3 in (spawned)
    NetworkId block = 0;
    NetworkId object = 0;
    std::string seen;  // the kinds of message it got, for a report when it gets stuck
};

std::vector<uint8_t> Packet(std::initializer_list<std::vector<uint8_t>> messages) {
    std::vector<uint8_t> p;
    for (auto& m : messages) AppendMessage(p, m);
    return p;
}

// A simulated client acknowledges what it takes in as the game's link does:
// the acknowledgements of the reliable packets a drain reads wait for the
// client's next tick and travel in its pose datagram, so a client's tick is
// one datagram to the server (without this, every client answering a
// reliable packet would send the server a datagram of acknowledgements of
// its own each tick, which no game client does).
int HoldSimAcks(ENetHost* host, ENetEvent*) {
    if (host->receivedDataLength < 2) return 0;
    const size_t slot = static_cast<size_t>(host->receivedData[0] << 8 | host->receivedData[1]) &
                        ~size_t{ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK};
    if (slot >= host->peerCount) return 0;
    ENetPeer* peer = &host->peers[slot];
    auto* c = static_cast<SimClient*>(peer->data);
    if (c && peer->state == ENET_PEER_STATE_CONNECTED) HoldPeerAcks(host, peer, c->heldAcks);
    return 0;
}

void QueueHeldAcks(SimClient& c) {
    for (const HeldAck& a : c.heldAcks) QueueAck(c.peer, a);
    c.heldAcks.clear();
}

struct Rig {
    std::filesystem::path dir;
    std::unique_ptr<sessionserver::SessionServer> server;
    std::vector<ENetHost*> hosts;
    std::vector<std::vector<SimClient>> clients;
    std::map<ENetPeer*, SimClient*> byPeer;
    uint32_t tick = 0;

    Rig(int workers, int sessions) {
        dir = std::filesystem::temp_directory_path() / ("vayle-server-bench-" + std::to_string(::getpid()));
        sessionserver::ServerSettings s = BenchServerSettings(dir);
        s.workers = workers;
        s.limits.maxConnections = static_cast<size_t>(sessions * kClientsPerSession + 16);
        server = std::make_unique<sessionserver::SessionServer>(s, [](const std::string&) {});
        std::string error;
        server->Start(error);
        EnsureEnet();
        clients.resize(static_cast<size_t>(sessions));
        // One session's clients after another, each group in before the next
        // comes (a burst of a thousand handshakes at once overflows loopback).
        for (int si = 0; si < sessions; ++si) {
            ENetAddress to{};
            enet_address_set_host(&to, "127.0.0.1");
            to.port = server->UdpPort(si % workers);
            ENetHost* h = enet_host_create(nullptr, kClientsPerSession, 2, 0, 0);
            UseEnetChecksum(h);
            hosts.push_back(h);
            clients[si].resize(kClientsPerSession);
            for (auto& c : clients[si]) {
                c.peer = enet_host_connect(h, &to, 2, kProtocolVersion);
                c.peer->data = &c;
                byPeer[c.peer] = &c;
            }
            auto until = Clock::now() + std::chrono::seconds(10);
            while (!GroupIn(clients[si]) && Clock::now() < until) {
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
    static bool GroupIn(const std::vector<SimClient>& group) {
        return std::all_of(group.begin(), group.end(), [](const SimClient& c) { return c.stage >= 3; });
    }
    bool AllIn() const { return std::all_of(clients.begin(), clients.end(), GroupIn); }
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
    // From the first tick on, the clients hold their acknowledgements for
    // their ticks (the joins before that drain without ticking).
    void HoldAcks() {
        for (ENetHost* h : hosts) h->intercept = HoldSimAcks;
    }
    void SendTick() {
        ++tick;
        for (size_t si = 0; si < clients.size(); ++si) {
            for (auto& c : clients[si]) {
                QueueHeldAcks(c);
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
                SendPoses(c.peer, Packet({pose}));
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

// What one server tick moved, for the floor benchmark.
struct TickTraffic {
    double datagramsIn = 0, datagramsOut = 0, bytesIn = 0, bytesOut = 0, cpuP50 = 0, cpuP99 = 0;
};
TickTraffic gTick;

// The q-quantile of the samples (sorts them); 1 gives the largest.
double Percentile(std::vector<double>& v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The kernel's count of UDP datagrams dropped for want of receive buffer.
double UdpBufferDrops() {
    std::ifstream snmp("/proc/net/snmp");
    std::string names, values;
    while (std::getline(snmp, names) && std::getline(snmp, values)) {
        if (names.rfind("Udp:", 0) != 0) continue;
        std::istringstream n(names), v(values);
        std::string name, value;
        while (n >> name && v >> value)
            if (name == "RcvbufErrors") return std::stod(value);
    }
    return 0;
}

// The simulated clients' thread, stepped by the benchmark: one phase at a
// time, the server never running while the clients do.
class ClientThread {
public:
    explicit ClientThread(Rig& rig) : rig(rig), thread([this] { Loop(); }) {}
    ~ClientThread() {
        Run(Phase::Stop);
        thread.join();
    }
    void SendTick() { Run(Phase::Send); }
    void Drain() { Run(Phase::Drain); }

private:
    enum class Phase { Idle, Send, Drain, Stop };
    void Run(Phase p) {
        std::unique_lock lock(mutex);
        phase = p;
        changed.notify_all();
        if (p != Phase::Stop) changed.wait(lock, [&] { return phase == Phase::Idle; });
    }
    void Loop() {
        for (;;) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return phase != Phase::Idle; });
            if (phase == Phase::Stop) return;
            if (phase == Phase::Send) rig.SendTick();
            else
                for (size_t si = 0; si < rig.hosts.size(); ++si) rig.Drain(rig.hosts[si], static_cast<int>(si));
            phase = Phase::Idle;
            changed.notify_all();
        }
    }
    Rig& rig;
    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::Idle;
    std::thread thread;
};

// The server's workers, each stepped on a thread of its own: one pass of
// every worker at once, each pass timed on its own thread (wall and CPU).
class WorkerCrew {
public:
    explicit WorkerCrew(sessionserver::SessionServer& server) : server(server) {
        const int n = server.Workers();
        wall.resize(static_cast<size_t>(n));
        cpu.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) threads.emplace_back([this, i] { Loop(i); });
    }
    ~WorkerCrew() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            ++round;
        }
        changed.notify_all();
        for (auto& t : threads) t.join();
    }
    // One pass of every worker; `timed` keeps its figures.
    void Pass(bool timed) {
        std::unique_lock lock(mutex);
        keep = timed;
        busy = static_cast<int>(threads.size());
        ++round;
        changed.notify_all();
        changed.wait(lock, [&] { return busy == 0; });
    }
    std::vector<std::vector<double>> wall, cpu;  // per worker, per pass

private:
    void Loop(int i) {
        uint64_t seen = 0;
        for (;;) {
            bool timed = false;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return round != seen; });
                seen = round;
                if (stopping) return;
                timed = keep;
            }
            const auto start = Clock::now();
            const double cpuStart = ThreadCpuUs();
            server.Worker(i).RunOnce(0);
            const double cpuUs = ThreadCpuUs() - cpuStart;
            const double wallUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            std::lock_guard lock(mutex);
            if (timed) {
                wall[static_cast<size_t>(i)].push_back(wallUs);
                cpu[static_cast<size_t>(i)].push_back(cpuUs);
            }
            if (--busy == 0) changed.notify_all();
        }
    }
    sessionserver::SessionServer& server;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t round = 0;
    int busy = 0;
    bool keep = false;
    bool stopping = false;
};

// One row of the growth table.
struct GrowthRow {
    int workers = 0, sessions = 0;
    double p99 = 0, worstWorkerP99 = 0, growth = 0;
    double cpuP50 = 0, cpuGrowth = 0;  // a worker's own work, without the waits for a core
    double offCpuP99 = 0;               // the waits for a core
};
std::vector<GrowthRow> gGrowth;
constexpr double kP99TargetUs = 5000;
constexpr double kGrowthTarget = 1.2;

bool ReportStuck(benchmark::State& state, Rig& rig) {
    if (rig.AllIn()) return false;
    int stages[4] = {0, 0, 0, 0};
    for (auto& s : rig.clients)
        for (auto& c : s) {
            ++stages[std::clamp(c.stage, 0, 3)];
            if (c.stage == 1) std::fprintf(stderr, "stuck: %s\n", c.seen.c_str());
        }
    size_t players = 0;
    for (int w = 0; w < rig.server->Workers(); ++w)
        for (auto& v : rig.server->Core(w).Sessions()) players += v.players.size();
    std::fprintf(stderr, "clients by stage: %d connecting, %d starting, %d joined, %d in; server: %zu connections, %zu players\n",
                 stages[0], stages[1], stages[2], stages[3], rig.server->Connections(), players);
    state.SkipWithError("not every simulated client got into its session");
    return true;
}

// What one run of ticks measured.
struct TickRun {
    bool ok = false;
    double p99 = 0, worstWorkerP99 = 0, cpuP50 = 0, offCpuP99 = 0;
};

// Runs the benchmark's ticks with `sessions` sessions of 16 spread over
// `workers` workers (session s on worker s mod W) and reports the figures
// every row shares.
TickRun RunTicks(benchmark::State& state, int workers, int sessions) {
    Rig rig(workers, sessions);
    if (ReportStuck(state, rig)) return {};
    rig.HoldAcks();
    ClientThread clients(rig);
    WorkerCrew crew(*rig.server);
    // A few ticks to settle what the joins left in flight.
    for (int i = 0; i < 30; ++i) {
        clients.SendTick();
        crew.Pass(false);
        clients.Drain();
    }
    const double dropsBefore = UdpBufferDrops();
    const auto before = rig.server->UdpTraffic();
    for (auto _ : state) {
        state.PauseTiming();
        clients.SendTick();
        state.ResumeTiming();
        crew.Pass(true);
        state.PauseTiming();
        clients.Drain();
        state.ResumeTiming();
    }
    const double drops = UdpBufferDrops() - dropsBefore;
    const auto after = rig.server->UdpTraffic();
    std::vector<double> wall, cpu, offCpu;
    double worstWorkerP99 = 0;
    for (int w = 0; w < workers; ++w) {
        auto& own = crew.wall[static_cast<size_t>(w)];
        for (size_t i = 0; i < own.size(); ++i) offCpu.push_back(own[i] - crew.cpu[static_cast<size_t>(w)][i]);
        wall.insert(wall.end(), own.begin(), own.end());
        cpu.insert(cpu.end(), crew.cpu[static_cast<size_t>(w)].begin(), crew.cpu[static_cast<size_t>(w)].end());
        worstWorkerP99 = std::max(worstWorkerP99, Percentile(own, 0.99));
    }
    const double ticks = static_cast<double>(std::max<size_t>(1, crew.wall[0].size()));
    // (ENet's counters are 32-bit; a run stays far below their wrap.) The
    // datagrams are the server's, over every worker.
    TickTraffic t;
    t.datagramsIn = static_cast<double>(static_cast<uint32_t>(after.datagramsIn - before.datagramsIn)) / ticks;
    t.datagramsOut = static_cast<double>(static_cast<uint32_t>(after.datagramsOut - before.datagramsOut)) / ticks;
    t.bytesIn = static_cast<double>(static_cast<uint32_t>(after.bytesIn - before.bytesIn)) / ticks;
    t.bytesOut = static_cast<double>(static_cast<uint32_t>(after.bytesOut - before.bytesOut)) / ticks;
    state.counters["workers"] = workers;
    state.counters["sessions"] = sessions;
    state.counters["clients"] = sessions * kClientsPerSession;
    state.counters["datagrams_in"] = t.datagramsIn;
    state.counters["datagrams_out"] = t.datagramsOut;
    state.counters["p50_us"] = Percentile(wall, 0.50);
    TickRun run;
    run.ok = true;
    run.p99 = Percentile(wall, 0.99);
    run.worstWorkerP99 = worstWorkerP99;
    state.counters["p99_us"] = run.p99;
    state.counters["worst_worker_p99_us"] = worstWorkerP99;
    state.counters["max_us"] = Percentile(wall, 1.0);
    state.counters["cpu_p50_us"] = Percentile(cpu, 0.50);
    state.counters["cpu_p99_us"] = Percentile(cpu, 0.99);
    state.counters["cpu_max_us"] = Percentile(cpu, 1.0);
    // A pass never blocks (it polls), so the part of its wall time off the
    // CPU is the time its thread waited for a core.
    run.offCpuP99 = state.counters["off_cpu_p99_us"] = Percentile(offCpu, 0.99);
    t.cpuP50 = run.cpuP50 = state.counters["cpu_p50_us"];
    t.cpuP99 = state.counters["cpu_p99_us"];
    uint64_t refused = 0;
    for (int w = 0; w < workers; ++w) refused += rig.server->Core(w).RefusedWrites();
    state.counters["refused"] = static_cast<double>(refused);
    state.counters["udp_drops"] = drops;
    if (workers == 1 && sessions == kSessionsPerWorker) gTick = t;
    return run;
}

// The growth rows: 64 sessions of 16 on EACH worker, so the load grows
// with the workers (1x, 2x, 4x).
void BM_SessionServerTick(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0));
    const TickRun run = RunTicks(state, workers, kSessionsPerWorker * workers);
    if (!run.ok) return;
    GrowthRow row{workers, kSessionsPerWorker * workers, run.p99, run.worstWorkerP99, 0, run.cpuP50, 0, run.offCpuP99};
    if (workers == 1) gGrowth.clear();
    const double base = gGrowth.empty() ? (workers == 1 ? run.p99 : 0) : gGrowth.front().p99;
    if (base > 0) row.growth = run.p99 / base;
    const double cpuBase = gGrowth.empty() ? run.cpuP50 : gGrowth.front().cpuP50;
    if (cpuBase > 0) row.cpuGrowth = run.cpuP50 / cpuBase;
    if (workers > 1) state.counters["cpu_growth"] = row.cpuGrowth;
    gGrowth.push_back(row);
    ReportTarget(state, "p99_us", run.p99, kP99TargetUs);
    if (workers > 1 && base > 0) {
        state.counters["growth"] = row.growth;
        // The label says whether both figures hold.
        const bool p99Met = run.p99 <= kP99TargetUs;
        ReportTarget(state, "growth", row.growth, kGrowthTarget);
        if (!p99Met) state.SetLabel("MISSES TARGET");
    }
}

// The spread row: the 64 sessions of 16 themselves over the server's
// workers (16 sessions a worker with 4), the tick of each worker against
// the 5 ms target. Its p99 is the worst worker's.
struct SpreadRow {
    int workers = 0;
    double worstWorkerP99 = 0, cpuP50 = 0, offCpuP99 = 0;
};
std::optional<SpreadRow> gSpread;

void BM_SpreadTick(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0));
    const TickRun run = RunTicks(state, workers, kSessionsPerWorker);
    if (!run.ok) return;
    gSpread = SpreadRow{workers, run.worstWorkerP99, run.cpuP50, run.offCpuP99};
    ReportTarget(state, "worst_worker_p99_us", run.worstWorkerP99, kP99TargetUs);
}

// The growth table of the runs above, each figure beside its target.
void PrintGrowthTable() {
    if (gGrowth.empty()) return;
    std::printf("\nSession server growth (64 sessions of 16 a worker, 60 Hz; targets: p99 < %.0f us a worker, "
                "growth <= %.1f)\n",
                kP99TargetUs, kGrowthTarget);
    std::printf("%-5s %8s %9s %8s %10s %7s %16s %8s %7s %11s %10s %15s %8s\n", "load", "workers", "sessions",
                "clients", "p99_us", "target", "worst_worker_p99", "growth", "target", "cpu_p50_us", "cpu_growth",
                "off_cpu_p99_us", "verdict");
    for (const GrowthRow& r : gGrowth) {
        const bool met = r.p99 <= kP99TargetUs && (r.workers == 1 || r.growth <= kGrowthTarget);
        std::printf("%-5s %8d %9d %8d %10.0f %7s %16.0f %8.2f %7s %11.0f %10.2f %15.0f %8s\n",
                    (std::to_string(r.workers) + "x").c_str(), r.workers, r.sessions, r.sessions * kClientsPerSession,
                    r.p99, "<5000", r.worstWorkerP99, r.workers == 1 ? 1.0 : r.growth, r.workers == 1 ? "-" : "<=1.2",
                    r.cpuP50, r.workers == 1 ? 1.0 : r.cpuGrowth, r.offCpuP99, met ? "within" : "MISSES");
    }
    std::printf("(cpu_p50_us: a worker thread's own CPU time a tick; no target, it shows the work a worker does "
                "apart from the time it waits for a core; off_cpu_p99_us: the p99 of a tick's wall time less its CPU "
                "time, the wait for a core, as a pass never blocks)\n");
}

// The spread row: the same 64 sessions of 16, over the server's workers.
void PrintSpreadRow() {
    if (!gSpread) return;
    const SpreadRow& r = *gSpread;
    std::printf("\nSession server spread (64 sessions of 16 in all over %d workers, %d a worker, 60 Hz; target: "
                "p99 < %.0f us on every worker)\n",
                r.workers, kSessionsPerWorker / r.workers, kP99TargetUs);
    std::printf("%8s %9s %8s %16s %7s %11s %15s %8s\n", "workers", "sessions", "clients", "worst_worker_p99",
                "target", "cpu_p50_us", "off_cpu_p99_us", "verdict");
    std::printf("%8d %9d %8d %16.0f %7s %11.0f %15.0f %8s\n", r.workers, kSessionsPerWorker,
                kSessionsPerWorker * kClientsPerSession, r.worstWorkerP99, "<5000", r.cpuP50, r.offCpuP99,
                r.worstWorkerP99 <= kP99TargetUs ? "within" : "MISSES");
}

// The floor under the tick on this machine: the same number of datagrams of
// the same mean sizes as a server tick moved, in and out through plain UDP
// sockets on loopback (no ENet, no sessions), one system call each. Its CPU
// time is what the kernel alone costs the server's thread; `tick_over_floor`
// compares the server tick's CPU p50 with it.
int LoopbackSocket(sockaddr_in& address) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    int buffer = 4 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    return fd;
}

void BM_UdpFloor(benchmark::State& state) {
    if (gTick.datagramsIn <= 0 || gTick.datagramsOut <= 0) {
        state.SkipWithError("runs after server_tick_64x16_per_worker/workers:1");
        return;
    }
    const auto in = static_cast<size_t>(gTick.datagramsIn), out = static_cast<size_t>(gTick.datagramsOut);
    std::vector<uint8_t> small(static_cast<size_t>(gTick.bytesIn / gTick.datagramsIn), 1);
    std::vector<uint8_t> large(static_cast<size_t>(gTick.bytesOut / gTick.datagramsOut), 2);
    std::vector<uint8_t> buffer(4096);
    sockaddr_in serverAddress{};
    int server = LoopbackSocket(serverAddress);
    std::vector<sockaddr_in> clientAddress(kSessionsPerWorker);
    std::vector<int> clients(kSessionsPerWorker);
    for (int i = 0; i < kSessionsPerWorker; ++i) clients[i] = LoopbackSocket(clientAddress[i]);
    std::vector<double> cpu;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < in; ++i)
            ::sendto(clients[i % clients.size()], small.data(), small.size(), 0,
                     reinterpret_cast<sockaddr*>(&serverAddress), sizeof serverAddress);
        state.ResumeTiming();
        double start = ThreadCpuUs();
        while (::recv(server, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {}
        for (size_t i = 0; i < out; ++i)
            ::sendto(server, large.data(), large.size(), 0,
                     reinterpret_cast<sockaddr*>(&clientAddress[i % clientAddress.size()]), sizeof(sockaddr_in));
        cpu.push_back(ThreadCpuUs() - start);
        state.PauseTiming();
        for (int c : clients)
            while (::recv(c, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {}
        state.ResumeTiming();
    }
    for (int fd : clients) ::close(fd);
    ::close(server);
    const double p50 = Percentile(cpu, 0.50);
    state.counters["cpu_p50_us"] = p50;
    state.counters["cpu_p99_us"] = Percentile(cpu, 0.99);
    state.counters["datagrams"] = static_cast<double>(in + out);
    if (p50 > 0) state.counters["tick_over_floor"] = gTick.cpuP50 / p50;
    state.SetLabel("no target: the kernel's floor under the one-worker tick");
}

BENCHMARK(BM_SessionServerTick)
    ->Name("server_tick_64x16_per_worker")
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1200);
BENCHMARK(BM_SpreadTick)
    ->Name("server_tick_64x16_over_workers")
    ->ArgName("workers")
    ->Arg(4)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1200);
BENCHMARK(BM_UdpFloor)->Name("udp_floor_64x16")->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintGrowthTable();
    PrintSpreadRow();
    return 0;
}
