#pragma once
// One worker of the session server: its own ENet host (its own UDP port), its
// own session core and connections, run by one thread at a time. What the
// workers share is owned elsewhere and guarded there: the tickets, the
// session directory (names and lists across workers) and the connection
// slots per address. A worker never touches another worker's state.
//   RunOnce   one service pass: takes in everything the socket holds
//             (waiting at most `waitMs` for the first event), hands every
//             packet to the core in arrival order, then sends what the core
//             answers, one packet per peer and channel, and flushes once;
//             the acknowledgements of the reliable packets a pass takes in
//             wait for that flush (HoldAcks), so that each client gets the
//             pass's answer in one datagram, not the acknowledgement in one
//             of its own first;
//   Loop      runs a pass as soon as a datagram is in, so a message reaches
//             the other clients in the pass that took it in, and at least
//             one pass a tick for the periodic work while it has
//             connections, until told to stop.
// Channel 0 (reliable, ordered) carries everything but poses, channel 1
// (unreliable, sequenced) only poses.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "apps/sessionserver/ServerSettings.h"
#include "apps/sessionserver/SessionDirectory.h"
#include "apps/sessionserver/TicketStore.h"
#include "platform/net/EnetLink.h"
#include "platform/net/SessionCore.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace sessionserver {

// The UDP connections each address holds, over every worker.
class AddressSlots {
public:
    explicit AddressSlots(int maxPerAddress) : maxPerAddress(maxPerAddress) {}
    bool Take(uint32_t address);
    void Release(uint32_t address);

private:
    const int maxPerAddress;
    std::mutex mutex;
    std::unordered_map<uint32_t, int> held;
};

// What the workers of one server share; each part guards itself.
struct WorkerShared {
    const ServerSettings& settings;
    std::function<void(const std::string&)> log;  // safe from any thread
    TicketStore& tickets;
    SessionDirectory& directory;
    AddressSlots& slots;
    std::atomic<size_t>& connections;  // over every worker
};

class SessionWorker {
public:
    SessionWorker(int index, WorkerShared shared);
    ~SessionWorker();
    SessionWorker(const SessionWorker&) = delete;
    SessionWorker& operator=(const SessionWorker&) = delete;

    // Listens on the settings' UDP port plus the worker's number (any free
    // port when the settings give 0).
    bool Start(std::string& error);
    void RunOnce(int waitMs);
    void Loop(const std::atomic<bool>& stop);
    // Tells every client the reason, lets the host deliver it (at most
    // `graceMs`) and closes everything; the connections it told.
    size_t Shutdown(plat::net::ShutdownReason reason, int graceMs);
    void Kill();

    int Index() const { return index; }
    uint16_t UdpPort() const { return udpPort; }
    plat::net::SessionCore& Core() { return *core; }
    size_t Connections() const { return conns.size(); }
    uint64_t DroppedPackets() const { return droppedPackets; }
    struct Traffic {
        uint64_t datagramsIn = 0, datagramsOut = 0, bytesIn = 0, bytesOut = 0;
    };
    Traffic UdpTraffic() const;
    bool Running() const { return host != nullptr; }

    // Takes the acknowledgement requests out of the datagram the host has
    // just read for `peer` when it comes whole from that connection (see
    // plat::net::HoldReliableAcks); they go out with the pass's flush.
    bool HoldAcks(ENetPeer* peer);

    // The ENet peer's data points at its connection (stable: the map's
    // nodes stay where they are).
    struct Conn {
        SessionWorker* worker = nullptr;
        plat::net::ConnId id = 0;
        ENetPeer* peer = nullptr;
        plat::net::ChunkJoiner joiner{4 * plat::net::kMaxMessageBytes};
        bool closing = false;  // told to go: what it still sends is dropped
        uint32_t address = 0;  // the peer's IPv4 host, for the slots per address
    };

private:
    plat::net::CoreConfig MakeCoreConfig();
    void OnSessionEvent(const plat::net::SessionEvent& e);
    void HandleEvent(void* event);
    void OnConnect(ENetPeer* peer, uint32_t data);
    void OnReceive(ENetPeer* peer, uint8_t channel, void* packet);
    void OnDisconnect(ENetPeer* peer);
    // One pass; `readable`: the socket is known to hold a datagram.
    void Pass(int waitMs, bool readable);
    bool SendOutput();  // true: something was queued
    void QueueHeldAcks();
    void FitPeerSlots();
    void DestroyHost();
    void Forget(plat::net::ConnId id);
    int64_t NowUs() const;

    const int index;
    WorkerShared shared;
    std::unique_ptr<plat::net::SessionCore> core;
    ENetHost* host = nullptr;
    uint16_t udpPort = 0;
    size_t allocatedSlots = 0;  // the host's peer slots; ENet walks fewer (FitPeerSlots)
    plat::net::ConnId nextConn = 1;
    std::unordered_map<plat::net::ConnId, Conn> conns;
    uint64_t droppedPackets = 0;
    // The acknowledgements the pass owes, sent with its flush.
    std::vector<std::pair<plat::net::ConnId, plat::net::HeldAck>> heldAcks;
    std::vector<plat::net::HeldAck> held;  // one datagram's
    uint64_t listsSeen = 0;
    int64_t startUs = 0;
    int64_t lastServiceUs = -1'000'000;
};

// The ENet peer slots a worker with these settings opens: its connection
// capacity and a few for connections being turned away.
size_t EnetPeerSlots(const ServerSettings& settings);

// A session or player name as one safe log token.
std::string LogText(const std::string& text);

}  // namespace sessionserver
