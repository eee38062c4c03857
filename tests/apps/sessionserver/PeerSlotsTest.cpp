// A worker's ENet host walks only the peer slots in use and a few free ones
// above them. Connections well beyond those spare slots still come in, one
// group after another, and a peer in a high slot keeps being served when
// every peer below it has gone; new peers then take the freed low slots.
// A pass answers each client in one datagram: the acknowledgements of the
// reliable packets it took in travel with what it sends back.
#include <gtest/gtest.h>
#include <enet/enet.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/sessionserver/SessionServer.h"
#include "apps/sessionserver/DevCertificate.h"
#include "platform/net/EnetLink.h"
#include "platform/net/Link.h"
#include "platform/net/Wire.h"

namespace {

using namespace plat::net;

// Raw ENet clients of one worker, each on a host of its own.
struct RawClient {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    int answers = 0;  // reliable packets heard
};

class PeerSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("vayle-slots-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::string error;
        ASSERT_TRUE(sessionserver::MakeDevCertificate((dir / "c.pem").string(), (dir / "k.pem").string(), error));
        sessionserver::ServerSettings s;
        s.udpPort = 0;
        s.frontDoorPort = 0;
        s.certificate = (dir / "c.pem").string();
        s.key = (dir / "k.pem").string();
        s.token = "slots";
        s.backendBase = "http://127.0.0.1:9";
        s.allowInlineAuth = true;
        s.maxConnectionsPerAddress = 1000;
        server = std::make_unique<sessionserver::SessionServer>(s, [](const std::string&) {});
        ASSERT_TRUE(server->Start(error)) << error;
    }
    void TearDown() override {
        for (auto& c : clients)
            if (c.host) enet_host_destroy(c.host);
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Starts `n` more connections, all in the same pass.
    void Connect(size_t n) {
        ENetAddress to{};
        enet_address_set_host(&to, "127.0.0.1");
        to.port = server->UdpPort();
        for (size_t i = 0; i < n; ++i) {
            RawClient& c = clients.emplace_back();
            c.host = enet_host_create(nullptr, 1, 2, 0, 0);
            UseEnetChecksum(c.host);
            c.peer = enet_host_connect(c.host, &to, 2, kProtocolVersion);
        }
    }
    // Each live client from `from` on says Hello (answered with HelloAck)
    // or, once in, asks to join a lobby (answered with the lobby and its
    // list).
    void SayHello(size_t from) { SendAll(from, HelloPacket()); }
    void JoinLobby(size_t from) {
        std::vector<uint8_t> join{static_cast<uint8_t>(Msg::JoinLobby)};
        Writer w(join);
        w.Str("TheLobby");
        std::vector<uint8_t> packet;
        AppendMessage(packet, join);
        SendAll(from, packet);
    }
    void SendAll(size_t from, const std::vector<uint8_t>& packet) {
        for (size_t i = from; i < clients.size(); ++i)
            if (clients[i].peer) SendReliable(clients[i].peer, packet);
    }
    static std::vector<uint8_t> HelloPacket() {
        ConnectRequest r;
        r.region = "eu";
        r.identity.userName = "slot";
        for (auto [k, v] : {std::pair{"username", "slot"}, {"password", "id"}, {"game_name", "Vayle"}, {"token", "x"}})
            r.auth.Add(k, v);
        std::vector<uint8_t> packet;
        AppendMessage(packet, EncodeHello(r));
        return packet;
    }
    // Services the server and every client until `done`, at most `passes`
    // passes of the server.
    bool Until(const std::function<bool()>& done, int passes = 2000) {
        for (int p = 0; p < passes && !done(); ++p) {
            for (auto& c : clients)
                if (c.host) Service(c);
            server->RunOnce(1);
        }
        return done();
    }
    static void Service(RawClient& c) {
        ENetEvent ev;
        while (enet_host_service(c.host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) c.connected = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                ++c.answers;
                enet_packet_destroy(ev.packet);
            }
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) c.connected = false;
        }
    }
    bool AllConnected(size_t from) const {
        return std::all_of(clients.begin() + static_cast<std::ptrdiff_t>(from), clients.end(),
                           [](const RawClient& c) { return c.connected; });
    }
    bool AllAnswered(size_t from, int answers) const {
        return std::all_of(clients.begin() + static_cast<std::ptrdiff_t>(from), clients.end(),
                           [&](const RawClient& c) { return c.answers >= answers; });
    }

    std::filesystem::path dir;
    std::unique_ptr<sessionserver::SessionServer> server;
    std::vector<RawClient> clients;
};

TEST_F(PeerSlotsTest, ConnectionsBeyondTheSpareSlotsComeInAndAHighSlotOutlivesTheLowOnes) {
    // Three groups of 30: the later groups land above the first spare slots.
    for (int group = 0; group < 3; ++group) {
        const size_t first = clients.size();
        Connect(30);
        ASSERT_TRUE(Until([&] { return AllConnected(first); })) << "group " << group;
    }
    SayHello(0);
    ASSERT_TRUE(Until([&] { return AllAnswered(0, 1); }));
    EXPECT_EQ(server->Connections(), 90u);

    // The first two groups leave; the third, in the highest slots, stays.
    for (size_t i = 0; i < 60; ++i) {
        enet_peer_disconnect(clients[i].peer, 0);
        clients[i].peer = nullptr;
    }
    ASSERT_TRUE(Until([&] { return server->Connections() == 30; }));
    JoinLobby(60);
    EXPECT_TRUE(Until([&] { return AllAnswered(60, 2); })) << "a peer above the freed slots went unserved";

    // Newcomers take the freed low slots.
    const size_t first = clients.size();
    Connect(30);
    ASSERT_TRUE(Until([&] { return AllConnected(first); }));
    SayHello(first);
    EXPECT_TRUE(Until([&] { return AllAnswered(first, 1); }));
    EXPECT_EQ(server->Connections(), 60u);
}

TEST_F(PeerSlotsTest, APassAcknowledgesAClientsReliablePacketInTheDatagramOfItsAnswer) {
    Connect(4);
    ASSERT_TRUE(Until([&] { return AllConnected(0); }));
    // Let what the connections left in flight settle: nothing owed either way.
    for (int p = 0; p < 20; ++p) Until([] { return false; }, 1);
    ASSERT_TRUE(std::all_of(clients.begin(), clients.end(), [](const RawClient& c) {
        return enet_list_empty(&c.peer->sentReliableCommands);
    }));

    // Every client's Hello is in the socket before the one pass that takes
    // it in and answers it with HelloAck.
    SayHello(0);
    for (auto& c : clients) enet_host_flush(c.host);
    const auto before = server->UdpTraffic();
    server->RunOnce(0);
    const auto after = server->UdpTraffic();
    EXPECT_EQ(after.datagramsOut - before.datagramsOut, clients.size())
        << "the acknowledgements went out in datagrams of their own";

    for (auto& c : clients) {
        Service(c);
        EXPECT_EQ(c.answers, 1);
        EXPECT_TRUE(enet_list_empty(&c.peer->sentReliableCommands)) << "the Hello was not acknowledged";
    }
}

}  // namespace
