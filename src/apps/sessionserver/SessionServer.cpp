#include "apps/sessionserver/SessionServer.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "apps/sessionserver/SteadyClock.h"
#include "game/core/SessionIdentity.h"
#include "platform/net/Wire.h"

namespace sessionserver {

using plat::net::ConnId;
using plat::net::Msg;
using plat::net::ShutdownReason;

namespace {

ConnId IdOf(ENetPeer* peer) { return static_cast<ConnId>(reinterpret_cast<uintptr_t>(peer->data)); }

// ENet takes in at most this many datagrams per service call.
constexpr uint32_t kDatagramsPerService = 256;
// The UDP socket's buffers: room for a tick of a full server's traffic.
constexpr int kSocketBufferBytes = 4 * 1024 * 1024;
// ENet's timers (resends, pings, time-outs) run at least this often.
constexpr int64_t kServiceEveryUs = 1000;
// Service calls per RunOnce at most (the rest waits for the next tick).
constexpr int kMaxServiceRounds = 64;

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

SessionServer::SessionServer(ServerSettings s, Log l)
    : settings(std::move(s)), log(std::move(l)), tickets(plat::net::kTicketLifeSeconds) {
    if (!log) log = [](const std::string& line) { std::fprintf(stderr, "sessionserver: %s\n", line.c_str()); };
    startUs = SteadyUs();
}

SessionServer::~SessionServer() {
    if (host) Shutdown(ShutdownReason::SessionClosed, 200);
    // The verifier's threads answer into the front door: stop taking new
    // work, let the verifier finish what it is checking, then free the door.
    if (frontDoor) frontDoor->Stop();
    verifier.reset();
    frontDoor.reset();
}

int64_t SessionServer::NowUs() const {
    return SteadyUs() - startUs;
}

bool SessionServer::Start(std::string& error) {
    if (!plat::net::EnsureEnet()) {
        error = "ENet could not be started";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, settings.udpHost.c_str()) != 0) {
        error = "the UDP address " + settings.udpHost + " is unknown";
        return false;
    }
    address.port = settings.udpPort;
    host = enet_host_create(&address, EnetPeerSlots(settings), 2, 0, 0);
    if (!host) {
        error = "cannot listen on UDP " + settings.udpHost + ":" + std::to_string(settings.udpPort);
        return false;
    }
    plat::net::UseEnetChecksum(host);
    host->maximumPacketSize = plat::net::kEnetMaxPacketBytes;
    // A tick's datagrams from every client wait in the socket until the
    // tick takes them in; ENet's default buffer holds a few hundred and the
    // kernel drops the rest.
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
    int granted = 0;
    if (enet_socket_get_option(host->socket, ENET_SOCKOPT_RCVBUF, &granted) == 0 && granted < kSocketBufferBytes)
        log("the UDP receive buffer is " + std::to_string(granted / 1024) +
            " KiB (net.core.rmem_max caps it); under load datagrams may be dropped");
    ENetAddress bound{};
    enet_socket_get_address(host->socket, &bound);
    udpPort = bound.port;

    std::map<std::string, std::string> addresses;
    std::string own = settings.udpHost == "0.0.0.0" || settings.udpHost == "::" ? "127.0.0.1" : settings.udpHost;
    std::vector<std::string> codes;
    for (auto& [code, a] : settings.regions) {
        addresses[code] = a.empty() ? own + ":" + std::to_string(udpPort) : a;
        codes.push_back(code);
    }

