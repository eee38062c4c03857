// Public play through the lobby with two peers: the first finds no session
// of its level and creates one (after the account refresh), the second joins
// that session without one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apps/backend/BackendFixture.h"
#include "apps/backend/LocalBackend.h"
#include "apps/backend/TestDeployment.h"
#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/NetCallbacks.h"
#include "game/core/NetManager.h"
#include "platform/net/Cluster.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"

using namespace game;
namespace net = plat::net;

namespace {

struct Peer {
    std::unique_ptr<plat::World> world;
    plat::Ref<NetManager> manager;
    net::NetworkRunner* Runner() const { return CommonVars::Get().netRunner.Get(); }
};

class PublicPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server = testing_support::StartLocalBackend(&error);
        ASSERT_TRUE(server) << error;
    }
    void TearDown() override {
        if (server) server->Stop();
    }

    Peer& AddPeer(const std::string& user) {
        auto p = std::make_unique<Peer>();
        p->world = testing_support::MakeGameWorld(peers.size() + 1);
        cluster.Add(*p->world);
        EXPECT_TRUE(p->world->LoadSceneNow("Startup"));
        EXPECT_TRUE(BackendSettings::Get().Use(testing_support::TestDeployment(server->Port()), testing_support::kTestCosts));
        AccountInfo& account = AccountInfo::Get();
        account.id = "id-" + user;
        account.username = user;
        account.authValues = testing_support::SessionAuth(user);
        CommonVars::Get().nextLevel = "Scenes/Levels/Level 0";
        auto* holder = p->world->CreateGameObject("Managers");
        holder->SetTag("NetManager");
        holder->AddComponent<net::NetworkSceneManager>();
        holder->AddComponent<NetCallbacks>();
        p->manager = holder->AddComponent<NetManager>();
        p->world->GetAssets().PutJson("Scenes/Menu.scene", plat::Json::parse(R"({"objects": []})"));
        peers.push_back(std::move(p));
        return *peers.back();
    }

    // Steps the cluster, letting the web client deliver replies in between.
    bool RunUntil(Peer& p, const std::function<bool()>& done, int maxFrames = 3000) {
        return testing_support::RunClusterUntil(cluster, *p.world, done, maxFrames);
    }
    bool InLevelSession(Peer& p) {
        return RunUntil(p, [&] { return testing_support::InSessionOn(*p.world, "Level 0"); });
    }

    std::unique_ptr<backend::LocalBackend> server;
    net::Cluster cluster;
    std::vector<std::unique_ptr<Peer>> peers;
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
