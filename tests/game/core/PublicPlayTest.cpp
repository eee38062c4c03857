// Public play through the lobby with two peers: the first finds no session
// of its level and creates one (after the account refresh), the second joins
// that session without one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/core/CommonVars.h"
#include "game/core/NetManager.h"
#include "platform/net/Cluster.h"
#include "support/GamePeers.h"
#include "support/GameUi.h"

using namespace game;
namespace net = plat::net;

namespace {

struct Peer : testing_support::GamePeer {
    plat::Ref<NetManager> manager;
    net::NetworkRunner* Runner() const { return CommonVars::Get().netRunner.Get(); }
};

class PublicPlayTest : public testing_support::GamePeersTest<Peer> {
protected:
    void TearDown() override {
        if (server) server->Stop();
    }

    Peer& AddPeer(const std::string& user) {
        Peer& p = NewPeer(user, peers.size() + 1);
        p.manager = PastTheLogin(p, "Scenes/Levels/Level 0");
        return p;
    }

    bool InLevelSession(Peer& p) {
        return RunUntil(p, [&] { return testing_support::InSessionOn(*p.world, "Level 0"); });
    }
};

std::string UserInfo(const std::string& user) {
    return "Success!|id-" + user + "|" + user + "|0|" + user + "@example.invalid||2025-01-02|2024-05-06|1000|0||F,red,red,red,red,red,None&||";
}

TEST_F(PublicPlayTest, TheFirstPlayerCreatesTheLevelsSessionAndTheSecondJoinsIt) {
    Peer& a = AddPeer("alice");
    Peer& b = AddPeer("bob");
    // Each peer refreshes at start and loads the menu; the first refreshes
    // again before it creates the level's session.
    server->Script("/id/user-info.php", backend::ScriptedReply::Text(UserInfo("player")), 3);
    for (Peer* p : {&a, &b})
        ASSERT_TRUE(RunUntil(*p, [&] { return p->Runner() && p->Runner()->IsInSession(); }));

    a.world->MakeCurrent();
    a.manager->LoadLevel(-1, net::StartArgs{}, true, false);
    ASSERT_TRUE(InLevelSession(a));
    a.world->MakeCurrent();
    EXPECT_EQ(a.Runner()->Session().name, "Scenes/Levels/Level 0#0");

    b.world->MakeCurrent();
    b.manager->LoadLevel(-1, net::StartArgs{}, true, false);
    ASSERT_TRUE(InLevelSession(b));
    b.world->MakeCurrent();
    EXPECT_EQ(b.Runner()->Session().name, "Scenes/Levels/Level 0#0");
    EXPECT_EQ(b.Runner()->ActivePlayers().size(), 2u);
    EXPECT_EQ(server->Count("/id/user-info.php"), 3u);  // joining the chosen session needs no refresh
    server->Clear();
}

}  // namespace
