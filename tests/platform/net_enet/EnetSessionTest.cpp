// Two runners on ENet links meet in one session through the session server
// on loopback: the whole path (TLS front door, account check with the local
// backend, ticket, UDP) and what the server enforces.
#include <enet/enet.h>

#include "platform/net_enet/EnetTestSupport.h"
#include "game/core/SessionIdentity.h"

namespace enettest {
namespace {

// Adds nothing to the shared fixture but a suite name; each test still gets its own backend,
// certificate, server and peer list.
class EnetSessionTest : public EnetTest {};

TEST_F(EnetSessionTest, TwoPlayersShareSpawnsStateCallsPosesAndLeaveThroughTheServer) {
    // Alice's rank "5321" is expected back as "5" in her identity below, and bob's "A" makes him a
    // moderator although his account is seeded with isMod false.
    SeedAccount("alice", "5321");
    SeedAccount("bob", "A");
    StartServer();
    Peer& a = AddPeer("alice");
    // Peers are held by unique_ptr, so the reference to alice stays valid when the vector grows
    // here.
    Peer& b = AddPeer("bob");
    // Peers join one after the other in the order they were added, each waiting until the one
    // before is in. That is why alice must be player 1 and bob player 2 below.
    JoinAll();
    PlayerRef refA = a.R().LocalPlayer(), refB = b.R().LocalPlayer();
    ASSERT_EQ(refA.id, 1);
    ASSERT_EQ(refB.id, 2);
    // Alice was in the session first, so her own join and bob's later one both show up in her log.
    EXPECT_EQ(Only(a.Lines(), {"connect request", "connected", "continuation", "joined"}),
              (std::vector<std::string>{"connect request", "connected", "continuation ok", "joined 1", "joined 2"}));

    // Identities come from the backend's record, the same on every peer.
    for (Peer* p : {&a, &b}) {
        auto alice = p->R().GetPlayerIdentity(refA);
        auto bob = p->R().GetPlayerIdentity(refB);
        ASSERT_TRUE(alice && bob) << p->user;
        EXPECT_EQ(*alice, (game::MakeIdentity("alice", "5", false, true))) << p->user;
        EXPECT_EQ(*bob, (game::MakeIdentity("bob", "A", true, true))) << "rank A is a moderator; on " << p->user;
    }
    // One lookup for each of the two joins: reading four identities above asked the backend
    // nothing more.
    EXPECT_EQ(backendServer->Count("/id/user-info.php"), 2u);
    EXPECT_TRUE(backendServer->Violations().empty());

    // Spawn with state, then a property change, then a call.
    a.world->MakeCurrent();
    // Alice spawns but bob gets the input authority, so the two kinds of authority lie with
    // different players and the checks on the call's source can tell them apart.
    NetworkObject* obj = a.R().Spawn(kProbe, {}, Quaternion::Identity(), refB,
                                     [](NetworkRunner&, NetworkObject& o) { o.GetComponent<Probe>()->score = 3; });
    ASSERT_NE(obj, nullptr);
    NetworkId id = obj->Id();
    ASSERT_TRUE(RunUntil([&] { return b.ProbeOf(id) != nullptr; }));
    EXPECT_EQ(b.ProbeOf(id)->score.Raw(), 3) << "the spawn carries the state as of its sending";
    EXPECT_EQ(b.ProbeOf(id)->Object()->InputAuthority(), refB);

    // A frame ends with the last peer's world current, here bob's, so alice's has to be made
    // current again before her objects are touched.
    a.world->MakeCurrent();
    // The write and the call happen with no frame between them, so the handler on bob's side sees
    // "Car 1" only if the state is delivered ahead of the call.
    a.ProbeOf(id)->inAVehicle = "Car 1";
    ASSERT_TRUE(a.ProbeOf(id)->Rpc(&Probe::RPC_Note, std::string("hello")));
    ASSERT_TRUE(RunUntil([&] { return !b.ProbeOf(id)->seen.empty(); }));
    const auto& seen = b.ProbeOf(id)->seen.front();
    EXPECT_EQ(seen.what, "hello");
    EXPECT_EQ(seen.vehicle, "Car 1") << "state written before a call is there when its handler runs";
    EXPECT_EQ(seen.info.source, refA) << "the server stamps the source";
    EXPECT_TRUE(seen.info.sourceHeldStateAuthority);
    EXPECT_FALSE(seen.info.sourceHeldInputAuthority);

    // Poses: the proxy follows and comes to rest where the authority stopped.
    Transform& mine = a.R().FindObject(id)->GetTransform();
    // Twenty steps of 0.25 end at x = 5, the value the proxy is held to below.
    for (int i = 1; i <= 20; ++i) {
        a.world->MakeCurrent();
        mine.SetPosition({0.25f * static_cast<float>(i), 1, 0});
        Frame();
    }
    Transform& copy = b.R().FindObject(id)->GetTransform();
    // The authority has stopped moving by now, so these frames give the proxy time to catch up
    // with the last pose.
    ASSERT_TRUE(RunUntil([&] { return std::abs(copy.Position().x - 5.0f) < 1.0f / 256.0f; }, 600));
    EXPECT_NEAR(copy.Position().y, 1.0f, 1.0f / 256.0f);
    EXPECT_GT(a.R().GetPlayerRtt(refA), 0.0) << "the link reports the peer's smoothed round trip";

    // Leave: the other peer sees it, the server logs it and keeps the session.
    b.world->MakeCurrent();
    b.R().Shutdown();
    ASSERT_TRUE(RunUntil([&] { return a.R().ActivePlayers().size() == 1; }));
    EXPECT_EQ(Only(a.Lines(), {"left"}), (std::vector<std::string>{"left 2"}));
    a.world->MakeCurrent();
    a.R().Shutdown();
    // Alice was the last player, and her leaving is what closes the session; the log lines below
    // depend on this order.
    ASSERT_TRUE(RunUntil([&] { return server->Core().Sessions().empty(); }));
    std::vector<std::string> expected = {"session eu \"Room\" created", "session eu \"Room\" player 1 joined",
                                         "session eu \"Room\" player 2 joined", "session eu \"Room\" player 2 left",
                                         "session eu \"Room\" player 1 left", "session eu \"Room\" closed"};
    EXPECT_EQ(Only(serverLog, {"session "}), expected);
    // The token is in the server's settings and in what each peer sends to log in. The account id
    // doubles as the password in these tests, so the second check covers that too.
    for (auto& l : serverLog) {
        EXPECT_EQ(l.find(testing_support::kTestToken), std::string::npos) << "a token in the log: " << l;
        EXPECT_EQ(l.find("id-alice"), std::string::npos) << "an account id in the log: " << l;
    }
}

TEST_F(EnetSessionTest, AWriteFromThePeerWithoutAuthorityIsNeitherStoredNorRelayed) {
    SeedAccount("alice");
    SeedAccount("bob");
    StartServer();
    Peer& a = AddPeer("alice");
    Peer& b = AddPeer("bob");
    JoinAll();
    a.world->MakeCurrent();
    // No player gets input authority, so bob has no claim of any kind on this object.
    NetworkObject* obj = a.R().Spawn(kProbe, {}, Quaternion::Identity(), PlayerRef::None,
                                     [](NetworkRunner&, NetworkObject& o) { o.GetComponent<Probe>()->score = 10; });
    NetworkId id = obj->Id();
    ASSERT_TRUE(RunUntil([&] { return b.ProbeOf(id) != nullptr; }));

    // Bob writes without authority (his runner keeps that local), then forges
    // the delta and a pose on his link as a modified client would.
    b.world->MakeCurrent();
    b.ProbeOf(id)->score = 99;
    Settle(5);
    EXPECT_EQ(server->Core().RefusedWrites(), 0u) << "the runner itself never sends a write it has no right to";
    // Built by hand because the runner would not send it: message type, object, behaviour index,
    // property count, property index, then the four raw bytes of the value.
    std::vector<uint8_t> delta{static_cast<uint8_t>(Msg::Delta)};
    Writer dw(delta);
    dw.VarU(id);
    dw.VarU(0);  // behaviour
    dw.VarU(1);  // one property
    dw.VarU(0);  // score
    int32_t forged = 99;
    dw.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&forged), 4));
    std::vector<uint8_t> pose{static_cast<uint8_t>(Msg::Pose)};
    Writer pw(pose);
    pw.U8(0);
    pw.VarU(1);
    pw.VarU(ZigZag(id));
    NetPose far;
    far.position = {50, 0, 0};
    WritePose(pw, far);
    std::vector<uint8_t> packet;
    // Both messages go into one packet, so a single send carries two forgeries, and the refusal
    // count below has to be 2, not 1.
    AppendMessage(packet, delta);
    AppendMessage(packet, pose);
    ASSERT_EQ(links.size(), 2u);
    // Links are recorded as they are opened, and alice had joined before bob started, so index 1
    // is bob's. The size check above makes sure that no further link shifts the order.
    links[1].lock()->Send(packet);
    // The expected result is that nothing changes, so there is no condition to wait for; a fixed
    // number of frames gives the packet time to arrive and do its damage.
    Settle(20);
    EXPECT_EQ(a.ProbeOf(id)->score.Raw(), 10) << "the forged write reached the authority";
    EXPECT_NEAR(a.R().FindObject(id)->GetTransform().Position().x, 0.0f, 1e-4f);
    EXPECT_EQ(server->Core().RefusedWrites(), 2u) << "the server counts what it drops";
    // The two zeros are the behaviour and property index, the same ones the forged delta named.
    auto stored = server->Core().StoredProperty("eu", "Room", id, 0, 0);
    // The size has to be checked first, as the copy below reads four bytes.
    ASSERT_EQ(stored.size(), 4u);
    int32_t kept = 0;
    std::memcpy(&kept, stored.data(), 4);
    EXPECT_EQ(kept, 10) << "late joiners get the authority's value";

    a.world->MakeCurrent();
    // Refusing bob's messages must not stop the authority's own updates, and this one also
    // replaces the 99 that bob wrote locally.
    a.ProbeOf(id)->score = 11;
    ASSERT_TRUE(RunUntil([&] { return b.ProbeOf(id)->score.Raw() == 11; }));
}