    plat::net::CoreConfig config;
    config.maxConnections = settings.limits.maxConnections;
    config.maxPlayersLimit = settings.limits.maxPlayersLimit;
    config.messagesPerSecond = settings.limits.messagesPerSecond;
    config.rpcsPerSecond = settings.limits.rpcsPerSecond;
    config.droppedPerSecond = settings.limits.droppedPerSecond;
    config.appVersion = settings.appVersion;
    config.auth = game::SessionAuthRequirements();
    config.regions = codes;
    config.ticketVerifier = [this](const std::string& ticket, const std::string& region) {
        return tickets.Redeem(ticket, region);
    };
    config.acceptInlineAuth = settings.allowInlineAuth && IsLoopbackHost(settings.udpHost);
    config.onSessionEvent = [this](const plat::net::SessionEvent& e) {
        std::string line = "session " + e.region + " " + LogText(e.session) + " ";
        if (e.player.IsRealPlayer()) line += "player " + std::to_string(e.player.id) + " ";
        log(line + EventVerb(e.kind));
    };
    config.separatePoses = true;
    core = std::make_unique<plat::net::SessionCore>(std::move(config));

    VerifierSettings vs;
    vs.backendBase = settings.backendBase;
    vs.token = settings.token;
    vs.caFile = settings.backendCaFile;
    vs.timeoutMs = settings.backendTimeoutMs;
    vs.threads = settings.verifierThreads;
    verifier = std::make_unique<AccountVerifier>(std::move(vs));

    FrontDoorSettings fs;
    fs.host = settings.frontDoorHost;
    fs.port = settings.frontDoorPort;
    fs.certificate = settings.certificate;
    fs.key = settings.key;
    fs.appName = settings.appName;
    fs.appVersion = settings.appVersion;
    fs.regionAddresses = addresses;
    fs.maxConnections = settings.limits.maxConnections;
    fs.maxClientsPerAddress = static_cast<size_t>(std::max(1, settings.frontDoorClientsPerAddress));
    fs.idleTimeoutMs = settings.frontDoorRequestTimeoutMs;
    frontDoor = std::make_unique<FrontDoorServer>(fs, *verifier, tickets, [this] { return connections.load(); }, log);
    if (!frontDoor->Start(error)) {
        enet_host_destroy(host);
        host = nullptr;
        frontDoor.reset();
        return false;
    }
    std::string regionList;
    for (auto& c : codes) regionList += " " + c;
    log("listening: front door (TLS) " + settings.frontDoorHost + ":" + std::to_string(frontDoor->Port()) +
        ", sessions (UDP) " + settings.udpHost + ":" + std::to_string(udpPort) + ", regions" + regionList +
        (config.acceptInlineAuth ? ", inline authentication accepted (loopback)" : ""));
    return true;
}

SessionServer::Traffic SessionServer::UdpTraffic() const {
    if (!host) return {};
    return {host->totalReceivedPackets, host->totalSentPackets, host->totalReceivedData, host->totalSentData};
}

void SessionServer::HandleEvent(void* raw) {
    ENetEvent& ev = *static_cast<ENetEvent*>(raw);
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            if (ev.data != plat::net::kProtocolVersion) {
                ev.peer->data = nullptr;
                enet_peer_disconnect(ev.peer, static_cast<uint32_t>(ShutdownReason::IncompatibleConfiguration));
                return;
            }
            int& fromAddress = connectionsPerAddress[ev.peer->address.host];
            if (fromAddress >= settings.maxConnectionsPerAddress) {
                ev.peer->data = nullptr;
                enet_peer_disconnect(ev.peer, static_cast<uint32_t>(ShutdownReason::MaxConcurrentUsers));
                return;
            }
            ++fromAddress;
            ConnId id = nextConn++;
            ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
            enet_peer_timeout(ev.peer, 0, settings.timeoutMinMs, settings.timeoutMaxMs);
            conns[id].peer = ev.peer;
            conns[id].address = ev.peer->address.host;
            core->Connect(id);
            ++connections;
            return;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            ConnId id = IdOf(ev.peer);
            auto it = conns.find(id);
            if (it == conns.end() || it->second.closing) {
                enet_packet_destroy(ev.packet);
                return;
            }
            std::span<const uint8_t> bytes(ev.packet->data, ev.packet->dataLength);
            if (ev.channelID == plat::net::kReliableChannel) {
                std::optional<std::span<const uint8_t>> complete;
                bool ok = it->second.joiner.Add(bytes, complete);
                if (!ok) {
                    ++droppedPackets;
                    it->second.closing = true;
                    enet_peer_disconnect_later(ev.peer, static_cast<uint32_t>(ShutdownReason::Error));
                } else if (complete) {
                    core->Receive(id, *complete);  // may view the packet itself
                }
                enet_packet_destroy(ev.packet);
                return;
            }
            // The pose channel carries poses only.
            bool onlyPoses = true;
            bool whole = plat::net::ForEachMessage(bytes, [&](Msg kind, std::span<const uint8_t>) {
                if (kind != Msg::Pose && kind != Msg::PoseChanges) onlyPoses = false;
            });
            if (whole && onlyPoses) core->Receive(id, bytes);
            else ++droppedPackets;
            enet_packet_destroy(ev.packet);
            return;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            ConnId id = IdOf(ev.peer);
            ev.peer->data = nullptr;
            if (id == 0 || !conns.count(id)) return;
            core->Disconnect(id);
            ReleaseAddressSlot(conns[id].address);
            conns.erase(id);
            --connections;
            return;
        }
        case ENET_EVENT_TYPE_NONE: return;
    }
}

