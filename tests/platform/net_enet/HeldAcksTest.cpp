// A link answers the reliable packets it takes in at the start of a frame in
// the datagram the frame sends anyway, not in one of acknowledgements alone;
// and with datagrams lost, late and out of order on the way, the state and
// the calls of both players still arrive, each call once and in order.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <enet/enet.h>

#include <cstring>

#include "platform/net_enet/EnetTestSupport.h"

namespace enettest {
namespace {

// A UDP hop between one client and the server that, once faulty, loses
// every seventh datagram and holds every fifth back for three pumps (so it
// arrives late, behind the ones sent after it), in both directions.
class LossyHop {
public:
    // Port zero in the bind leaves the choice to the kernel, so parallel runs don't clash;
    // getsockname then reads the chosen port back for Port(). The server address is a copy of the
    // loopback one with only the port changed.
    explicit LossyHop(uint16_t serverPort) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
        // Non-blocking, because Pump reads until the socket is empty and would otherwise hang
        // there.
        fcntl(fd, F_SETFL, O_NONBLOCK);
        socklen_t n = sizeof own;
        getsockname(fd, reinterpret_cast<sockaddr*>(&own), &n);
        server = any;
        server.sin_port = htons(serverPort);
    }
    ~LossyHop() { close(fd); }
    LossyHop(const LossyHop&) = delete;
    LossyHop& operator=(const LossyHop&) = delete;

    uint16_t Port() const { return ntohs(own.sin_port); }

    // Held datagrams are counted down and sent before the socket is drained, so one held in this
    // pump isn't counted down until the next. Held in pump 10, it goes to 2 in pump 11, 1 in pump
    // 12, and leaves in pump 13, behind what pumps 10 to 12 passed on after it.
    void Pump() {
        for (auto& h : held) --h.pumpsLeft;
        // The predicate sends as a side effect; erase_if applies it once per entry, so a datagram
        // that falls due goes out once and is dropped from the list.
        std::erase_if(held, [&](const Held& h) {
            if (h.pumpsLeft > 0) return false;
            Send(h.bytes, h.to);
            return true;
        });
        uint8_t buf[4096];
        sockaddr_in from{};
        socklen_t n = sizeof from;
        ssize_t got;
        while ((got = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &n)) > 0) {
            // Both sides are on loopback, so the port alone tells them apart. Whatever doesn't
            // come from the server's port sets the client address, which is why one hop serves a
            // single client.
            const bool fromServer = from.sin_port == server.sin_port;
            if (!fromServer) client = from;
            const sockaddr_in to = fromServer ? client : server;
            std::vector<uint8_t> bytes(buf, buf + got);
            // The count runs while the hop is still clean too, so where the pattern starts depends
            // on the traffic before. With faulty set, 3, 10 and 17 are lost and 1, 6 and 11 are
            // held; 31 fits both rules and counts as lost, since that is tested first.
            const uint64_t k = count++;
            if (faulty && k % 7 == 3) ++lost;
            else if (faulty && k % 5 == 1) {
                held.push_back({std::move(bytes), to, 3});
                ++late;
            } else {
                Send(bytes, to);
            }
            // recvfrom overwrites n with the length of the address it stored, so it's set back
            // before the next read.
            n = sizeof from;
        }
    }

