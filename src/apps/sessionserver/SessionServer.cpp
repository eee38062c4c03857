#include "apps/sessionserver/SessionServer.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdio>

#include "platform/net/Wire.h"

namespace sessionserver {

using plat::net::ConnId;
using plat::net::Msg;
using plat::net::ShutdownReason;

namespace {

ConnId IdOf(ENetPeer* peer) { return static_cast<ConnId>(reinterpret_cast<uintptr_t>(peer->data)); }

void SendReliable(ENetPeer* peer, const std::vector<uint8_t>& packet) {
    for (auto& chunk : plat::net::CutIntoChunks(packet)) {
        ENetPacket* p = enet_packet_create(chunk.data(), chunk.size(), ENET_PACKET_FLAG_RELIABLE);
        if (p && enet_peer_send(peer, plat::net::kReliableChannel, p) != 0) enet_packet_destroy(p);
    }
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
    startUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
}

SessionServer::~SessionServer() {
    if (host) Shutdown(ShutdownReason::DisconnectedByServerLogic, 200);
}

int64_t SessionServer::NowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() -
           startUs;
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
    size_t peers = std::clamp<size_t>(settings.limits.maxConnections + 16, 1, ENET_PROTOCOL_MAXIMUM_PEER_ID);
    host = enet_host_create(&address, peers, 2, 0, 0);
    if (!host) {
        error = "cannot listen on UDP " + settings.udpHost + ":" + std::to_string(settings.udpPort);
        return false;
    }
    host->checksum = enet_crc32;
    host->maximumPacketSize = plat::net::kEnetMaxPacketBytes;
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
    config.regions = codes;
    config.ticketVerifier = [this](const std::string& ticket, const std::string& region) {
        return tickets.Redeem(ticket, region);
    };
    config.acceptInlineAuth = settings.allowInlineAuth && IsLoopbackHost(settings.udpHost);
    config.verifier = plat::net::AcceptAllAccounts;
    config.onSessionEvent = [this](const plat::net::SessionEvent& e) {
        std::string line = "session " + e.region + " " + LogText(e.session) + " ";
        if (e.player.IsRealPlayer()) line += "player " + std::to_string(e.player.id) + " ";
        log(line + EventVerb(e.kind));
    };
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

void SessionServer::HandleEvent(void* raw) {
    ENetEvent& ev = *static_cast<ENetEvent*>(raw);
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            if (ev.data != plat::net::kProtocolVersion) {
                ev.peer->data = nullptr;
                enet_peer_disconnect(ev.peer, static_cast<uint32_t>(ShutdownReason::IncompatibleConfiguration));
                return;
            }
            ConnId id = nextConn++;
            ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
            enet_peer_timeout(ev.peer, 0, settings.timeoutMinMs, settings.timeoutMaxMs);
            conns[id].peer = ev.peer;
            core->Connect(id);
            ++connections;
            return;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            ConnId id = IdOf(ev.peer);
            auto it = conns.find(id);
            if (it == conns.end() || closing.count(id)) {
                enet_packet_destroy(ev.packet);
                return;
            }
            std::span<const uint8_t> bytes(ev.packet->data, ev.packet->dataLength);
            if (ev.channelID == plat::net::kReliableChannel) {
                std::optional<std::vector<uint8_t>> complete;
                bool ok = it->second.joiner.Add(bytes.data(), bytes.size(), complete);
                enet_packet_destroy(ev.packet);
                if (!ok) {
                    ++droppedPackets;
                    closing[id] = ShutdownReason::Error;
                    enet_peer_disconnect_later(ev.peer, static_cast<uint32_t>(ShutdownReason::Error));
                    return;
                }
                if (complete) core->Receive(id, *complete);
                return;
            }
            // The pose channel carries poses only.
            bool onlyPoses = true;
            bool whole = plat::net::ForEachMessage(bytes, [&](Msg kind, std::span<const uint8_t>) {
                if (kind != Msg::Pose) onlyPoses = false;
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
            conns.erase(id);
            closing.erase(id);
            --connections;
            return;
        }
        case ENET_EVENT_TYPE_NONE: return;
    }
}

void SessionServer::SendOutput() {
    for (auto& [to, packet] : core->TakeOutput()) {
        auto it = conns.find(to);
        if (it == conns.end()) continue;
        reliable.clear();
        poses.clear();
        plat::net::ForEachMessage(packet, [&](Msg kind, std::span<const uint8_t> body) {
            if ((kind == Msg::Refused || kind == Msg::Kick) && !body.empty() &&
                body[0] <= static_cast<uint8_t>(ShutdownReason::AlreadyRunning))
                closing[to] = static_cast<ShutdownReason>(body[0]);
            std::span<const uint8_t> whole(body.data() - 1, body.size() + 1);
            plat::net::AppendMessage(kind == Msg::Pose ? poses : reliable, whole);
        });
        if (!reliable.empty()) SendReliable(it->second.peer, reliable);
        if (!poses.empty()) {
            ENetPacket* p = enet_packet_create(poses.data(), poses.size(), 0);
            if (p && enet_peer_send(it->second.peer, plat::net::kPoseChannel, p) != 0) enet_packet_destroy(p);
        }
    }
    for (ConnId id : core->TakeClosed()) {
        auto it = conns.find(id);
        if (it == conns.end()) continue;
        auto reason = closing.count(id) ? closing[id] : ShutdownReason::DisconnectedByServerLogic;
        closing[id] = reason;
        enet_peer_disconnect_later(it->second.peer, static_cast<uint32_t>(reason));
    }
}

void SessionServer::RunOnce(int waitMs) {
    if (!host) return;
    // One service takes in what the socket holds; the events it queued are
    // then dispatched without walking every peer again.
    ENetEvent ev;
    int rc = enet_host_service(host, &ev, static_cast<enet_uint32>(std::max(0, waitMs)));
    for (int rounds = 0; rc > 0 && rounds < 64; ++rounds) {
        do HandleEvent(&ev);
        while (enet_host_check_events(host, &ev) > 0);
        rc = enet_host_service(host, &ev, 0);
    }
    core->Advance(NowUs());
    SendOutput();
    enet_host_flush(host);
}

void SessionServer::Run(const std::atomic<bool>& stop) {
    const int waitMs = std::max(1, 1000 / std::max(1, settings.tickRate));
    while (!stop.load() && host) RunOnce(waitMs);
    Shutdown(ShutdownReason::DisconnectedByServerLogic);
}

void SessionServer::Shutdown(ShutdownReason reason, int graceMs) {
    if (!host) return;
    log(std::string("shutting down (") + plat::net::ToString(reason) + "), " + std::to_string(conns.size()) +
        " connections told");
    if (frontDoor) frontDoor->Stop();
    std::vector<uint8_t> kick;
    plat::net::AppendMessage(kick, std::vector<uint8_t>{static_cast<uint8_t>(Msg::Kick), static_cast<uint8_t>(reason)});
    for (auto& [id, c] : conns) {
        closing[id] = reason;
        SendReliable(c.peer, kick);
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
    core->TakeOutput();
    conns.clear();
    closing.clear();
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
    closing.clear();
    connections = 0;
}

}  // namespace sessionserver
