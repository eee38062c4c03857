// Spectating after death in the shipped "Level 0": three players meet in one
// session, one of them is hit until it dies, its object leaves 4 s later,
// and that peer's fallback camera shows the level and follows the two
// players still alive, switched with the previous / next buttons of the lose
// panel and of the pause panel.
#include <gtest/gtest.h>

#include <functional>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/NetCallbacks.h"
#include "game/core/Player.h"
#include "game/core/PlayerCamera.h"
#include "game/core/UIStuff.h"
#include "platform/core/Input.h"
#include "platform/core/World.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/render/Camera.h"
#include "platform/ui/Driver.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"
#include "game/core/SessionIdentity.h"

namespace {

namespace net = plat::net;
using game::CommonVars;
using game::Player;
using game::PlayerCamera;

constexpr const char* kLosePanel = "Level Interface/HUD/LosePanel/";
constexpr const char* kPausePanel = "Level Interface/PauseMenu/PausePanel/Window/";

// One client in the shared "Level 0" session: the level as it ships, the
// runner from its template with the runner callbacks, and the player the
// level's spawner makes on joining.
struct Client {
    std::string user;
    std::unique_ptr<plat::World> world;
    std::unique_ptr<plat::ui::Driver> ui;
    plat::Ref<net::NetworkRunner> runner;

    template <class F>
    auto In(F&& f) {
        plat::CurrentWorldScope scope(*world);
        return f();
    }
    Player* Mine() const { return world->State<CommonVars>().ourPlayer.Get(); }
    PlayerCamera* Spectator() const { return world->FindObjectOfType<PlayerCamera>(true); }
    plat::GameObject* Fallback() const { return world->Find("Fallback Camera"); }
    // This client's copy of the player object `id`, or null.
    plat::Transform* Copy(net::NetworkId id) const {
        net::NetworkObject* o = runner ? runner->FindObject(id) : nullptr;
        return o ? &o->gameObject->transform : nullptr;
    }
};

class SpectateTest : public ::testing::Test {
protected:
    Client& Join(const std::string& user) {
        auto c = std::make_unique<Client>();
        c->user = user;
        c->world = testing_support::MakeGameWorld(clients.size() + 1);
        cluster.Add(*c->world);
        plat::World& w = *c->world;
        game::AccountInfo::Get().username = user;
        game::AccountInfo::Get().rank = "5";
        EXPECT_TRUE(w.LoadSceneNow("Scenes/Levels/Level 0"));
        // Who dies is the test's choice here, not the level's Dullers'.
        testing_support::WithoutLevelMonsters(w);
        w.Step(1);
        auto* callbacks = w.CreateGameObject("Net Callbacks")->AddComponent<game::NetCallbacks>();
        net::NetworkRunner* r = net::NetworkRunner::Create(w, "Templates/Net/NetRunner.json");
        EXPECT_NE(r, nullptr);
        if (r) {
            r->SetLocalIdentity(game::MakeIdentity(user, "5", false, false));
            r->AddCallbacks(callbacks);
            r->SetProvideInput(true);
            c->runner.Reset(r);
            CommonVars::Get().netRunner.Reset(r);
            (void)r->StartGame(testing_support::SharedArgs(user, "Level 0#spectate"));
        }
        c->ui = std::make_unique<plat::ui::Driver>(w);
        clients.push_back(std::move(c));
        return *clients.back();
    }

    bool RunUntil(Client& c, const std::function<bool()>& done, int frames) {
        return testing_support::RunClusterUntil(cluster, *c.world, done, frames);
    }
    void Frames(int n) { cluster.Step(n); }

    // Clicks through the UI model, then lets the click's frame run.
    bool Click(Client& c, const std::string& path) {
        const bool clicked = c.In([&] { return c.ui->Click(path); });
        Frames(1);
        return clicked;
    }
    // The spectator camera's target on `c` as a player object id (0: none
    // or no player).
    net::NetworkId Followed(Client& c) {
        return c.In([&]() -> net::NetworkId {
            PlayerCamera* cam = c.Spectator();
            plat::Transform* t = cam ? cam->cameraTarget.Get() : nullptr;
            auto* obj = t ? t->gameObject->GetComponent<net::NetworkObject>() : nullptr;
            return obj ? obj->Id() : net::NetworkId{};
        });
    }
    float CameraDistanceTo(Client& c, net::NetworkId id) {
        return c.In([&] {
            plat::Transform* target = c.Copy(id);
            return target ? plat::Distance(c.Spectator()->gameObject->transform.Position(), target->Position()) : -1.0f;
        });
    }
    // The cameras that draw to the screen on `c`, in drawing order.
    std::vector<std::string> ScreenCameras(Client& c) {
        return c.In([&] {
            std::vector<std::string> out;
            for (plat::Camera* cam : plat::Camera::AllCameras(*c.world))
                if (cam->cameraType == plat::CameraType::Game && !cam->targetTexture) out.push_back(cam->gameObject->Name());
            return out;
        });
    }

