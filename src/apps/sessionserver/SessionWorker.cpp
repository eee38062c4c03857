#include "apps/sessionserver/SessionWorker.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "apps/sessionserver/SteadyClock.h"
#include "game/core/SessionIdentity.h"
#include "platform/net/Wire.h"

namespace sessionserver {

using plat::net::ConnId;
using plat::net::Msg;
using plat::net::ShutdownReason;

namespace {

ConnId IdOf(ENetPeer* peer) { return peer->data ? static_cast<const SessionWorker::Conn*>(peer->data)->id : 0; }

// ENet takes in at most this many datagrams per service call.
constexpr uint32_t kDatagramsPerService = 256;
// The UDP socket's buffers: room for a tick of a full worker's traffic.
constexpr int kSocketBufferBytes = 4 * 1024 * 1024;
// ENet's timers (resends, pings, time-outs) run at least this often.
constexpr int64_t kServiceEveryUs = 1000;
// Service calls per RunOnce at most (the rest waits for the next tick).
constexpr int kMaxServiceRounds = 64;
// Free peer slots the host keeps open above the highest one in use: room
// for the connections that come in one pass (ENet gives each the lowest
// free slot; one that finds none is sent again by its client).
constexpr size_t kSpareSlots = 32;
// A worker without connections has no periodic work: it waits for a
// datagram, looking at the stop flag this often.
constexpr int64_t kIdleWaitUs = 100'000;

int InterceptAcks(ENetHost* host, ENetEvent*) {
    // A worker's peers all point at their connections, and each names its
    // worker; a datagram of no connection is left to ENet.
    if (host->receivedDataLength < 2) return 0;
    const size_t slot = static_cast<size_t>(host->receivedData[0] << 8 | host->receivedData[1]) &
                        ~size_t{ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK};
    if (slot >= host->peerCount || !host->peers[slot].data) return 0;
    static_cast<SessionWorker::Conn*>(host->peers[slot].data)->worker->HoldAcks(&host->peers[slot]);
    return 0;  // ENet reads the datagram, changed or not
}

const char* EventVerb(plat::net::SessionEvent::Kind kind) {
    switch (kind) {
        case plat::net::SessionEvent::Kind::Created: return "created";
        case plat::net::SessionEvent::Kind::Joined: return "joined";
        case plat::net::SessionEvent::Kind::Left: return "left";
        case plat::net::SessionEvent::Kind::Closed: return "closed";
    }
    return "?";
}

}  // namespace

size_t EnetPeerSlots(const ServerSettings& settings) {
    return std::clamp<size_t>(settings.limits.maxConnections + 16, 1, ENET_PROTOCOL_MAXIMUM_PEER_ID);
}

std::string LogText(const std::string& text) {
    std::string out = "\"";
    size_t shown = 0;
    for (unsigned char ch : text) {
        if (++shown > 96) {
            out += "...";
            break;
        }
        if (ch < 0x20 || ch == 0x7F || ch == '"' || ch == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", ch);
            out += buf;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

bool AddressSlots::Take(uint32_t address) {
    std::lock_guard lock(mutex);
    int& n = held[address];
    if (n >= maxPerAddress) return false;
    ++n;
    return true;
}

void AddressSlots::Release(uint32_t address) {
    std::lock_guard lock(mutex);
    auto it = held.find(address);
    if (it != held.end() && --it->second <= 0) held.erase(it);
}

SessionWorker::SessionWorker(int i, WorkerShared s) : index(i), shared(std::move(s)), startUs(SteadyUs()) {}

SessionWorker::~SessionWorker() { Kill(); }

int64_t SessionWorker::NowUs() const { return SteadyUs() - startUs; }

plat::net::CoreConfig SessionWorker::MakeCoreConfig() {
    const ServerSettings& settings = shared.settings;
    plat::net::CoreConfig config;
    config.maxConnections = settings.limits.maxConnections;
    config.maxPlayersLimit = settings.limits.maxPlayersLimit;
    config.messagesPerSecond = settings.limits.messagesPerSecond;
    config.rpcsPerSecond = settings.limits.rpcsPerSecond;
    config.droppedPerSecond = settings.limits.droppedPerSecond;
    config.appVersion = settings.appVersion;
    config.auth = game::SessionAuthRequirements();
    for (auto& [code, address] : settings.regions) config.regions.push_back(code);
    config.ticketVerifier = [this](const std::string& ticket, const std::string& region) {
        return shared.tickets.Redeem(ticket, region, index);
    };
    config.acceptInlineAuth = settings.allowInlineAuth && IsLoopbackHost(settings.udpHost);
    config.onSessionEvent = [this](const plat::net::SessionEvent& e) { OnSessionEvent(e); };
    // Names and lists are the directory's, so that every worker's lobby
    // shows the sessions of all of them and no name lives twice.
    config.shared.claim = [this](const std::string& region, const std::string& name) {
        return shared.directory.Claim(index, region, name);
    };
    config.shared.list = [this](const std::string& region, const std::string& lobby) {
        return shared.directory.List(region, lobby);
    };
    config.separatePoses = true;
    return config;
}

void SessionWorker::OnSessionEvent(const plat::net::SessionEvent& e) {
    std::string line = "session " + e.region + " " + LogText(e.session) + " ";
    if (e.player.IsRealPlayer()) line += "player " + std::to_string(e.player.id) + " ";
    shared.log(line + EventVerb(e.kind));
    if (e.kind == plat::net::SessionEvent::Kind::Closed) {
        shared.directory.Release(index, e.region, e.session);
        return;
    }
    shared.directory.Update(index, HostedSession{e.region, e.session, e.lobby, e.playerCount, e.maxPlayers,
                                                 e.sceneBuildIndex, e.listed});
}

bool SessionWorker::Start(std::string& error) {
    const ServerSettings& settings = shared.settings;
    if (!plat::net::EnsureEnet()) {
        error = "ENet could not be started";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, settings.udpHost.c_str()) != 0) {
        error = "the UDP address " + settings.udpHost + " is unknown";
        return false;
    }
    address.port = settings.udpPort == 0 ? 0 : static_cast<uint16_t>(settings.udpPort + index);
    host = enet_host_create(&address, EnetPeerSlots(settings), 2, 0, 0);
    if (!host) {
        error = "cannot listen on UDP " + settings.udpHost + ":" + std::to_string(address.port);
        return false;
    }
    plat::net::UseEnetChecksum(host);
    host->maximumPacketSize = plat::net::kEnetMaxPacketBytes;
    // A tick's datagrams from every client wait in the socket until the
    // pass takes them in; ENet's default buffer holds a few hundred and the
    // kernel drops the rest.
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
    int granted = 0;
    if (index == 0 && enet_socket_get_option(host->socket, ENET_SOCKOPT_RCVBUF, &granted) == 0 &&
        granted < kSocketBufferBytes)
        shared.log("the UDP receive buffer is " + std::to_string(granted / 1024) +
                   " KiB (net.core.rmem_max caps it); under load datagrams may be dropped");
    ENetAddress bound{};
    enet_socket_get_address(host->socket, &bound);
    udpPort = bound.port;
    host->intercept = InterceptAcks;
    allocatedSlots = host->peerCount;
    FitPeerSlots();
    core = std::make_unique<plat::net::SessionCore>(MakeCoreConfig());
    return true;
}

void SessionWorker::FitPeerSlots() {
    // ENet walks every slot up to the host's peer count on each service and
    // each flush, whether a peer holds it or not, so an idle capacity of a
    // thousand slots would cost every pass. The count ENet walks follows the
    // slots in use instead; the slots above it are free, and the full count
    // comes back before the host goes.
    size_t used = host->peerCount;
    while (used > 0 && host->peers[used - 1].state == ENET_PEER_STATE_DISCONNECTED) --used;
    host->peerCount = std::min(allocatedSlots, used + kSpareSlots);
}

void SessionWorker::DestroyHost() {
    host->peerCount = allocatedSlots;
    enet_host_destroy(host);
    host = nullptr;
}

SessionWorker::Traffic SessionWorker::UdpTraffic() const {
    if (!host) return {};
    return {host->totalReceivedPackets, host->totalSentPackets, host->totalReceivedData, host->totalSentData};
}

void SessionWorker::OnConnect(ENetPeer* peer, uint32_t data) {
    const ServerSettings& settings = shared.settings;
    if (data != plat::net::kProtocolVersion) {
        peer->data = nullptr;
        enet_peer_disconnect(peer, static_cast<uint32_t>(ShutdownReason::IncompatibleConfiguration));
        return;
    }
    if (!shared.slots.Take(peer->address.host)) {
        peer->data = nullptr;
        enet_peer_disconnect(peer, static_cast<uint32_t>(ShutdownReason::MaxConcurrentUsers));
        return;
    }
    ConnId id = nextConn++;
    Conn& conn = conns[id];
    conn.worker = this;
    conn.id = id;
    conn.peer = peer;
    conn.address = peer->address.host;
    peer->data = &conn;
    enet_peer_timeout(peer, 0, settings.timeoutMinMs, settings.timeoutMaxMs);
    core->Connect(id);
    ++shared.connections;
    shared.directory.SetConnections(index, conns.size());
}

void SessionWorker::OnReceive(ENetPeer* peer, uint8_t channel, void* raw) {
    ENetPacket* packet = static_cast<ENetPacket*>(raw);
    ConnId id = IdOf(peer);
    auto it = conns.find(id);
    if (it == conns.end() || it->second.closing) {
        enet_packet_destroy(packet);
        return;
    }
    std::span<const uint8_t> bytes(packet->data, packet->dataLength);
    if (channel == plat::net::kReliableChannel) {
        std::optional<std::span<const uint8_t>> complete;
        bool ok = it->second.joiner.Add(bytes, complete);
        if (!ok) {
            ++droppedPackets;
            it->second.closing = true;
            enet_peer_disconnect_later(peer, static_cast<uint32_t>(ShutdownReason::Error));
        } else if (complete) {
            core->Receive(id, *complete);  // may view the packet itself
        }
        enet_packet_destroy(packet);
        return;
    }
    // The pose channel carries poses only.
    bool onlyPoses = true;
    bool whole = plat::net::ForEachMessage(bytes, [&](Msg kind, std::span<const uint8_t>) {
        if (kind != Msg::Pose && kind != Msg::PoseChanges) onlyPoses = false;
    });
    if (whole && onlyPoses) core->Receive(id, bytes);
    else ++droppedPackets;
    enet_packet_destroy(packet);
}

void SessionWorker::OnDisconnect(ENetPeer* peer) {
    ConnId id = IdOf(peer);
    peer->data = nullptr;
    if (id == 0 || !conns.count(id)) return;
    core->Disconnect(id);
    Forget(id);
}

void SessionWorker::Forget(ConnId id) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    shared.slots.Release(it->second.address);
    conns.erase(it);
    --shared.connections;
    shared.directory.SetConnections(index, conns.size());
}

void SessionWorker::HandleEvent(void* raw) {
    ENetEvent& ev = *static_cast<ENetEvent*>(raw);
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: return OnConnect(ev.peer, ev.data);
        case ENET_EVENT_TYPE_RECEIVE: return OnReceive(ev.peer, ev.channelID, ev.packet);
        case ENET_EVENT_TYPE_DISCONNECT: return OnDisconnect(ev.peer);
        case ENET_EVENT_TYPE_NONE: return;
    }
}

bool SessionWorker::HoldAcks(ENetPeer* peer) {
    // Only a datagram ENet takes in whole from a connection it holds, every
    // command of which it handles without fail: an acknowledgement held for
    // a command ENet then dropped would lose that command for good.
    const Conn* conn = static_cast<const Conn*>(peer->data);
    if (!conn || conn->closing || peer->state != ENET_PEER_STATE_CONNECTED) return false;
    held.clear();
    if (!plat::net::HoldPeerAcks(host, peer, held)) return false;
    for (const plat::net::HeldAck& ack : held) heldAcks.emplace_back(conn->id, ack);
    return true;
}

void SessionWorker::QueueHeldAcks() {
    for (const auto& [id, ack] : heldAcks) {
        auto it = conns.find(id);
        if (it == conns.end()) continue;
        ENetPeer* peer = it->second.peer;
        if (peer->state == ENET_PEER_STATE_CONNECTED || peer->state == ENET_PEER_STATE_DISCONNECT_LATER)
            plat::net::QueueAck(peer, ack);
    }
    heldAcks.clear();
}

bool SessionWorker::SendOutput() {
    bool sent = false;
    core->DrainOutput([&](ConnId to, std::span<const uint8_t> messages, std::span<const uint8_t> poses) {
        auto it = conns.find(to);
        if (it == conns.end()) return;
        sent = true;
        plat::net::SendReliable(it->second.peer, messages);
        if (!poses.empty()) plat::net::SendPoses(it->second.peer, poses);
    });
    for (auto [id, reason] : core->TakeClosed()) {
        auto it = conns.find(id);
        if (it == conns.end()) continue;
        it->second.closing = true;
        enet_peer_disconnect_later(it->second.peer, static_cast<uint32_t>(reason));
        sent = true;
    }
    return sent;
}

void SessionWorker::RunOnce(int waitMs) { Pass(waitMs, false); }

void SessionWorker::Pass(int waitMs, bool readable) {
    if (!host) return;
    // Another worker's session came, changed or went: this worker's lobbies
    // get the new list at their next interval.
    if (const uint64_t lists = shared.directory.Version(); lists != listsSeen) {
        listsSeen = lists;
        core->RefreshLists();
    }
    // A poll that finds nothing to read skips ENet's service (two walks
    // over every peer slot) unless its own timers are due: resends, pings
    // and time-outs run at millisecond steps.
    const int64_t now = NowUs();
    if (!readable && waitMs <= 0 && now - lastServiceUs < kServiceEveryUs) {
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(host->socket, &condition, 0) == 0 && !(condition & ENET_SOCKET_WAIT_RECEIVE)) {
            core->Advance(now);
            if (SendOutput()) enet_host_flush(host);
            return;
        }
    }
    lastServiceUs = now;
    // Every service call walks every peer slot, so call it only as often as
    // the socket needs: again only when the last call took in a full batch
    // or stopped early on a connection event. The events each call queued
    // are dispatched without servicing again.
    ENetEvent ev;
    bool handled = false;
    for (int round = 0; round < kMaxServiceRounds && host; ++round) {
        const uint32_t before = host->totalReceivedPackets;
        int rc = enet_host_service(host, &ev, round == 0 ? static_cast<enet_uint32>(std::max(0, waitMs)) : 0);
        if (rc < 0) break;
        const bool early = rc > 0 && ev.type != ENET_EVENT_TYPE_RECEIVE;
        while (rc > 0) {
            handled = true;
            HandleEvent(&ev);
            rc = host ? enet_host_check_events(host, &ev) : 0;
        }
        if (!host || (host->totalReceivedPackets - before < kDatagramsPerService && !early)) break;
    }
    if (!host) return;
    FitPeerSlots();
    core->Advance(NowUs());
    // One flush a pass: each peer gets what the pass relayed to it, with the
    // acknowledgements it is owed, in as few datagrams as fit. A pass with
    // nothing to send skips it (it walks every peer slot too).
    const bool acks = !heldAcks.empty();
    QueueHeldAcks();
    if (SendOutput() || handled || acks) enet_host_flush(host);
}