    // Off at first, so that a test can join and spawn over a clean path and turn the faults on
    // afterwards.
    bool faulty = false;
    int lost = 0, late = 0;

private:
    struct Held {
        std::vector<uint8_t> bytes;
        sockaddr_in to;
        int pumpsLeft;
    };
    // Both directions leave through the one socket, so client and server each see the hop's port
    // as the other end and answer to it.
    void Send(const std::vector<uint8_t>& bytes, const sockaddr_in& to) {
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    int fd = -1;
    sockaddr_in own{}, server{}, client{};
    std::vector<Held> held;
    uint64_t count = 0;
};

class HeldAcksTest : public EnetTest {
protected:
    void SetUp() override {
        EnetTest::SetUp();
        SeedAccount("alice");
        SeedAccount("bob");
        auto s = Settings();
        s.allowInlineAuth = true;
        StartServer(s);
    }
    // A link straight to `port` on loopback, the values in its Hello.
    plat::net::EnetLinkOptions Inline(uint16_t port) const {
        auto o = LinkOptions();
        o.inlineAuth = true;
        o.udpHost = "127.0.0.1";
        o.udpPort = port;
        return o;
    }
    void StartInline() {
        for (auto& p : peers) p->StartWith(ArgsFor(*p, "Room"));
    }
    // Reads the first two peers by index, so both must have been added before.
    bool JoinedBoth() {
        return RunUntil([&] { return peers[0]->InSession() && peers[1]->InSession(); });
    }
    // One probe each, seen by both.
    std::pair<NetworkId, NetworkId> SpawnProbes(Peer& a, Peer& b) {
        // Each peer has a world of its own in this one process; the acting peer's is made current
        // before its calls.
        a.world->MakeCurrent();
        const NetworkId ida = a.R().Spawn(kProbe, {}, Quaternion::Identity())->Id();
        b.world->MakeCurrent();
        const NetworkId idb = b.R().Spawn(kProbe, {}, Quaternion::Identity())->Id();
        EXPECT_TRUE(RunUntil([&] { return a.ProbeOf(idb) && b.ProbeOf(ida); }));
        return {ida, idb};
    }
    // The cast is unchecked, so the link must be an EnetLink. The count is a running total:
    // callers compare two readings.
    static uint64_t Datagrams(const std::shared_ptr<ILink>& link) {
        return static_cast<EnetLink&>(*link).SentOnWire().datagrams;
    }
};

TEST_F(HeldAcksTest, AFramesAcknowledgementsTravelInTheDatagramItSends) {
    Peer& a = AddPeer("alice", Inline(server->UdpPort()));
    Peer& b = AddPeer("bob", Inline(server->UdpPort()));
    StartInline();
    ASSERT_TRUE(JoinedBoth());
    const auto ids = SpawnProbes(a, b);
    const NetworkId ida = ids.first, idb = ids.second;
    Settle();
    // The list holds weak pointers. Locking gives null if the link is gone, and the strong
    // reference keeps it alive until the second reading.
    auto linkA = links.front().lock();
    ASSERT_TRUE(linkA);

    // Both write every frame: each frame alice takes in bob's change, sent
    // reliably, and sends her own.
    constexpr int kFrames = 60;
    // Read after the join, the spawns and Settle, so the datagrams sent up to here drop out in the
    // subtraction.
    const uint64_t before = Datagrams(linkA);
    for (int i = 1; i <= kFrames; ++i) {
        a.world->MakeCurrent();
        a.ProbeOf(ida)->score = i;
        b.world->MakeCurrent();
        b.ProbeOf(idb)->score = i;
        Frame();
    }
    const uint64_t sent = Datagrams(linkA) - before;
    // One datagram a frame makes 60, with 6 to spare. A separate datagram of acknowledgements in
    // each frame would bring it to about 120.
    EXPECT_LE(sent, kFrames + 6u) << "a datagram of acknowledgements beside each frame's own";
    EXPECT_TRUE(RunUntil([&] { return a.ProbeOf(idb)->score.Raw() == kFrames; }, 100));
}

TEST_F(HeldAcksTest, StateAndCallsArriveThroughLostLateAndReorderedDatagrams) {
    // Made before the peers because alice's link needs its port. Only alice goes through the hop;
    // bob talks to the server directly, so his changes meet the faults on the server's way to
    // alice.
    LossyHop hop(server->UdpPort());
    Peer& a = AddPeer("alice", Inline(hop.Port()));
    Peer& b = AddPeer("bob", Inline(server->UdpPort()));
    StartInline();
    // The hop moves datagrams only when pumped, so the wait has to pump it or alice could not
    // join.
    ASSERT_TRUE(RunUntil([&] {
        hop.Pump();
        return a.InSession() && b.InSession();
    }));
    auto pumpAfterEachFrame = [&](const std::function<bool()>& done, int frames) {
        return RunUntil([&] {
            hop.Pump();
            return done();
        }, frames);
    };
    // Spawned here and not through SpawnProbes, whose wait doesn't pump the hop.
    a.world->MakeCurrent();
    const NetworkId ida = a.R().Spawn(kProbe, {}, Quaternion::Identity())->Id();
    b.world->MakeCurrent();
    const NetworkId idb = b.R().Spawn(kProbe, {}, Quaternion::Identity())->Id();
    ASSERT_TRUE(pumpAfterEachFrame([&] { return a.ProbeOf(idb) && b.ProbeOf(ida); }, 3000));

    // From here on the faults hit the calls and state below, not the join or the spawns.
    hop.faulty = true;
    constexpr int kCalls = 40;
    for (int i = 1; i <= kCalls; ++i) {
        // Each peer writes and calls on the probe it spawned itself; the checks below read the
        // copy on the other side.
        for (auto [p, id] : {std::pair{&a, ida}, std::pair{&b, idb}}) {
            p->world->MakeCurrent();
            p->ProbeOf(id)->score = i;
            ASSERT_TRUE(p->ProbeOf(id)->Rpc(&Probe::RPC_Note, "call " + std::to_string(i)));
        }
        hop.Pump();
        Frame();
    }
    // Accepts 40 calls or more, so a repeated call doesn't stall the wait; the exact size check
    // below is what rejects it.
    ASSERT_TRUE(pumpAfterEachFrame([&] {
        return a.ProbeOf(idb)->seen.size() >= kCalls && b.ProbeOf(ida)->seen.size() >= kCalls &&
               a.ProbeOf(idb)->score.Raw() == kCalls && b.ProbeOf(ida)->score.Raw() == kCalls;
    }, 6000)) << "alice has " << a.ProbeOf(idb)->seen.size() << " calls and score " << a.ProbeOf(idb)->score.Raw()
              << ", bob " << b.ProbeOf(ida)->seen.size() << " and " << b.ProbeOf(ida)->score.Raw();
    Settle();
    for (auto [p, id] : {std::pair{&a, idb}, std::pair{&b, ida}}) {
        const auto& seen = p->ProbeOf(id)->seen;
        ASSERT_EQ(seen.size(), static_cast<size_t>(kCalls)) << p->user << ": each call once";
        for (int i = 0; i < kCalls; ++i) EXPECT_EQ(seen[i].what, "call " + std::to_string(i + 1)) << p->user;
    }
    // Proves that the path really was bad; without these the test could pass over a clean hop.
    EXPECT_GT(hop.lost, 5);
    EXPECT_GT(hop.late, 5);
}

}  // namespace
}  // namespace enettest