    net::Cluster cluster;
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(SpectateTest, ADeadPlayerFollowsTheLivingPlayersWithTheLoseAndPausePanelButtons) {
    Client& ann = Join("ann");
    Client& ben = Join("ben");
    Client& cat = Join("cat");

    // Every client's spawner puts in its own player and the round starts.
    std::vector<net::NetworkId> ids;
    for (Client* c : {&ann, &ben, &cat}) {
        SCOPED_TRACE(c->user);
        ASSERT_TRUE(RunUntil(*c, [&] { return c->Mine() && c->Mine()->gameStarted.Get(); }, 40 * 60))
            << "the round did not start";
        ids.push_back(c->In([&] { return c->Mine()->Object()->Id(); }));
    }
    const net::NetworkId annId = ids[0], benId = ids[1], catId = ids[2];
    ASSERT_TRUE(RunUntil(cat, [&] { return cat.Copy(annId) && cat.Copy(benId); }, 120));
    Frames(30);

    // While alive, Cat's spectator camera follows Cat.
    ASSERT_TRUE(cat.In([&] { return cat.Spectator() != nullptr; })) << "Level 0 has no spectator camera";
    EXPECT_EQ(Followed(cat), catId);
    EXPECT_EQ(cat.In([&] { return cat.world->State<CommonVars>().playersParent->ChildCount(); }), 3u);

    // Cat pauses, and is hit from her own client until she dies.
    cat.In([&] { cat.world->GetInput().QueueTap(plat::KeyCode::Escape); });
    Frames(2);
    ASSERT_TRUE(cat.In([&] { return cat.ui->Visible(std::string(kPausePanel) + "NextPlayer"); }));
    for (int hit = 0; hit < 10 && !cat.In([] { return CommonVars::Get().died; }); ++hit) {
        cat.In([&] { cat.Mine()->Rpc(&Player::RPC_Hit, 30.0f, plat::Vector3{0, 0, 0}); });
        Frames(1);
    }
    ASSERT_TRUE(cat.In([] { return CommonVars::Get().died; })) << "the hits did not kill";
    EXPECT_FLOAT_EQ(cat.In([&] { return cat.Mine()->hp.Get(); }), 0.0f);
    EXPECT_TRUE(cat.In([&] { return cat.ui->Visible("Level Interface/HUD/LosePanel"); }));

    // 4 s later her object has left every client; Ann and Ben play on.
    testing_support::StepSeconds(cluster, 4.2);
    for (Client* c : {&ann, &ben, &cat}) {
        SCOPED_TRACE(c->user);
        EXPECT_EQ(c->Copy(catId), nullptr);
        EXPECT_NE(c->Copy(annId), nullptr);
        EXPECT_NE(c->Copy(benId), nullptr);
    }
    EXPECT_FALSE(ann.In([] { return CommonVars::Get().died; }));
    EXPECT_FALSE(ben.In([] { return CommonVars::Get().died; }));

    // Cat's screen is the fallback camera's now.
    EXPECT_EQ(cat.Mine(), nullptr);
    EXPECT_EQ(ScreenCameras(cat), std::vector<std::string>{"Fallback Camera"});
    cat.In([&] {
        plat::GameObject* fallback = cat.Fallback();
        ASSERT_NE(fallback, nullptr);
        EXPECT_TRUE(fallback->ActiveInHierarchy());
        EXPECT_TRUE(fallback->GetComponent<plat::Camera>()->Enabled());
        EXPECT_TRUE(cat.Spectator()->Enabled());
    });

    // It follows one of the living players.
    const net::NetworkId first = Followed(cat);
    ASSERT_TRUE(first == annId || first == benId) << "the spectator camera follows nobody alive";
    const net::NetworkId second = first == annId ? benId : annId;

    // Each button moves the camera onto the other living player, wrapping at
    // either end of the two; the camera closes in on the followed player.
    struct Press {
        std::string button;
        net::NetworkId expected;
    };
    auto pressAll = [&](const std::string& panel, const std::vector<Press>& presses) {
        for (const Press& p : presses) {
            SCOPED_TRACE(panel + p.button);
            ASSERT_TRUE(Click(cat, panel + p.button)) << "the button did not take the click";
            EXPECT_EQ(Followed(cat), p.expected);
            const float before = CameraDistanceTo(cat, p.expected);
            Frames(10);
            const float after = CameraDistanceTo(cat, p.expected);
            EXPECT_LT(after, before) << "the camera did not move toward the followed player";
            Frames(60);
            EXPECT_LT(CameraDistanceTo(cat, p.expected), 0.05f);
        }
    };
    // The pause panel opened before the death is still up and in front.
    ASSERT_TRUE(cat.In([&] { return cat.ui->Visible(std::string(kPausePanel) + "NextPlayer"); }));
    pressAll(kPausePanel, {{"NextPlayer", second}, {"NextPlayer", first}, {"PreviousPlayer", second},
                           {"PreviousPlayer", first}});
    // Resumed, the pointer stays free and the lose panel's buttons take the
    // clicks.
    ASSERT_TRUE(Click(cat, std::string(kPausePanel) + "Resume"));
    EXPECT_FALSE(cat.In([&] { return cat.ui->Visible("Level Interface/PauseMenu/PausePanel"); }));
    EXPECT_TRUE(cat.In([&] { return cat.ui->Visible("Level Interface/HUD/LosePanel"); }));
    EXPECT_EQ(cat.In([&] { return cat.world->GetInput().LockState(); }), plat::CursorLockMode::None)
        << "resuming after the death locked the pointer away from the lose panel";
    pressAll(kLosePanel, {{"NextPlayer", second}, {"NextPlayer", first}, {"PreviousPlayer", second},
                          {"PreviousPlayer", first}, {"PreviousPlayer", second}});

    // When the followed player leaves, the camera takes the one left.
    Client& leaver = Followed(cat) == annId ? ann : ben;
    const net::NetworkId stays = &leaver == &ann ? benId : annId;
    leaver.In([&] { leaver.runner->Shutdown(net::ShutdownReason::Ok, true); });
    ASSERT_TRUE(RunUntil(cat, [&] { return Followed(cat) == stays; }, 120));
    ASSERT_TRUE(Click(cat, std::string(kLosePanel) + "NextPlayer"));
    EXPECT_EQ(Followed(cat), stays);
}

}  // namespace
