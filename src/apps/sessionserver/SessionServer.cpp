#include "apps/sessionserver/SessionServer.h"

#include <cstdio>
#include <thread>

#include "platform/net/FrontDoor.h"

namespace sessionserver {

using plat::net::FrontDoorReply;
using plat::net::Refusal;
using plat::net::ShutdownReason;

SessionServer::SessionServer(ServerSettings s, Log l)
    : settings(std::move(s)), log(std::move(l)), tickets(plat::net::kTicketLifeSeconds) {
    if (!log) log = [](const std::string& line) { std::fprintf(stderr, "sessionserver: %s\n", line.c_str()); };
}

SessionServer::~SessionServer() {
    if (running) Shutdown(ShutdownReason::SessionClosed, 200);
    // The verifier's threads answer into the front door and may be asking a
    // peer: stop taking new work, cancel those questions, let the verifier
    // finish what it is checking, then free the door.
    if (frontDoor) frontDoor->Stop();
    if (peers) peers->Stop();
    verifier.reset();
    frontDoor.reset();
    peers.reset();
    workers.clear();
}

void SessionServer::LogLine(const std::string& line) {
    std::lock_guard lock(logMutex);
    log(line);
}

uint16_t SessionServer::UdpPort(int worker) const {
    return worker >= 0 && worker < Workers() ? workers[static_cast<size_t>(worker)]->UdpPort() : 0;
}

uint64_t SessionServer::DroppedPackets() const {
    uint64_t n = 0;
    for (auto& w : workers) n += w->DroppedPackets();
    return n;
}

SessionServer::Traffic SessionServer::UdpTraffic() const {
    Traffic sum;
    for (auto& w : workers) {
        Traffic t = w->UdpTraffic();
        sum.datagramsIn += t.datagramsIn;
        sum.datagramsOut += t.datagramsOut;
        sum.bytesIn += t.bytesIn;
        sum.bytesOut += t.bytesOut;
    }
    return sum;
}

FrontDoorReply SessionServer::LocalTicket(const std::string& region, int worker,
                                          const plat::net::PlayerIdentity& identity) {
    if (connections.load() >= settings.limits.maxConnections) return Refusal(ShutdownReason::MaxConcurrentUsers);
    auto address = settings.regions.find(region);
    if (address == settings.regions.end()) return Refusal(ShutdownReason::InvalidRegion);
    FrontDoorReply reply;
    reply.ticket = tickets.Issue(identity, region, worker);
    if (reply.ticket.empty()) return Refusal(ShutdownReason::Error);
    reply.ok = true;
    reply.reason = ShutdownReason::Ok;
    reply.ttl = plat::net::kTicketLifeSeconds;
    // A region's address names worker 0's port; worker i listens i above it.
    if (address->second.empty()) {
        const bool any = settings.udpHost == "0.0.0.0" || settings.udpHost == "::";
        reply.udpHost = any ? "127.0.0.1" : settings.udpHost;
        reply.udpPort = UdpPort(worker);
    } else {
        plat::net::SplitHostPort(address->second, reply.udpHost, reply.udpPort);
        reply.udpPort = static_cast<uint16_t>(reply.udpPort + worker);
    }
    return reply;
}

FrontDoorReply SessionServer::Admit(const std::string& region, const std::string& session,
                                    const plat::net::PlayerIdentity& identity, bool localOnly) {
    auto pending = [this](int host) { return directory->IsLocal(host) ? tickets.Outstanding(host) : size_t{0}; };
    // A lobby stays here: this process's lists hold every process's sessions,
    // a peer's may not.
    int host = directory->Place(region, session, pending, localOnly || session.empty());
    if (!directory->IsLocal(host) && peers) {
        FrontDoorReply reply = peers->Issue(host, IssueRequest{region, session, identity});
        if (reply.ok) return reply;
        // Turned down or silent: the session starts here instead.
        LogLine(std::string("peer server ") + std::to_string(host - Workers()) + " did not take a player (" +
                plat::net::ToString(reply.reason) + ")");
        host = directory->Place(region, "", pending, true);
        directory->Expect(region, session, host);
    }
    return LocalTicket(region, host, identity);
}

std::optional<std::string> SessionServer::AnswerPeer(std::string_view text) {
    auto request = DecodePeerRequest(text, settings.token);
    if (!request) return std::nullopt;
    if (!request->tokenOk) {
        LogLine("front door: refused a peer request (CustomAuthenticationFailed)");
        return plat::net::EncodeReply(Refusal(ShutdownReason::CustomAuthenticationFailed));
    }
    if (request->kind == "status") return EncodeStatus(directory->LocalSessions(), connections.load(), Workers());
    const IssueRequest& issue = request->issue;
    return plat::net::EncodeReply(Admit(issue.region, issue.session, issue.identity, true));
}

FrontDoorSettings SessionServer::MakeFrontDoorSettings(const std::vector<std::string>& codes) {
    FrontDoorSettings fs;
    fs.host = settings.frontDoorHost;
    fs.port = settings.frontDoorPort;
    fs.certificate = settings.certificate;
    fs.key = settings.key;
    fs.appName = settings.appName;
    fs.appVersion = settings.appVersion;
    for (const std::string& code : codes) fs.regionAddresses[code] = settings.regions[code];
    // With peers a full process still places players on them; the ticket
    // step refuses when the host it chose is full.
    fs.maxConnections = settings.peers.empty() ? settings.limits.maxConnections : SIZE_MAX;
    fs.maxClientsPerAddress = static_cast<size_t>(std::max(1, settings.frontDoorClientsPerAddress));
    fs.idleTimeoutMs = settings.frontDoorRequestTimeoutMs;
    fs.admit = [this](const std::string& region, const std::string& session, const plat::net::PlayerIdentity& who) {
        return Admit(region, session, who, false);
    };
    fs.serviceRequest = [this](std::string_view text) { return AnswerPeer(text); };
    return fs;
}

bool SessionServer::Start(std::string& error) {
    const int count = std::clamp(settings.workers, 1, 64);
    std::vector<PeerAddress> peerAddresses;
    for (const std::string& p : settings.peers) {
        PeerAddress a;
        if (!plat::net::SplitHostPort(p, a.host, a.port)) {
            error = "the peer server " + p + " needs host:port";
            return false;
        }
        peerAddresses.push_back(std::move(a));
    }
    directory = std::make_unique<SessionDirectory>(count, static_cast<int>(peerAddresses.size()),
                                                   int64_t{plat::net::kTicketLifeSeconds} * 1000);
    slots = std::make_unique<AddressSlots>(settings.maxConnectionsPerAddress);
    WorkerShared shared{settings, [this](const std::string& line) { LogLine(line); }, tickets, *directory, *slots,
                        connections};
    for (int i = 0; i < count; ++i) {
        workers.push_back(std::make_unique<SessionWorker>(i, shared));
        if (!workers.back()->Start(error)) {
            workers.clear();
            return false;
        }
    }
    std::vector<std::string> codes;
    for (auto& [code, a] : settings.regions) codes.push_back(code);

    VerifierSettings vs;
    vs.backendBase = settings.backendBase;
    vs.token = settings.token;
    vs.caFile = settings.backendCaFile;
    vs.timeoutMs = settings.backendTimeoutMs;
    vs.threads = settings.verifierThreads;
    verifier = std::make_unique<AccountVerifier>(std::move(vs));

    if (!peerAddresses.empty()) {
        plat::net::FrontDoorClientOptions tls;
        tls.caFile = settings.peerCaFile.empty() ? settings.certificate : settings.peerCaFile;
        tls.timeoutMs = settings.peerTimeoutMs;
        peers = std::make_unique<PeerServers>(std::move(peerAddresses), tls, settings.token, *directory,
                                              settings.peerStatusMs);
    }
    frontDoor = std::make_unique<FrontDoorServer>(
        MakeFrontDoorSettings(codes), *verifier, tickets, [this] { return connections.load(); },
        [this](const std::string& line) { LogLine(line); });
    if (!frontDoor->Start(error)) {
        frontDoor.reset();
        peers.reset();
        workers.clear();
        return false;
    }
    if (peers) peers->Start();
    running = true;
    std::string regionList, ports;
    for (auto& c : codes) regionList += " " + c;
    for (auto& w : workers) ports += (ports.empty() ? "" : ",") + std::to_string(w->UdpPort());
    LogLine("listening: front door (TLS) " + settings.frontDoorHost + ":" + std::to_string(frontDoor->Port()) +
            ", sessions (UDP) " + settings.udpHost + ":" + ports + " (" + std::to_string(count) + " workers)" +
            ", regions" + regionList + (settings.peers.empty() ? "" : ", " + std::to_string(settings.peers.size()) + " peer servers") +
            (settings.allowInlineAuth && IsLoopbackHost(settings.udpHost) ? ", inline authentication accepted (loopback)"
                                                                           : ""));
    return true;
}

void SessionServer::RunOnce(int waitMs) {
    for (size_t i = 0; i < workers.size(); ++i) workers[i]->RunOnce(i == 0 ? waitMs : 0);
}

void SessionServer::Run(const std::atomic<bool>& stop) {
    std::vector<std::thread> threads;
    for (size_t i = 1; i < workers.size(); ++i) threads.emplace_back([this, i, &stop] { workers[i]->Loop(stop); });
    if (!workers.empty()) workers[0]->Loop(stop);
    for (auto& t : threads) t.join();
    // A server that stops closes its sessions: every client shows the
    // connection panel.
    Shutdown(ShutdownReason::SessionClosed);
}

void SessionServer::Shutdown(ShutdownReason reason, int graceMs) {
    if (!running) return;
    running = false;
    LogLine(std::string("shutting down (") + plat::net::ToString(reason) + "), " +
            std::to_string(connections.load()) + " connections told");
    if (frontDoor) frontDoor->Stop();
    if (peers) peers->Stop();
    // Each worker tells its own clients, all at once.
    std::vector<std::thread> threads;
    for (auto& w : workers) threads.emplace_back([&w, reason, graceMs] { w->Shutdown(reason, graceMs); });
    for (auto& t : threads) t.join();
    uint64_t refused = 0, dropped = 0;
    for (auto& w : workers) {
        refused += w->Core().RefusedWrites();
        dropped += w->Core().DroppedRpcs();
    }
    LogLine("refused writes " + std::to_string(refused) + ", dropped calls " + std::to_string(dropped) +
            ", dropped packets " + std::to_string(DroppedPackets()));
    LogLine("stopped");
}

void SessionServer::Kill() {
    if (frontDoor) frontDoor->Stop();
    if (peers) peers->Stop();
    for (auto& w : workers) w->Kill();
    running = false;
}

}  // namespace sessionserver