namespace enettest {
namespace {

// ENet datagrams from peer 0 of session 1, built command by command.
constexpr int kSentTime = ENET_PROTOCOL_HEADER_FLAG_SENT_TIME;
constexpr int kCompressed = ENET_PROTOCOL_HEADER_FLAG_COMPRESSED;
constexpr int kAskAck = ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;

// Commands are chained and Done comes last, since the checksum covers every byte before it. The
// header takes 8 bytes: 2 for peer, flags and session, 2 for the time, 4 for the checksum. The
// first command therefore starts at byte 8.
struct Datagram {
    static constexpr uint32_t kConnectId = 0x5EED1234;
    std::vector<uint8_t> bytes;
    explicit Datagram(int flags = kSentTime, int peer = 0, int session = 1) {
        // By default the sent-time flag 0x8000 and session 1 shifted by 12 give 0x9000, stored
        // high byte first. Without the flag the two time bytes are still written, so the checksum
        // stays at offset 4.
        Put16(static_cast<uint16_t>(peer | flags | session << int{ENET_PROTOCOL_HEADER_SESSION_SHIFT}));
        Put16(0x1234);  // the sending time
        Put32(0);       // the checksum, stamped by Done
    }
    Datagram& Reliable(uint8_t channel, uint16_t sequence, uint16_t length) {
        return Command(int{ENET_PROTOCOL_COMMAND_SEND_RELIABLE} | kAskAck, channel, sequence,
                       {}, length);
    }
    Datagram& Unreliable(uint8_t channel, uint16_t length) { return Command(ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE, channel, 7, {0, 1}, length); }
    Datagram& Ack() { return Command(ENET_PROTOCOL_COMMAND_ACKNOWLEDGE, 0, 3, {0, 3, 0x12, 0x00}, 0, false); }
    Datagram& Disconnect() { return Command(int{ENET_PROTOCOL_COMMAND_DISCONNECT} | kAskAck, 0xFF, 1, {0, 0, 0, 0}, 0, false); }
    // ENet sums a datagram with the connection's id in the checksum field, then puts the sum in
    // its place. The id itself isn't sent, so a datagram stamped with another id fails the check.
    Datagram& Done(uint32_t connectId = kConnectId) {
        std::memcpy(bytes.data() + 4, &connectId, 4);
        const std::span<const uint8_t> whole(bytes);
        const uint32_t sum = EnetChecksum(std::span<const std::span<const uint8_t>>(&whole, 1));
        std::memcpy(bytes.data() + 4, &sum, 4);
        return *this;
    }
    // Matches what a default Datagram carries, so a case is refused for the one thing it changes.
    // Two channels means 0 and 1 are valid.
    static AckHoldRules Rules() {
        AckHoldRules r;
        r.peerId = 0;
        r.sessionId = 1;
        r.connectId = kConnectId;
        r.channels = 2;
        r.maxPacketBytes = 1024;
        r.roomBytes = 1 << 20;
        return r;
    }

private:
    // `fixed`: the command's fields after the header and before the data
    // length; `withLength`: a data length and that many bytes follow.
    Datagram& Command(int command, uint8_t channel, uint16_t sequence, std::vector<uint8_t> fixed, uint16_t length,
                      bool withLength = true) {
        bytes.push_back(static_cast<uint8_t>(command));
        bytes.push_back(channel);
        Put16(sequence);
        bytes.insert(bytes.end(), fixed.begin(), fixed.end());
        if (!withLength) return *this;
        // Reliable(0, 5, 3) comes to 9 bytes: 4 of command header, 2 of length, 3 of data.
        Put16(length);
        bytes.insert(bytes.end(), length, 0xA5);
        return *this;
    }
    void Put16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    }
    void Put32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
};

TEST(HoldReliableAcksTest, HoldsTheReliableSendsOfAWholeDatagramAndLeavesAnyOtherAsItCame) {
    std::vector<uint8_t> good = Datagram().Reliable(0, 5, 3).Unreliable(1, 2).Ack().Reliable(0, 6, 0).Done().bytes;
    std::vector<HeldAck> held;
    std::vector<uint8_t> bytes = good;
    ASSERT_TRUE(HoldReliableAcks(bytes, Datagram::Rules(), held));
    // One entry per reliable send, in datagram order, with channel, sequence and sending time. The
    // unreliable send and the acknowledgement between them leave none.
    EXPECT_EQ(held, (std::vector<HeldAck>{{0, 5, 0x1234}, {0, 6, 0x1234}}));
    // Byte 8 is the first command; equality with the bare command number shows that the
    // acknowledge flag was cleared.
    EXPECT_EQ(bytes[8], ENET_PROTOCOL_COMMAND_SEND_RELIABLE) << "the request is gone";
    // The checksum holds again for what ENet then reads.
    std::vector<uint8_t> check = bytes;
    // Repeats what Done does: the connection id goes back into the checksum field before summing.
    std::memcpy(check.data() + 4, &Datagram::kConnectId, 4);
    const std::span<const uint8_t> whole(check);
    uint32_t stamped;
    std::memcpy(&stamped, bytes.data() + 4, 4);
    EXPECT_EQ(EnetChecksum(std::span<const std::span<const uint8_t>>(&whole, 1)), stamped);

    auto rules = [](auto change) {
        AckHoldRules r = Datagram::Rules();
        change(r);
        return r;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        AckHoldRules rules;
    };
    std::vector<uint8_t> cut = good;
    cut.pop_back();
    std::vector<uint8_t> corrupt = good;
    // Byte 12 is the high byte of the first command's data length, so 3 turns into 259 while the
    // checksum stays as it was.
    corrupt[12] ^= 1;
    // Cases built through Done carry a checksum that fits their bytes, so they are refused for
    // their content; only the one stamped with id 7 fails on the sum. In the room case 40 bytes
    // meet a room of 40: data that would just fill it is refused too.
    const std::vector<Case> cases = {
        {"a corrupt byte", corrupt, Datagram::Rules()},
        {"a checksum of another connection", Datagram().Reliable(0, 5, 3).Done(7).bytes, Datagram::Rules()},
        {"the last byte cut", cut, Datagram::Rules()},
        {"the header alone, cut", std::vector<uint8_t>(good.begin(), good.begin() + 6), Datagram::Rules()},
        {"a disconnect beside the send", Datagram().Reliable(0, 5, 3).Disconnect().Done().bytes, Datagram::Rules()},
        {"an unknown command", [] {
             auto d = Datagram().Reliable(0, 5, 3);
             // Added before Done so that the checksum covers it and the command number, beyond
             // those ENet defines, is the reason to refuse.
             d.bytes.insert(d.bytes.end(), {0x0E, 0, 0, 1});
             return d.Done().bytes;
         }(), Datagram::Rules()},
        {"a channel the connection lacks", Datagram().Reliable(2, 5, 3).Done().bytes, Datagram::Rules()},
        {"data over the packet limit", Datagram().Reliable(0, 5, 40).Done().bytes, rules([](AckHoldRules& r) { r.maxPacketBytes = 32; })},
        {"no room for the data", Datagram().Reliable(0, 5, 40).Done().bytes, rules([](AckHoldRules& r) { r.roomBytes = 40; })},
        {"another peer", Datagram(kSentTime, 1).Reliable(0, 5, 3).Done().bytes, Datagram::Rules()},
        {"another session", Datagram(kSentTime, 0, 2).Reliable(0, 5, 3).Done().bytes, Datagram::Rules()},
        {"no sending time", Datagram(0).Reliable(0, 5, 3).Done().bytes, Datagram::Rules()},
        {"compressed", Datagram(kSentTime | kCompressed).Reliable(0, 5, 3).Done().bytes, Datagram::Rules()},
        {"no reliable send", Datagram().Unreliable(1, 4).Ack().Done().bytes, Datagram::Rules()},
    };
    for (const Case& c : cases) {
        // Works on a copy because the call edits in place. Refusal is all or nothing: no entry in
        // held and no byte changed, even where a valid reliable send comes first.
        std::vector<uint8_t> b = c.bytes;
        held.clear();
        EXPECT_FALSE(HoldReliableAcks(b, c.rules, held)) << c.what;
        EXPECT_TRUE(held.empty()) << c.what;
        EXPECT_EQ(b, c.bytes) << c.what << ": the datagram goes to ENet as it came";
    }
}

}  // namespace
}  // namespace enettest
