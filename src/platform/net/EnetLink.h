#pragma once
// A runner's link to a session server over UDP (ENet): a client host with one
// peer and two channels, serviced on the main thread at the runner's frame
// hooks (receive and end of frame), no thread of its own.
//   channel 0, reliable and ordered: every message but poses, in chunks of
//              at most 255 KiB (a snapshot may be larger than one packet);
//   channel 1, unreliable and sequenced: the pose messages, latest wins.
// Before the UDP connection the link asks the TLS front door for a one-use
// ticket (the authentication values go only there); a loopback server may
// take the values inline in the Hello instead (transport tests).
// A lost connection reaches the runner as the service's own Refused or Kick
// with the reason the server gave, or CloudTimeout.
// The acknowledgements of the reliable packets taken in at the start of a
// frame are held until its end and travel in the datagram the frame sends,
// not in one of their own (HoldAcks, through the host's intercept hook).
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/net/FrontDoor.h"
#include "platform/net/Link.h"
#include "platform/net/Wire.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace plat::net {

inline constexpr uint8_t kReliableChannel = 0;
inline constexpr uint8_t kPoseChannel = 1;
inline constexpr size_t kEnetMaxPacketBytes = 256 * 1024;
inline constexpr size_t kEnetChunkBytes = 255 * 1024;

// Time-outs of an established connection: long enough for a synchronous
// scene load, and a server gone without a word ends the session within the
// maximum (the link gives up on a connection silent that long).
inline constexpr uint32_t kEnetTimeoutMinMs = 10'000;
inline constexpr uint32_t kEnetTimeoutMaxMs = 30'000;

// Starts ENet once for the process; false when it cannot.
bool EnsureEnet();

// The datagram checksum: ENet's own CRC-32 (the same values, so either end
// may use either), eight bytes a step instead of one.
uint32_t EnetChecksum(std::span<const std::span<const uint8_t>> pieces);
// Makes a host check and stamp its datagrams with EnetChecksum.
void UseEnetChecksum(ENetHost* host);

// One reliable stream cut into packets and joined again: each packet is a
// flag byte (1: more follows) and a piece of the stream's packet.
class ChunkJoiner {
public:
    explicit ChunkJoiner(size_t maxBytes) : maxBytes(maxBytes) {}
    // false: malformed or over the limit. Once a packet is whole, `complete`
    // views it: the chunk's own bytes when it came in one piece (no copy),
    // else the joined pieces, good until the next Add.
    bool Add(std::span<const uint8_t> chunk, std::optional<std::span<const uint8_t>>& complete);
    // The same, handing over the whole packet.
    bool Add(std::span<const uint8_t> chunk, std::optional<std::vector<uint8_t>>& complete);

private:
    size_t maxBytes;
    std::vector<uint8_t> pending;
    bool joined = false;  // pending holds the packet last handed out
};
// Queues one reliable packet on the reliable channel as its chunks, written
// straight into the packets ENet sends.
void SendReliable(ENetPeer* peer, std::span<const uint8_t> packet);
// Queues a packet of poses on the pose channel.
void SendPoses(ENetPeer* peer, std::span<const uint8_t> poses);
// Splits a packet of messages into the reliable part and the poses
// (appended to both).
void SplitPoses(const std::vector<uint8_t>& packet, std::vector<uint8_t>& reliable, std::vector<uint8_t>& poses);

// An acknowledgement a link owes and sends with its frame's datagram.
struct HeldAck {
    uint8_t channel = 0;
    uint16_t sequence = 0;  // host order
    uint16_t sentTime = 0;  // the sender's, host order
    bool operator==(const HeldAck&) const = default;
};
// The connection a datagram must come on for its acknowledgements to wait,
// and the room the connection has for waiting data.
struct AckHoldRules {
    uint16_t peerId = 0;
    uint8_t sessionId = 0;
    uint32_t connectId = 0;
    size_t channels = 0;
    size_t maxPacketBytes = 0;
    size_t roomBytes = 0;
};
// For an ENet datagram of this connection with its checksum right and only
// commands that ENet takes in without fail (reliable, unreliable and
// unsequenced sends with room for their data, acknowledgements and pings),
// at least one a reliable send asking for an acknowledgement: appends the acknowledgement each reliable
// send asks for to `held`, clears the requests and stamps the checksum
// anew. Any other datagram is left as it is (false): ENet acknowledges what
// it takes in of it itself.
bool HoldReliableAcks(std::span<uint8_t> datagram, const AckHoldRules& rules, std::vector<HeldAck>& held);
// HoldReliableAcks on the datagram `host` has just read, when it came from
// `peer`'s address, with the rules of `peer`'s connection.
bool HoldPeerAcks(ENetHost* host, ENetPeer* peer, std::vector<HeldAck>& held);
// Queues the acknowledgement ENet would have sent for the held request.
void QueueAck(ENetPeer* peer, const HeldAck& ack);

