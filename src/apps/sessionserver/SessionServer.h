#pragma once
// The session server: its sessions spread over worker threads, each worker a
// session core (the same rules as the in-process service) behind an ENet host
// of its own, with the TLS front door and the account verifier beside them.
// The front door sends each player to the host that holds the session the
// player is about to start (or, for a new one, the least loaded), and the
// ticket it hands out is good at that host alone. Hosts are this process's
// workers and, when the settings name "peers", the other server processes of
// the same regions (see PeerServers.h).
//   RunOnce   one service pass of every worker in turn, on the caller's
//             thread (tests, benchmarks);
//   Run       every worker on a thread of its own (worker 0 on the caller's),
//             each relaying on receipt and passing at least once a tick,
//             until told to stop; then shuts down cleanly, telling every
//             client that its session is closed.
// Every session created, joined, left and closed gets a log line; tokens and
// authentication values never do.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apps/sessionserver/AccountVerifier.h"
#include "apps/sessionserver/FrontDoorServer.h"
#include "apps/sessionserver/PeerServers.h"
#include "apps/sessionserver/ServerSettings.h"
#include "apps/sessionserver/SessionDirectory.h"
#include "apps/sessionserver/SessionWorker.h"
#include "apps/sessionserver/TicketStore.h"
#include "platform/net/SessionCore.h"

namespace sessionserver {

class SessionServer {
public:
    using Log = std::function<void(const std::string&)>;
    explicit SessionServer(ServerSettings settings, Log log = {});
    ~SessionServer();
    SessionServer(const SessionServer&) = delete;
    SessionServer& operator=(const SessionServer&) = delete;

    bool Start(std::string& error);
    void RunOnce(int waitMs);
    // Until `stop` is set; then Shutdown(SessionClosed).
    void Run(const std::atomic<bool>& stop);
    // Tells every client the reason, lets the hosts deliver it (at most
    // `graceMs`) and closes everything.
    void Shutdown(plat::net::ShutdownReason reason, int graceMs = 1000);
    // Gone without a word, as a killed process (tests).
    void Kill();

    int Workers() const { return static_cast<int>(workers.size()); }
    SessionWorker& Worker(int i) { return *workers[static_cast<size_t>(i)]; }
    uint16_t UdpPort(int worker = 0) const;
    uint16_t FrontDoorPort() const { return frontDoor ? frontDoor->Port() : 0; }
    plat::net::SessionCore& Core(int worker = 0) { return Worker(worker).Core(); }
    TicketStore& Tickets() { return tickets; }
    AccountVerifier& Verifier() { return *verifier; }
    SessionDirectory& Directory() { return *directory; }
    // Null without peers.
    PeerServers* Peers() { return peers.get(); }
    size_t Connections() const { return connections.load(); }
    uint64_t DroppedPackets() const;
    // What the UDP hosts have taken in and sent out (operators, benchmarks).
    using Traffic = SessionWorker::Traffic;
    Traffic UdpTraffic() const;
    bool Running() const { return running; }

private:
    FrontDoorSettings MakeFrontDoorSettings(const std::vector<std::string>& codes);
    // Where a verified player goes (the front door's verifier threads).
    plat::net::FrontDoorReply Admit(const std::string& region, const std::string& session,
                                    const plat::net::PlayerIdentity& identity, bool localOnly);
    plat::net::FrontDoorReply LocalTicket(const std::string& region, int worker,
                                          const plat::net::PlayerIdentity& identity);
    std::optional<std::string> AnswerPeer(std::string_view request);
    void LogLine(const std::string& line);

    ServerSettings settings;
    Log log;
    std::mutex logMutex;
    TicketStore tickets;
    std::unique_ptr<SessionDirectory> directory;
    std::unique_ptr<AddressSlots> slots;
    std::atomic<size_t> connections{0};
    std::vector<std::unique_ptr<SessionWorker>> workers;
    std::unique_ptr<PeerServers> peers;
    std::unique_ptr<AccountVerifier> verifier;
    std::unique_ptr<FrontDoorServer> frontDoor;
    bool running = false;
};

}  // namespace sessionserver