TEST_F(EnetSessionTest, StoppingTheServerTellsEveryClientWhy) {
    SeedAccount("alice");
    SeedAccount("bob");
    StartServer();
    Peer& a = AddPeer("alice");
    Peer& b = AddPeer("bob");
    JoinAll();
    server->Shutdown(ShutdownReason::DisconnectedByServerLogic);
    // Waiting for alice steps bob as well, so he may already be down when his turn comes; the
    // recorded reasons are still there to be read.
    for (Peer* p : {&a, &b}) {
        EXPECT_EQ(ShutdownOf(*p), ShutdownReason::DisconnectedByServerLogic) << p->user;
        EXPECT_EQ(p->rec.disconnects, (std::vector<ShutdownReason>{ShutdownReason::DisconnectedByServerLogic}));
        EXPECT_EQ(p->rec.shutdowns.size(), 1u);
    }
}

TEST_F(EnetSessionTest, AServerKilledMidSessionEndsEachClientsSessionByTimeOut) {
    SeedAccount("alice");
    SeedAccount("bob");
    StartServer();
    // Needs the running server: the options take its front door port, which would be 0 before the
    // start.
    auto options = LinkOptions();
    options.timeoutMinMs = 300;
    options.timeoutMaxMs = 800;
    Peer& a = AddPeer("alice", options);
    Peer& b = AddPeer("bob", options);
    JoinAll();
    a.world->MakeCurrent();
    a.R().Spawn(kProbe, {}, Quaternion::Identity());
    Settle();
    // Unlike the orderly shutdown, the clients are expected to report their own time-out here and
    // not a reason given by the server.
    server->Kill();
    for (Peer* p : {&a, &b}) {
        // ENet measures its time-outs on the wall clock. With no server running, each service call
        // sleeps a millisecond, three calls a frame with two peers, so 20000 frames last at least
        // 60 seconds, far beyond the 800 ms set above.
        EXPECT_EQ(ShutdownOf(*p, 20000), ShutdownReason::CloudTimeout) << p->user;
        EXPECT_EQ(p->rec.disconnects.size(), 1u);
        EXPECT_FALSE(p->R().IsRunning());
    }
    Settle(5);  // the runners stay down, quietly
    for (Peer* p : {&a, &b}) EXPECT_EQ(p->rec.shutdowns.size(), 1u);
}