struct EnetLinkOptions {
    FrontDoorClientOptions frontDoor;  // where to get the ticket
    std::string appName;               // sent to the front door
    // Inline: connect straight to this UDP address and send the values in
    // the Hello (only a loopback server accepts that).
    bool inlineAuth = false;
    std::string udpHost = "127.0.0.1";
    uint16_t udpPort = 0;
    // The maximum also bounds how long the link waits without hearing a
    // datagram; both ends ping twice a second, so keep it well above that.
    uint32_t timeoutMinMs = kEnetTimeoutMinMs;
    uint32_t timeoutMaxMs = kEnetTimeoutMaxMs;
    // Tests: this share of the pose packets is lost, in both directions.
    int dropUnreliablePercent = 0;
    uint64_t seed = 1;
};

class EnetLink final : public ILink {
public:
    explicit EnetLink(EnetLinkOptions options);
    ~EnetLink() override;
    EnetLink(const EnetLink&) = delete;
    EnetLink& operator=(const EnetLink&) = delete;

    void Connect(const ConnectRequest& request) override;
    void Send(std::vector<uint8_t> packet) override;
    bool Poll(std::vector<uint8_t>& packet) override;
    void Close() override;
    double RttSeconds() const override;
    bool ConnectionRefused() const override { return refusedAddress; }
    uint64_t BytesSent() const override { return bytesSent; }
    void BeginFrame(uint64_t frame, int64_t nowUs) override;
    void EndFrame() override;

    // Services the host without waiting for a frame (benchmarks, tests).
    void Service(int waitMs = 0);
    bool IsConnected() const { return state == State::Connected; }
    // The time-outs the ENet peer runs with, while there is one.
    struct PeerTimeouts {
        uint32_t minMs = 0, maxMs = 0;
        bool operator==(const PeerTimeouts&) const = default;
    };
    std::optional<PeerTimeouts> ConnectionTimeouts() const;
    uint64_t DroppedPoses() const { return droppedPoses; }
    // What the link's host has put on the wire: datagrams and their bytes,
    // ENet's headers and checksums included (IP and UDP headers are not).
    struct WireCount {
        uint64_t datagrams = 0, bytes = 0;
    };
    WireCount SentOnWire() const;

    // Takes the acknowledgement requests out of the datagram the host has
    // just read (see HoldReliableAcks); false leaves it to ENet as it came.
    bool HoldAcks();

private:
    enum class State { Idle, FrontDoor, Connecting, Connected, Closed };
    void QueueHeldAcks();
    void StartUdp(const std::string& host, uint16_t port);
    void ReceiveEvents(int waitMs);
    void Fail(ShutdownReason reason);
    void Deliver(std::vector<uint8_t> packet);
    void SendNow(const std::vector<uint8_t>& packet);
    bool Drop();

    EnetLinkOptions options;
    State state = State::Idle;
    ConnectRequest request;
    std::string ticket;
    std::unique_ptr<FrontDoorClient> frontDoor;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    std::vector<std::vector<uint8_t>> waiting;  // sent before the connection was up
    std::deque<std::vector<uint8_t>> inbox;
    ChunkJoiner joiner{kMaxFrameBytes};
    std::vector<uint8_t> reliableOut, posesOut;  // SendNow's split, kept for their capacity
    std::vector<HeldAck> heldAcks;
    bool holdingAcks = false;  // BeginFrame's service is reading the socket
    bool answered = false;   // HelloAck or Refused seen
    bool finished = false;   // Refused or Kick seen: nothing more to tell
    bool refusedAddress = false;
    uint64_t bytesSent = 0;
    uint64_t droppedPoses = 0;
    uint32_t datagramsHeard = 0;         // the host's count when last looked at
    std::optional<uint32_t> heardAtMs;   // ENet's clock when that count last grew
    uint64_t rng;
};

}  // namespace plat::net
