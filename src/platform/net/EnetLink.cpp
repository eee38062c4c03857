/*
 * Carries a peer's packets over an ENet connection with one reliable channel and one for poses,
 * which may be lost. Connect first gets a ticket from the front door, or skips that with inline
 * authentication, and then opens UDP; Service drives both stages, and Send queues packets until
 * the connection stands. Received packets, and a final Refused or Kick message made here on
 * failure, wait in the inbox for Poll. Acknowledgements of reliable packets that BeginFrame takes
 * in are held until EndFrame, so that they can share the frame's datagrams.
 */
#include "platform/net/EnetLink.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/net/Wire.h"

namespace plat::net {

// The outcome of the one attempt is kept, so a failed start is not retried and later calls return
// false at once. The clean-up at exit is registered only when the start succeeded.
bool EnsureEnet() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = enet_initialize() == 0;
        if (ready) std::atexit(enet_deinitialize);
    });
    return ready;
}

namespace {

// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes.
struct CrcTables {
    uint32_t t[8][256];
    constexpr CrcTables() : t{} {
        // Table 0 holds the CRC of each byte, made bit by bit: 0u - (c & 1u) is all ones when the
        // low bit is set and zero otherwise, so the polynomial is applied without a branch.
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[0][i] = c;
        }
        // Each further table moves the previous table's entry on by one zero byte, looking that
        // step up in table 0, which must be complete by now.
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};
constexpr CrcTables kCrc;

// Eight bytes go through the tables at a time and the rest singly: 11 bytes take one round and
// three single steps. The first byte of a round has seven bytes after it and so uses table 7, the
// eighth uses table 0. The shifts assemble the words the same way on any machine, whatever its
// byte order or the data's alignment. The value goes in and out before the final inversion, so
// that pieces can be chained.
uint32_t CrcUpdate(uint32_t crc, const uint8_t* data, size_t size) {
    while (size >= 8) {
        uint32_t lo = crc ^ (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                             uint32_t(data[3]) << 24);
        uint32_t hi = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24;
        crc = kCrc.t[7][lo & 0xFF] ^ kCrc.t[6][(lo >> 8) & 0xFF] ^ kCrc.t[5][(lo >> 16) & 0xFF] ^ kCrc.t[4][lo >> 24] ^
              kCrc.t[3][hi & 0xFF] ^ kCrc.t[2][(hi >> 8) & 0xFF] ^ kCrc.t[1][(hi >> 16) & 0xFF] ^ kCrc.t[0][hi >> 24];
        data += 8;
        size -= 8;
    }
    while (size-- > 0) crc = (crc >> 8) ^ kCrc.t[0][(crc ^ *data++) & 0xFF];
    return crc;
}

// ENet puts the checksum on the wire in network order.
uint32_t Finish(uint32_t crc) { return ENET_HOST_TO_NET_32(~crc); }

// Runs one CRC through all the buffers, so a datagram has the same sum whole or in pieces.
enet_uint32 ChecksumCallback(const ENetBuffer* buffers, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
        crc = CrcUpdate(crc, static_cast<const uint8_t*>(buffers[i].data), buffers[i].dataLength);
    return Finish(crc);
}

// ENet's datagram: the peer id with the header flags and session, the
// sending time when the datagram needs acknowledging, the checksum, then
// commands, each a fixed part (its size by command) and data.
constexpr size_t kAckHeaderBytes = sizeof(ENetProtocolHeader) + sizeof(enet_uint32);

uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The commands whose handling cannot fail on a connected peer with room
// for the data, so that an acknowledgement held for them is one ENet
// would have sent: reliable, unreliable and unsequenced sends (their
// data length at `lengthAt`), acknowledgements and pings.
struct CommandShape {
    // lengthAt counts from the start of the command; 0 means that it carries no data, which is
    // unambiguous because the command byte itself sits at 0.
    size_t size = 0, lengthAt = 0;
};
std::optional<CommandShape> ShapeOf(uint8_t command) {
    switch (command & ENET_PROTOCOL_COMMAND_MASK) {
        case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE: return CommandShape{sizeof(ENetProtocolAcknowledge), 0};
        case ENET_PROTOCOL_COMMAND_PING: return CommandShape{sizeof(ENetProtocolPing), 0};
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: return CommandShape{sizeof(ENetProtocolSendReliable), 4};
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: return CommandShape{sizeof(ENetProtocolSendUnreliable), 6};
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: return CommandShape{sizeof(ENetProtocolSendUnsequenced), 6};
        default: return std::nullopt;
    }
}

// Whether the datagram's checksum holds (ENet's rule: the checksum over the
// datagram with the connection's id in the checksum's place).
bool ChecksumHolds(uint8_t* datagram, size_t size, size_t checksumAt, uint32_t connectId) {
    uint32_t desired;
    std::memcpy(&desired, datagram + checksumAt, 4);
    // The sender computed the sum with the connection id in this field, so the id goes in for the
    // calculation and the received value goes back afterwards. A datagram that is then left alone
    // reaches ENet unchanged.
    std::memcpy(datagram + checksumAt, &connectId, 4);
    const std::span<const uint8_t> whole(datagram, size);
    const uint32_t actual = EnetChecksum(std::span<const std::span<const uint8_t>>(&whole, 1));
    std::memcpy(datagram + checksumAt, &desired, 4);
    return actual == desired;
}

// Clearing acknowledge flags changes bytes the checksum covers; without a new sum ENet would
// discard the datagram.
void Restamp(uint8_t* datagram, size_t size, size_t checksumAt, uint32_t connectId) {
    std::memcpy(datagram + checksumAt, &connectId, 4);
    const std::span<const uint8_t> whole(datagram, size);
    const uint32_t sum = EnetChecksum(std::span<const std::span<const uint8_t>>(&whole, 1));
    std::memcpy(datagram + checksumAt, &sum, 4);
}

// ENet calls this for a received datagram before it reads it. The link is found through the data
// pointer that StartUdp sets on the host's only peer.
int InterceptAcks(ENetHost* host, ENetEvent*) {
    if (host->peerCount < 1 || !host->peers[0].data) return 0;
    static_cast<EnetLink*>(host->peers[0].data)->HoldAcks();
    return 0;  // ENet reads the datagram, changed or not
}

}  // namespace