void SessionWorker::Loop(const std::atomic<bool>& stop) {
    // Relays on receipt: the loop wakes as soon as a datagram is in and the
    // pass that takes it in sends what it relays. The tick only paces the
    // periodic work (session lists, ENet's resends, pings and time-outs): a
    // quiet socket with connections still gets a pass at every tick.
    const int64_t tickUs = 1'000'000 / std::max(1, shared.settings.tickRate);
    int64_t nextTickUs = NowUs() + tickUs;
    while (!stop.load() && host) {
        const int64_t now = NowUs();
        const int64_t untilTickUs = conns.empty() ? kIdleWaitUs : std::max<int64_t>(0, nextTickUs - now);
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
        const bool readable =
            enet_socket_wait(host->socket, &condition, static_cast<enet_uint32>((untilTickUs + 999) / 1000)) == 0 &&
            (condition & ENET_SOCKET_WAIT_RECEIVE);
        Pass(0, readable);
        if (NowUs() >= nextTickUs) nextTickUs = std::max(nextTickUs + tickUs, NowUs());
    }
}

size_t SessionWorker::Shutdown(ShutdownReason reason, int graceMs) {
    if (!host) return 0;
    const size_t told = conns.size();
    std::vector<uint8_t> kick;
    plat::net::AppendMessage(kick, std::vector<uint8_t>{static_cast<uint8_t>(Msg::Kick), static_cast<uint8_t>(reason)});
    for (auto& [id, c] : conns) {
        c.closing = true;
        plat::net::SendReliable(c.peer, kick);
        enet_peer_disconnect_later(c.peer, static_cast<uint32_t>(reason));
    }
    enet_host_flush(host);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    ENetEvent ev;
    while (!conns.empty() && std::chrono::steady_clock::now() < until) {
        if (enet_host_service(host, &ev, 10) > 0) HandleEvent(&ev);
    }
    std::vector<ConnId> left;
    for (auto& [id, c] : conns) left.push_back(id);
    for (ConnId id : left) {
        core->Disconnect(id);
        conns[id].peer->data = nullptr;
        enet_peer_reset(conns[id].peer);
        Forget(id);
    }
    DestroyHost();
    return told;
}

void SessionWorker::Kill() {
    if (host) DestroyHost();
    std::vector<ConnId> left;
    for (auto& [id, c] : conns) left.push_back(id);
    for (ConnId id : left) Forget(id);
}

}  // namespace sessionserver
