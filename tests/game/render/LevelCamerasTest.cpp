// Which camera the player looks through in a round of the real "Level 0":
// two peers of one shared session in one process, each with the level's own
// spawner, the pipeline recording what each peer draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/NetCallbacks.h"
#include "game/core/Player.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/render/RenderPipeline.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"

namespace {

namespace net = plat::net;
using game::CommonVars;
using game::Player;
using Kind = plat::RenderRecord::Kind;

struct Peer {
    std::string user;
    std::unique_ptr<plat::World> world;
    plat::RenderRecorder recorder;
    plat::Ref<net::NetworkRunner> runner;

    Player* Mine() {
        plat::CurrentWorldScope scope(*world);
        return CommonVars::Get().ourPlayer.Get();
    }
    // The cameras one frame drew to the screen, in order.
    std::vector<std::string> ScreenCameras(net::Cluster& cluster) {
        recorder.records.clear();
        cluster.Step(1);
        std::vector<std::string> out;
        for (const auto* r : recorder.OfKind(Kind::BeginCamera))
            if (r->depth == 0 && r->target.empty()) out.push_back(r->camera);
        return out;
    }
};

class LevelCamerasTest : public ::testing::Test {
protected:
    ~LevelCamerasTest() override {
        for (auto& p : peers) {
            plat::CurrentWorldScope scope(*p->world);
            p->world->State<plat::RenderPipeline>().SetBackend(nullptr);
        }
    }

    // A peer on "Level 0" in the shared session of the level, its runner
    // kept across loads as the start-up scene keeps it.
    Peer& AddPeer(const std::string& user) {
        auto p = std::make_unique<Peer>();
        p->user = user;
        p->world = testing_support::MakeGameWorld(peers.size() + 1);
        plat::World& w = *p->world;
        cluster.Add(w);
        EXPECT_TRUE(w.LoadSceneNow("Level 0"));
        w.State<plat::RenderPipeline>().SetBackend(&p->recorder);
        game::AccountInfo::Get().username = user;
        game::AccountInfo::Get().rank = "5";
        game::AccountInfo::Get().equipped_skins = {"M,red,red,red,red,red,None"};
        auto* holder = w.CreateGameObject("Runner");
        w.MarkPersistent(holder);
        auto* callbacks = holder->AddComponent<game::NetCallbacks>();
        auto* runner = holder->AddComponent<net::NetworkRunner>();
        runner->AddCallbacks(callbacks);
        runner->SetProvideInput(true);
        runner->SetLocalIdentity(net::PlayerIdentity{user, "5", false, false});
        p->runner.Reset(runner);
        CommonVars::Get().netRunner = p->runner;
        w.Step(1);
        (void)runner->StartGame(testing_support::SharedArgs(user, "Scenes/Levels/Level 0#0"));
        Peer& peer = *p;
        peers.push_back(std::move(p));
        EXPECT_TRUE(cluster.RunUntil([&] { return peer.runner->IsInSession() && peer.Mine(); }, 600)) << user;
        return peer;
    }

    // Steps until the peer's own player is in its round (controls on).
    bool InRound(Peer& p) {
        return cluster.RunUntil(
            [&] {
                Player* me = p.Mine();
                return me && me->gameStarted.Get();
            },
            60 * 30);
    }

    net::Cluster cluster;
    std::vector<std::unique_ptr<Peer>> peers;
};

TEST_F(LevelCamerasTest, TheLocalPlayersCameraDrawsLastInARoundAndTheFallbackAfterDeath) {
    Peer& a = AddPeer("alice");
    Peer& b = AddPeer("bob");
    ASSERT_TRUE(InRound(a));
    ASSERT_TRUE(InRound(b));
    cluster.Step(10);

    for (Peer* p : {&a, &b}) {
        SCOPED_TRACE(p->user);
        std::vector<std::string> drawn = p->ScreenCameras(cluster);
        // The level's fallback camera and this peer's own player's camera
        // (the other player's was removed on this peer); the player's is
        // the picture on the screen.
        ASSERT_EQ(drawn, (std::vector<std::string>{"Fallback Camera", "Player Camera"}));
        plat::CurrentWorldScope scope(*p->world);
        const auto begins = p->recorder.OfKind(Kind::BeginCamera);
        plat::GameObject* shown = nullptr;
        for (auto* cam : p->world->FindObjectsOfType<plat::Camera>())
            if (cam->gameObject->Name() == begins.back()->camera) shown = cam->gameObject;
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->transform.IsChildOf(&p->Mine()->GetTransform())) << "the picture is the local player's view";
        EXPECT_EQ(plat::Camera::Main(*p->world)->gameObject, shown);
    }

    // Alice dies: after the despawn her screen shows the fallback camera
    // alone, while Bob still looks through his own player's eyes.
    {
        plat::CurrentWorldScope scope(*a.world);
        Player* me = a.Mine();
        me->Rpc(&Player::RPC_Hit, 1000.0f, plat::Vector3{1, 0, 0});
    }
    testing_support::StepSeconds(cluster, 4.5);
    EXPECT_EQ(a.Mine(), nullptr);
    EXPECT_EQ(a.ScreenCameras(cluster), (std::vector<std::string>{"Fallback Camera"}));
    EXPECT_EQ(b.ScreenCameras(cluster), (std::vector<std::string>{"Fallback Camera", "Player Camera"}));
}

}  // namespace