uint32_t EnetChecksum(std::span<const std::span<const uint8_t>> pieces) {
    uint32_t crc = 0xFFFFFFFFu;
    for (auto piece : pieces) crc = CrcUpdate(crc, piece.data(), piece.size());
    return Finish(crc);
}

void UseEnetChecksum(ENetHost* host) {
    if (host) host->checksum = ChecksumCallback;
}

// A chunk's first byte is 1 when more follow and 0 on the last. The result is a view: into the
// chunk itself for a packet of one chunk, into pending for a joined one. It holds only while the
// chunk lives or until the next Add, which is why pending is cleared at the start of the next call
// and not at the end of this one. False means a malformed chunk or a packet over maxBytes.
bool ChunkJoiner::Add(std::span<const uint8_t> chunk, std::optional<std::span<const uint8_t>>& complete) {
    complete.reset();
    if (joined) {
        pending.clear();
        joined = false;
    }
    if (chunk.empty() || chunk[0] > 1) return false;
    const auto piece = chunk.subspan(1);
    if (pending.size() + piece.size() > maxBytes) return false;
    const bool last = chunk[0] == 0;
    if (last && pending.empty()) {
        complete = piece;
        return true;
    }
    pending.insert(pending.end(), piece.begin(), piece.end());
    if (last) {
        complete = pending;
        joined = true;
    }
    return true;
}

bool ChunkJoiner::Add(std::span<const uint8_t> chunk, std::optional<std::vector<uint8_t>>& complete) {
    complete.reset();
    std::optional<std::span<const uint8_t>> view;
    if (!Add(chunk, view)) return false;
    // The caller gets bytes of its own: a joined packet is moved out of pending, while a single
    // chunk must be copied because its bytes belong to the caller's buffer.
    if (view) complete = joined ? std::exchange(pending, {}) : std::vector<uint8_t>(view->begin(), view->end());
    return true;
}

