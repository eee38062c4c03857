#pragma once
// The session server: the session core (the same rules as the in-process
// service) behind an ENet host, with the TLS front door and the account
// verifier beside it. The event loop runs on the caller's thread:
//   RunOnce   one tick: takes in everything the socket holds (waiting at
//             most `waitMs` for the first event), hands every packet to the
//             core in arrival order, then sends what the core answers, one
//             packet per peer and channel, and flushes once;
//   Run       wakes on traffic, runs at most one tick per tick period until
//             told to stop, then shuts down cleanly, telling every client
//             that its session is closed.
// Channel 0 (reliable, ordered) carries everything but poses, channel 1
// (unreliable, sequenced) only poses. Every session created, joined, left
// and closed gets a log line; tokens and authentication values never do.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "apps/sessionserver/AccountVerifier.h"
#include "apps/sessionserver/FrontDoorServer.h"
#include "apps/sessionserver/ServerSettings.h"
#include "apps/sessionserver/TicketStore.h"
#include "platform/net/EnetLink.h"
#include "platform/net/SessionCore.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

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
    // Tells every client the reason, lets the host deliver it (at most
    // `graceMs`) and closes everything.
    void Shutdown(plat::net::ShutdownReason reason, int graceMs = 1000);
    // Gone without a word, as a killed process (tests).
    void Kill();

    uint16_t UdpPort() const { return udpPort; }
    uint16_t FrontDoorPort() const { return frontDoor ? frontDoor->Port() : 0; }
    plat::net::SessionCore& Core() { return *core; }
    TicketStore& Tickets() { return tickets; }
    AccountVerifier& Verifier() { return *verifier; }
    size_t Connections() const { return connections.load(); }
    uint64_t DroppedPackets() const { return droppedPackets; }
    // What the UDP host has taken in and sent out (operators, benchmarks).
    struct Traffic {
        uint64_t datagramsIn = 0, datagramsOut = 0, bytesIn = 0, bytesOut = 0;
    };
    Traffic UdpTraffic() const;
    bool Running() const { return host != nullptr; }

private:
    struct Conn {
        ENetPeer* peer = nullptr;
        plat::net::ChunkJoiner joiner{4 * plat::net::kMaxMessageBytes};
        bool closing = false;  // told to go: what it still sends is dropped
        uint32_t address = 0;  // the peer's IPv4 host, for the slots per address
    };
    void HandleEvent(void* event);
    bool SendOutput();  // true: something was queued
    void ReleaseAddressSlot(uint32_t address);
    int64_t NowUs() const;

    ServerSettings settings;
    Log log;
    TicketStore tickets;
    std::unique_ptr<AccountVerifier> verifier;
    std::unique_ptr<FrontDoorServer> frontDoor;
    std::unique_ptr<plat::net::SessionCore> core;
    ENetHost* host = nullptr;
    uint16_t udpPort = 0;
    plat::net::ConnId nextConn = 1;
    std::unordered_map<plat::net::ConnId, Conn> conns;
    std::unordered_map<uint32_t, int> connectionsPerAddress;
    std::atomic<size_t> connections{0};
    uint64_t droppedPackets = 0;
    int64_t startUs = 0;
    int64_t lastServiceUs = -1'000'000;
};

// The ENet peer slots a server with these settings opens: its connection
// capacity and a few for connections being turned away.
size_t EnetPeerSlots(const ServerSettings& settings);

// A session or player name as one safe log token.
std::string LogText(const std::string& text);

}  // namespace sessionserver