void SessionServer::ReleaseAddressSlot(uint32_t address) {
    auto it = connectionsPerAddress.find(address);
    if (it != connectionsPerAddress.end() && --it->second <= 0) connectionsPerAddress.erase(it);
}

bool SessionServer::SendOutput() {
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

void SessionServer::RunOnce(int waitMs) {
    if (!host) return;
    // A poll that finds nothing to read skips ENet's service (two walks
    // over every peer slot) unless its own timers are due: resends, pings
    // and time-outs run at millisecond steps.
    const int64_t now = NowUs();
    if (waitMs <= 0 && now - lastServiceUs < kServiceEveryUs) {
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
    core->Advance(NowUs());
    // One flush a tick: each peer gets what the tick relayed to it in as few
    // datagrams as fit. A tick with nothing to send skips it (it walks every
    // peer slot too).
    if (SendOutput() || handled) enet_host_flush(host);
}

void SessionServer::Run(const std::atomic<bool>& stop) {
    // Relays on receipt: the loop wakes as soon as a datagram is in and the
    // pass that takes it in sends what it relays. The tick only paces the
    // periodic work (session lists, ENet's resends, pings and time-outs): a
    // quiet socket still gets a pass at every tick.
    const int64_t tickUs = 1'000'000 / std::max(1, settings.tickRate);
    int64_t nextTickUs = NowUs() + tickUs;
    while (!stop.load() && host) {
        const int64_t now = NowUs();
        const int64_t untilTickUs = std::max<int64_t>(0, nextTickUs - now);
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
        enet_socket_wait(host->socket, &condition, static_cast<enet_uint32>((untilTickUs + 999) / 1000));
        RunOnce(0);
        if (NowUs() >= nextTickUs) nextTickUs = std::max(nextTickUs + tickUs, NowUs());
    }
    // A server that stops closes its sessions: every client shows the
    // connection panel.
    Shutdown(ShutdownReason::SessionClosed);
}

void SessionServer::Shutdown(ShutdownReason reason, int graceMs) {
    if (!host) return;
    log(std::string("shutting down (") + plat::net::ToString(reason) + "), " + std::to_string(conns.size()) +
        " connections told");
    if (frontDoor) frontDoor->Stop();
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
    for (auto& [id, c] : conns) {
        core->Disconnect(id);
        enet_peer_reset(c.peer);
    }
    conns.clear();
    connectionsPerAddress.clear();
    connections = 0;
    enet_host_destroy(host);
    host = nullptr;
    log("refused writes " + std::to_string(core->RefusedWrites()) + ", dropped calls " +
        std::to_string(core->DroppedRpcs()) + ", dropped packets " + std::to_string(droppedPackets));
    log("stopped");
}

void SessionServer::Kill() {
    if (frontDoor) frontDoor->Stop();
    if (host) enet_host_destroy(host);
    host = nullptr;
    conns.clear();
    connectionsPerAddress.clear();
    connections = 0;
}

}  // namespace sessionserver
