// The session server process relays what a client sends in the service pass
// that takes it in: at a tick rate of one a second, remote calls go back and
// forth between two players many times within one tick period. A relay that
// waited for its next tick would hold every hop for up to a second.
#include <fstream>

#include <nlohmann/json.hpp>

#include "apps/backend/BackendFixture.h"
#include "apps/backend/TestDeployment.h"
#include "apps/sessionserver/ServerProcess.h"
#include "platform/net_enet/EnetTestSupport.h"

namespace enettest {
namespace {

class RelayTest : public EnetTest {
protected:
    // A server process whose periodic work runs once a second.
    void StartSlowTickingServer() {
        const int udp = testing_support::ClosedPort();
        frontDoorPort = testing_support::ClosedPort();
        plat::Json settings = {{"certificate", "cert.pem"},
                               {"key", "key.pem"},
                               {"udpListen", "127.0.0.1:" + std::to_string(udp)},
                               {"frontDoorListen", "127.0.0.1:" + std::to_string(frontDoorPort)},
                               {"token", testing_support::kTestToken},
                               {"backendBase", backendServer->Origin()},
                               {"appName", "Vayle"},
                               {"tickRate", 1}};
        std::ofstream(dir.File("server.json")) << settings.dump();
        process = std::make_unique<ServerProcess>(std::vector<std::string>{"--settings", dir.File("server.json")},
                                                  dir.File("out.txt"));
        ASSERT_TRUE(process->WaitListening()) << process->Output();
    }
    Peer& AddPlayer(const std::string& user) {
        SeedAccount(user);
        auto options = LinkOptions();
        options.frontDoor.port = static_cast<uint16_t>(frontDoorPort);
        return AddPeer(user, options);
    }
    void TearDown() override {
        peers.clear();
        process.reset();
        EnetTest::TearDown();
    }

    int frontDoorPort = 0;
    std::unique_ptr<ServerProcess> process;
};

TEST_F(RelayTest, CallsCrossTheServerWithinATickPeriodManyTimesOver) {
    ASSERT_NO_FATAL_FAILURE(StartSlowTickingServer());
    Peer& a = AddPlayer("alice");
    Peer& b = AddPlayer("bob");
    ASSERT_NO_FATAL_FAILURE(JoinAll());

    a.world->MakeCurrent();
    NetworkObject* obj = a.R().Spawn(kProbe, {}, Quaternion::Identity());
    ASSERT_NE(obj, nullptr);
    const NetworkId id = obj->Id();
    ASSERT_TRUE(RunUntil([&] { return b.ProbeOf(id) != nullptr; }));

    // Each frame of the two peers polls the socket after a millisecond's
    // pause at least, so 120 frames are well over a third of a tick period:
    // twenty hops in that budget cannot each wait for a tick.
    constexpr int kHops = 20;
    int frames = 0;
    for (int hop = 0; hop < kHops; ++hop) {
        Peer& from = hop % 2 == 0 ? a : b;
        Peer& to = hop % 2 == 0 ? b : a;
        const size_t before = to.ProbeOf(id)->seen.size();
        from.world->MakeCurrent();
        ASSERT_TRUE(from.ProbeOf(id)->Rpc(&Probe::RPC_Note, "hop " + std::to_string(hop)));
        while (to.ProbeOf(id)->seen.size() == before && frames < 120) {
            Frame();
            ++frames;
        }
        ASSERT_GT(to.ProbeOf(id)->seen.size(), before) << "hop " << hop << " still waits after " << frames
                                                      << " frames";
        EXPECT_EQ(to.ProbeOf(id)->seen.back().what, "hop " + std::to_string(hop));
    }
}

}  // namespace
}  // namespace enettest