// A packet of kEnetChunkBytes + 5 bytes becomes a full chunk headed 1 and a chunk of 5 bytes
// headed 0, which ChunkJoiner puts together again. An empty packet sends nothing.
void SendReliable(ENetPeer* peer, std::span<const uint8_t> packet) {
    for (size_t at = 0; at < packet.size();) {
        size_t n = std::min(kEnetChunkBytes, packet.size() - at);
        ENetPacket* p = enet_packet_create(nullptr, n + 1, ENET_PACKET_FLAG_RELIABLE);
        if (!p) return;
        p->data[0] = at + n < packet.size() ? 1 : 0;
        std::memcpy(p->data + 1, packet.data() + at, n);
        // ENet takes over the packet only when the send succeeds; otherwise it must be destroyed
        // here.
        if (enet_peer_send(peer, kReliableChannel, p) != 0) enet_packet_destroy(p);
        at += n;
    }
}

void SendPoses(ENetPeer* peer, std::span<const uint8_t> poses) {
    ENetPacket* p = enet_packet_create(poses.data(), poses.size(), 0);
    if (p && enet_peer_send(peer, kPoseChannel, p) != 0) enet_packet_destroy(p);
}

void SplitPoses(const std::vector<uint8_t>& packet, std::vector<uint8_t>& reliable, std::vector<uint8_t>& poses) {
    ForEachMessage(packet, [&](Msg kind, std::span<const uint8_t> body) {
        // The kind byte sits just before the body, so stepping back one byte gives the whole
        // message to copy.
        std::span<const uint8_t> whole(body.data() - 1, body.size() + 1);
        AppendMessage(kind == Msg::Pose || kind == Msg::PoseChanges ? poses : reliable, whole);
    });
}