TEST_F(EnetSessionTest, TheShippedTimeOutsEndASilentConnectionWithinThirtySeconds) {
    EXPECT_LE(plat::net::kEnetTimeoutMinMs, plat::net::kEnetTimeoutMaxMs);
    EXPECT_LE(plat::net::kEnetTimeoutMaxMs, 30'000u);
    // ENet pings an idle peer every 500 ms by default, so this asks for at least 2000 ms, room for
    // several lost pings.
    EXPECT_GE(plat::net::kEnetTimeoutMaxMs, 4u * ENET_PEER_PING_INTERVAL) << "a quiet live link would time out";
    SeedAccount("alice");
    StartServer();
    // Default-constructed on purpose: the test then also fails if the defaults drift away from the
    // constants.
    const EnetLinkOptions shipped;
    auto options = LinkOptions();
    options.timeoutMinMs = shipped.timeoutMinMs;
    options.timeoutMaxMs = shipped.timeoutMaxMs;
    Peer& a = AddPeer("alice", options);
    JoinAll();
    ASSERT_EQ(links.size(), 1u);
    auto link = links[0].lock();
    ASSERT_TRUE(link);
    // Asks the live connection and not the options, so values that were never passed on to ENet
    // would be noticed.
    EXPECT_EQ(link->ConnectionTimeouts(),
              (EnetLink::PeerTimeouts{plat::net::kEnetTimeoutMinMs, plat::net::kEnetTimeoutMaxMs}))
        << "the ENet peer runs with the shipped values";
    EXPECT_TRUE(a.InSession());
}

TEST_F(EnetSessionTest, PosesConvergeWhenAFifthOfThePoseChannelIsLost) {
    SeedAccount("alice");
    SeedAccount("bob");
    StartServer();
    auto lossy = LinkOptions();
    lossy.dropUnreliablePercent = 20;
    lossy.seed = 7;
    Peer& a = AddPeer("alice", lossy);
    // The options are passed by value, so alice keeps seed 7. Different seeds keep the two links
    // from losing packets in the same pattern.
    lossy.seed = 11;
    Peer& b = AddPeer("bob", lossy);
    JoinAll();
    a.world->MakeCurrent();
    NetworkId id = a.R().Spawn(kProbe, {}, Quaternion::Identity())->Id();
    ASSERT_TRUE(RunUntil([&] { return b.ProbeOf(id) != nullptr; }));
    Transform& mine = a.R().FindObject(id)->GetTransform();
    // After 120 steps x = 6, z = -2.4 and the turn is 180, the values checked below.
    for (int i = 1; i <= 120; ++i) {
        a.world->MakeCurrent();
        mine.SetPosition({0.05f * static_cast<float>(i), 0, -0.02f * static_cast<float>(i)});
        mine.SetRotation(Quaternion::Euler(0, 1.5f * static_cast<float>(i), 0));
        Frame();
    }
    Transform& copy = b.R().FindObject(id)->GetTransform();
    // With losses the final pose itself may be dropped, so the proxy gets up to 1200 frames after
    // the last move to reach the resting place.
    ASSERT_TRUE(RunUntil([&] { return std::abs(copy.Position().x - 6.0f) < 1.0f / 256.0f; }, 1200))
        << "the proxy stopped at x = " << copy.Position().x;
    EXPECT_NEAR(copy.Position().z, -2.4f, 1.0f / 256.0f);
    EXPECT_LT(Angle(copy.Rotation(), Quaternion::Euler(0, 180, 0)), 0.5f);
    uint64_t dropped = 0;
    for (auto& l : links)
        if (auto link = l.lock()) dropped += link->DroppedPoses();
    EXPECT_GT(dropped, 10u) << "the loss was really simulated";
}

// Both ends must agree on every datagram's checksum, also with a peer that
// uses ENet's own function.
TEST(EnetChecksumTest, MatchesEnetsOwnChecksumForAnySplitOfTheDatagram) {
    std::vector<uint8_t> bytes(1500);
    // The shifted term keeps the pattern from repeating every 256 bytes: index 0 gives 0, index
    // 256 gives 32. A checksum that read the wrong block would otherwise go unnoticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 3));
    // Each list holds the piece lengths of one datagram. They cover no pieces, empty pieces also
    // between others, lengths around 8, and totals up to the full 1500 bytes.
    const std::vector<std::vector<size_t>> splits = {
        {}, {0}, {1}, {7}, {8}, {9}, {4, 0, 13}, {3, 5, 1392}, {1500}, {12, 1, 1, 700, 786},
    };
    for (const auto& sizes : splits) {
        std::vector<ENetBuffer> buffers;
        std::vector<std::span<const uint8_t>> pieces;
        size_t at = 0;
        for (size_t n : sizes) {
            // Data before length is the field order of ENet's Unix header; the Windows one has
            // them the other way round.
            buffers.push_back(ENetBuffer{bytes.data() + at, n});
            pieces.emplace_back(bytes.data() + at, n);
            at += n;
        }
        // ENet returns its checksum in network byte order, so equality here fixes the byte order
        // as well as the sum.
        EXPECT_EQ(EnetChecksum(pieces), enet_crc32(buffers.data(), buffers.size())) << at << " bytes in "
                                                                                     << sizes.size() << " pieces";
    }
}

// A reliable packet travels as chunks, each a flag byte (1: more follows)
// and a piece of the packet.
TEST(ChunkJoinerTest, JoinsThePiecesAndViewsALoneChunkWhereItLies) {
    auto chunk = [](uint8_t more, std::vector<uint8_t> piece) {
        piece.insert(piece.begin(), more);
        return piece;
    };
    auto bytes = [](std::span<const uint8_t> s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // The limit of 8 counts the packet's bytes without the flags: a chunk of 9 bytes with 8 of
    // payload still passes below.
    ChunkJoiner joiner(8);
    std::optional<std::span<const uint8_t>> view;
    // Kept in a variable because the view points into it; a temporary chunk would be gone before
    // the view is read.
    const auto alone = chunk(0, {1, 2, 3});
    ASSERT_TRUE(joiner.Add(alone, view));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->data(), alone.data() + 1) << "no copy";
    EXPECT_EQ(bytes(*view), (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(joiner.Add(chunk(1, {4, 5}), view));
    EXPECT_FALSE(view) << "more follows";
    // This chunk is a temporary, destroyed at the end of the statement, so the joined view has to
    // lie in memory the joiner owns.
    ASSERT_TRUE(joiner.Add(chunk(0, {6}), view));
    ASSERT_TRUE(view);
    EXPECT_EQ(bytes(*view), (std::vector<uint8_t>{4, 5, 6}));

    // Each packet starts afresh, also when the joiner hands them over.
    std::optional<std::vector<uint8_t>> whole;
    ASSERT_TRUE(joiner.Add(chunk(1, {7}), whole));
    ASSERT_TRUE(joiner.Add(chunk(0, {8}), whole));
    EXPECT_EQ(whole, (std::vector<uint8_t>{7, 8}));
    ASSERT_TRUE(joiner.Add(chunk(0, {9}), whole));
    EXPECT_EQ(whole, (std::vector<uint8_t>{9}));
    ASSERT_TRUE(joiner.Add(chunk(0, {1, 2, 3, 4, 5, 6, 7, 8}), whole)) << "the limit itself";

    // Without even a flag byte there is no chunk to read.
    EXPECT_FALSE(joiner.Add(std::vector<uint8_t>{}, view));
    EXPECT_FALSE(joiner.Add(chunk(2, {1}), view)) << "an unknown flag";
    EXPECT_FALSE(joiner.Add(chunk(0, {1, 2, 3, 4, 5, 6, 7, 8, 9}), view)) << "one chunk over the limit";
    // Accepted right after three refusals, so a refused chunk leaves nothing behind that blocks
    // the next packet. Five bytes here and four below make 9, over the limit though neither piece
    // is alone.
    ASSERT_TRUE(joiner.Add(chunk(1, {1, 2, 3, 4, 5}), view));
    EXPECT_FALSE(joiner.Add(chunk(0, {6, 7, 8, 9}), view)) << "joined pieces over the limit";
}

}  // namespace
}  // namespace enettest

namespace enettest {
namespace {

// Connections that never say Hello hold a slot each; one address gets only
// so many of them, and the rest are turned away with MaxConcurrentUsers.
TEST_F(EnetSessionTest, OneAddressHoldsOnlyItsShareOfTheSlots) {
    auto settings = Settings();
    settings.maxConnectionsPerAddress = 3;
    StartServer(settings);
    // A bare ENet host without a bound address, with room for five outgoing connections of two
    // channels and no bandwidth limit. It stands in for clients that connect and then say nothing.
    ENetHost* client = enet_host_create(nullptr, 5, 2, 0, 0);
    ASSERT_NE(client, nullptr);
    // No link class sets this host up, so it has to choose the checksum itself; ENet drops
    // datagrams whose checksum does not match.
    plat::net::UseEnetChecksum(client);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = server->UdpPort();
    for (int i = 0; i < 5; ++i) ASSERT_NE(enet_host_connect(client, &address, 2, plat::net::kProtocolVersion), nullptr);
    int connected = 0;
    std::vector<uint32_t> refusals;
    // Five attempts against a share of three leave two refusals to wait for; the frame budget ends
    // the loop if they never come.
    for (int i = 0; i < 3000 && refusals.size() < 2; ++i) {
        Service();
        ENetEvent ev;
        // A zero wait only collects what has arrived, so this thread gets back to servicing the
        // server, which runs in the same loop.
        while (enet_host_service(client, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) ++connected;
            // The data word of an ENet disconnect carries the number the other side gave as its
            // reason.
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) refusals.push_back(ev.data);
        }
    }
    // The server's own count is what matters; the client's number of connect events serves only as
    // a hint in the failure message.
    EXPECT_EQ(server->Connections(), 3u) << connected << " connected";
    EXPECT_EQ(refusals, (std::vector<uint32_t>(2, static_cast<uint32_t>(ShutdownReason::MaxConcurrentUsers))));
    enet_host_destroy(client);
}

}  // namespace
}  // namespace enettest