// Works in two passes, so that the datagram changes only once every command in it has passed. The
// first pass walks and checks; the second records each reliable command and clears its acknowledge
// flag, so that ENet takes the data without answering. True means that something was held and the
// checksum renewed, false that the datagram is as it came.
bool HoldReliableAcks(std::span<uint8_t> datagram, const AckHoldRules& rules, std::vector<HeldAck>& held) {
    uint8_t* d = datagram.data();
    const size_t size = datagram.size();
    if (size < kAckHeaderBytes || size >= rules.roomBytes) return false;
    const uint16_t word = Load16(d);
    // The first word packs flags, session and peer id. The sending time must be present because an
    // acknowledgement echoes it, and a compressed datagram is turned down because its commands
    // cannot be walked as they stand.
    if ((word & ENET_PROTOCOL_HEADER_FLAG_MASK) != ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ||
        (word & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK)) != rules.peerId ||
        ((word & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT) != rules.sessionId)
        return false;
    const size_t checksumAt = sizeof(ENetProtocolHeader);
    if (!ChecksumHolds(d, size, checksumAt, rules.connectId)) return false;
    size_t reliable = 0;
    for (size_t at = kAckHeaderBytes; at < size;) {
        auto shape = ShapeOf(d[at]);
        // The fixed part must fit before its length field is read below.
        if (!shape || at + shape->size > size) return false;
        if (shape->lengthAt && d[at + 1] >= rules.channels) return false;
        const size_t length = shape->lengthAt ? Load16(d + at + shape->lengthAt) : 0;
        if (length > rules.maxPacketBytes || at + shape->size + length > size) return false;
        if ((d[at] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_SEND_RELIABLE &&
            (d[at] & ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE))
            ++reliable;
        // With the 8 header bytes, a reliable send of 10 data bytes starts at 8, takes 6 + 10
        // bytes and puts the next command at 24.
        at += shape->size + length;
    }
    if (reliable == 0) return false;
    const uint16_t sentTime = Load16(d + 2);
    for (size_t at = kAckHeaderBytes; at < size;) {
        const auto shape = *ShapeOf(d[at]);
        const size_t length = shape.lengthAt ? Load16(d + at + shape.lengthAt) : 0;
        if ((d[at] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_SEND_RELIABLE &&
            (d[at] & ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE)) {
            held.push_back({d[at + 1], Load16(d + at + 2), sentTime});
            d[at] &= static_cast<uint8_t>(~ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
        }
        at += shape.size + length;
    }
    Restamp(d, size, checksumAt, rules.connectId);
    return true;
}

bool EnetLink::HoldAcks() {
    // Only a datagram ENet takes in whole from this connection, every
    // command of which it handles without fail: an acknowledgement held for
    // a command ENet then dropped would lose that command for good.
    if (!holdingAcks || !peer || peer->state != ENET_PEER_STATE_CONNECTED) return false;
    return HoldPeerAcks(host, peer, heldAcks);
}

bool HoldPeerAcks(ENetHost* host, ENetPeer* peer, std::vector<HeldAck>& held) {
    // ENet has not yet matched the datagram to a peer at this point, so the sender's address is
    // compared first.
    if (host->receivedAddress.host != peer->address.host || host->receivedAddress.port != peer->address.port)
        return false;
    AckHoldRules rules;
    rules.peerId = peer->incomingPeerID;
    rules.sessionId = peer->incomingSessionID;
    rules.connectId = peer->connectID;
    rules.channels = peer->channelCount;
    rules.maxPacketBytes = host->maximumPacketSize;
    // Compared before subtracting because the counts are unsigned. With no room left the result is
    // 0, and HoldReliableAcks then turns down any size.
    rules.roomBytes = host->maximumWaitingData > peer->totalWaitingData ? host->maximumWaitingData - peer->totalWaitingData : 0;
    return HoldReliableAcks({host->receivedData, host->receivedDataLength}, rules, held);
}

// ENet's queue takes the command being acknowledged, so the fields it needs are rebuilt from the
// held record. The numbers are in host byte order, as Load16 made them.
void QueueAck(ENetPeer* peer, const HeldAck& ack) {
    ENetProtocol command{};
    command.header.command =
        static_cast<uint8_t>(int{ENET_PROTOCOL_COMMAND_SEND_RELIABLE} | int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE});
    command.header.channelID = ack.channel;
    command.header.reliableSequenceNumber = ack.sequence;
    enet_peer_queue_acknowledgement(peer, &command, ack.sentTime);
}

// Without a standing connection there is nobody to answer, so the held entries are just dropped.
void EnetLink::QueueHeldAcks() {
    if (peer && peer->state == ENET_PEER_STATE_CONNECTED)
        for (const HeldAck& a : heldAcks) QueueAck(peer, a);
    heldAcks.clear();
}

EnetLink::EnetLink(EnetLinkOptions o) : options(std::move(o)), rng(options.seed | 1) {}

// The peer's memory belongs to the host, so Close lets go of the peer before the host is
// destroyed.
EnetLink::~EnetLink() {
    Close();
    if (host) enet_host_destroy(host);
}

// Only an idle link connects, and closing or failing leads to Closed, not back to Idle, so a link
// serves one connection.
void EnetLink::Connect(const ConnectRequest& r) {
    if (state != State::Idle) return;
    request = r;
    if (!EnsureEnet()) return Fail(ShutdownReason::Error);
    if (options.inlineAuth) return StartUdp(options.udpHost, options.udpPort);
    FrontDoorRequest fr;
    fr.protocol = kProtocolVersion;
    fr.appName = options.appName;
    fr.appVersion = r.appVersion;
    fr.region = r.region;
    fr.auth = r.auth;
    fr.session = r.session;
    state = State::FrontDoor;
    frontDoor = std::make_unique<FrontDoorClient>(options.frontDoor, std::move(fr));
}

void EnetLink::StartUdp(const std::string& hostName, uint16_t port) {
    // One peer, two channels and no bandwidth limits. When a later step fails the host stays until
    // the destructor frees it.
    host = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!host) return Fail(ShutdownReason::Error);
    UseEnetChecksum(host);
    host->maximumPacketSize = kEnetMaxPacketBytes;
    ENetAddress address{};
    if (enet_address_set_host(&address, hostName.c_str()) != 0) return Fail(ShutdownReason::Error);
    address.port = port;
    peer = enet_host_connect(host, &address, 2, kProtocolVersion);
    if (!peer) return Fail(ShutdownReason::Error);
    // Set before the intercept is installed, which casts this pointer back to the link.
    peer->data = this;
    host->intercept = InterceptAcks;
    enet_peer_timeout(peer, 0, options.timeoutMinMs, options.timeoutMaxMs);
    state = State::Connecting;
}

// Ends the link and tells the reader why just once: as Refused before the server has answered, as
// Kick afterwards. If the server sent such a message itself, or Close has run, finished is already
// set and nothing is added. The inbox is kept, so packets that came earlier can still be polled
// ahead of the reason.
void EnetLink::Fail(ShutdownReason reason) {
    if (state == State::Closed && finished) return;
    if (!finished) {
        std::vector<uint8_t> msg{static_cast<uint8_t>(answered ? Msg::Kick : Msg::Refused),
                                 static_cast<uint8_t>(reason)};
        std::vector<uint8_t> packet;
        AppendMessage(packet, msg);
        inbox.push_back(std::move(packet));
        finished = true;
    }
    if (peer) {
        enet_peer_disconnect_now(peer, static_cast<uint32_t>(ShutdownReason::Error));
        peer = nullptr;
    }
    frontDoor.reset();
    state = State::Closed;
}

// Notes whether the server has answered or ended the session itself, which decides what Fail adds
// later.
void EnetLink::Deliver(std::vector<uint8_t> packet) {
    ForEachMessage(packet, [&](Msg kind, std::span<const uint8_t>) {
        if (kind == Msg::HelloAck) answered = true;
        if (kind == Msg::Refused || kind == Msg::Kick) answered = finished = true;
    });
    inbox.push_back(std::move(packet));
}

// Simulates loss for poses in both directions from one random sequence, which advances only when a
// percentage is set. With 25, the remainders 0 to 24 out of 100 are dropped.
bool EnetLink::Drop() {
    if (options.dropUnreliablePercent <= 0) return false;
    rng = rng * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((rng >> 33) % 100) < options.dropUnreliablePercent;
}

void EnetLink::SendNow(const std::vector<uint8_t>& packet) {
    reliableOut.clear();
    posesOut.clear();
    SplitPoses(packet, reliableOut, posesOut);
    SendReliable(peer, reliableOut);
    if (posesOut.empty()) return;
    if (Drop()) ++droppedPoses;
    else SendPoses(peer, posesOut);
}

// Until the connection stands, packets wait in order but count in bytesSent at once; on an idle or
// closed link they are dropped uncounted.
void EnetLink::Send(std::vector<uint8_t> packet) {
    if (state == State::Closed || state == State::Idle || packet.empty()) return;
    bytesSent += packet.size();
    if (state != State::Connected) {
        waiting.push_back(std::move(packet));
        return;
    }
    SendNow(packet);
}

bool EnetLink::Poll(std::vector<uint8_t>& packet) {
    if (inbox.empty()) return false;
    packet = std::move(inbox.front());
    inbox.pop_front();
    return true;
}

void EnetLink::Service(int waitMs) {
    if (state == State::FrontDoor && frontDoor) {
        auto reply = frontDoor->Result();
        // Until the reply is there, no host exists to service. A refusal keeps its address in
        // refusedAddress; a ticket leads on to StartUdp within the same call.
        if (!reply) return;
        frontDoor.reset();
        if (!reply->ok) {
            refusedAddress = reply->refused;
            return Fail(reply->reason);
        }
        ticket = reply->ticket;
        StartUdp(reply->udpHost, reply->udpPort);
    }
    if (!host || !peer) return;
    ReceiveEvents(waitMs);
    // ENet looks at its time-outs only when a resend falls due, and its
    // resends back off, so a dead server can outlast the maximum by as much
    // again. Whatever the resends do, a connection that has heard nothing for
    // the whole maximum is gone.
    // Every datagram counts, the pings and acknowledgements too.
    if (!peer || state != State::Connected) return;
    // A changed datagram count restarts the clock. With a maximum of 5000 ms and the last datagram
    // noticed at 12000, the first service at 17000 or later fails the link.
    if (host->totalReceivedPackets != datagramsHeard || !heardAtMs) {
        datagramsHeard = host->totalReceivedPackets;
        heardAtMs = host->serviceTime;
    } else if (ENET_TIME_DIFFERENCE(host->serviceTime, *heardAtMs) >= options.timeoutMaxMs) {
        Fail(ShutdownReason::CloudTimeout);
    }
}

void EnetLink::ReceiveEvents(int waitMs) {
    // One service takes in what the socket holds; the events it queued are
    // dispatched without servicing (and polling the socket) again. Only a
    // connection event stops the intake early, so only then service again.
    ENetEvent ev;
    int rc = enet_host_service(host, &ev, static_cast<enet_uint32>(std::max(0, waitMs)));
    bool again = rc > 0 && ev.type != ENET_EVENT_TYPE_RECEIVE;
    while (peer && rc > 0) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                // The hello goes out ahead of the packets that waited, which follow in the order
                // they were given. After the front door, the ticket replaces the request's own
                // authentication.
                state = State::Connected;
                ConnectRequest hello = request;
                if (!options.inlineAuth) {
                    hello.auth.Clear();
                    hello.auth.Add("ticket", ticket);
                }
                std::vector<uint8_t> first;
                AppendMessage(first, EncodeHello(hello));
                SendNow(first);
                for (auto& p : waiting) SendNow(p);
                waiting.clear();
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                if (ev.channelID == kReliableChannel) {
                    std::optional<std::vector<uint8_t>> complete;
                    // This overload hands out bytes of its own, so the ENet packet can be
                    // destroyed before the result is looked at, on success and failure alike.
                    bool ok = joiner.Add({ev.packet->data, ev.packet->dataLength}, complete);
                    enet_packet_destroy(ev.packet);
                    if (!ok) return Fail(ShutdownReason::Error);
                    if (complete) Deliver(std::move(*complete));
                } else {
                    if (Drop()) ++droppedPoses;
                    else Deliver(std::vector<uint8_t>(ev.packet->data, ev.packet->data + ev.packet->dataLength));
                    enet_packet_destroy(ev.packet);
                }
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                // ENet has already reset the peer; clearing the pointer first keeps Fail from
                // disconnecting it again.
                peer = nullptr;
                // Code 0 (a time-out gives no other) reads as CloudTimeout.
                auto reason = ev.data > 0 ? ReasonFromCode(ev.data) : std::nullopt;
                Fail(reason.value_or(ShutdownReason::CloudTimeout));
                return;
            }
            case ENET_EVENT_TYPE_NONE: break;
        }
        if (!peer) return;
        rc = enet_host_check_events(host, &ev);
        if (rc <= 0 && again) {
            rc = enet_host_service(host, &ev, 0);
            again = rc > 0 && ev.type != ENET_EVENT_TYPE_RECEIVE;
        }
    }
}

// The frame's first service takes in what came since the last frame and
// would answer every reliable packet at once with a datagram of
// acknowledgements alone; they wait instead for the end of the frame and
// travel with what the frame sends (a frame's work, not its wait for the
// display, is what they wait).
void EnetLink::BeginFrame(uint64_t, int64_t) {
    // Sends on whatever is still held from before, even if EndFrame was not called. Only the
    // service below holds acknowledgements; in other Service calls ENet answers by itself.
    QueueHeldAcks();
    holdingAcks = true;
    Service(0);
    holdingAcks = false;
}

// The held acknowledgements must be queued before the flush, which sends without receiving, or
// they would wait for a later send.
void EnetLink::EndFrame() {
    QueueHeldAcks();
    if (host && peer) enet_host_flush(host);
}

// A standing connection gets a disconnect command, flushed once without waiting for the reply; an
// unfinished one is reset without notice. Unread packets are thrown away, and finished keeps a
// later Fail from adding a message.
void EnetLink::Close() {
    frontDoor.reset();
    if (peer) {
        if (state == State::Connected) {
            enet_peer_disconnect(peer, static_cast<uint32_t>(ShutdownReason::Ok));
            enet_host_flush(host);
        } else {
            enet_peer_reset(peer);
        }
        peer = nullptr;
    }
    waiting.clear();
    inbox.clear();
    state = State::Closed;
    finished = true;
}

// The totals belong to the host, so they can still be read after the peer is gone.
EnetLink::WireCount EnetLink::SentOnWire() const {
    if (!host) return {};
    return {host->totalSentPackets, host->totalSentData};
}

// ENet keeps its estimate in milliseconds, so 250 gives 0.25; without a peer the answer is 0.
double EnetLink::RttSeconds() const { return peer ? peer->roundTripTime / 1000.0 : 0.0; }

std::optional<EnetLink::PeerTimeouts> EnetLink::ConnectionTimeouts() const {
    if (!peer) return std::nullopt;
    return PeerTimeouts{peer->timeoutMinimum, peer->timeoutMaximum};
}

}  // namespace plat::net
