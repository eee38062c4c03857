// The input of every network tick, at every frame rate: keys pressed on the
// platform keyboard reach the player of the shipped "Level 0" through the
// level's input manager, the runner callbacks that pack each tick's input
// and the movement controller, whether a frame runs no tick, one or several.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/ControllerKCC.h"
#include "game/core/InputData.h"
#include "game/core/InputManager.h"
#include "game/core/NetCallbacks.h"
#include "game/core/Player.h"
#include "platform/anim/Animator.h"
#include "platform/core/Input.h"
#include "platform/core/World.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkRunner.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"
#include "game/core/SessionIdentity.h"

namespace {

namespace net = plat::net;
using game::CommonVars;
using game::ControllerKCC;
using game::Player;
using plat::KeyCode;

// One player in its own "Level 0" session, its world stepped at `fps`: the
// level as it ships, the session runner from its template with the runner
// callbacks, and the player that the level's spawner makes on joining.
struct LevelPlayer {
    explicit LevelPlayer(int fps) : fps(fps) {
        plat::WorldOptions o;
        o.frameDt = 1.0 / fps;
        world = testing_support::MakeGameWorld(static_cast<uint64_t>(fps), o);
        cluster.Add(*world);
    }

    // False, with the reason recorded, when the round never started.
    bool Start() {
        plat::World& w = *world;
        game::AccountInfo::Get().username = user;
        game::AccountInfo::Get().rank = "5";
        if (!w.LoadSceneNow("Scenes/Levels/Level 0")) return Fail("Level 0 did not load");
        w.Step(1);
        input = CommonVars::Get().inputManager.Get();
        if (!input) return Fail("the level publishes no input manager");

        auto* callbacks = w.CreateGameObject("Net Callbacks")->AddComponent<game::NetCallbacks>();
        net::NetworkRunner* r = net::NetworkRunner::Create(w, "Templates/Net/NetRunner.json");
        if (!r) return Fail("no runner");
        r->SetLocalIdentity(game::MakeIdentity(user, "5", false, false));
        r->AddCallbacks(callbacks);
        r->SetProvideInput(true);
        runner.Reset(r);
        CommonVars::Get().netRunner.Reset(r);
        (void)r->StartGame(testing_support::SharedArgs(user, "Level 0#" + std::to_string(fps)));

        // The spawner's player, once its round has started (controls on).
        const bool started = cluster.RunUntil(
            [&] {
                Player* me = CommonVars::Get().ourPlayer.Get();
                return me && me->gameStarted.Get() && me->GetComponent<ControllerKCC>()->Enabled();
            },
            12 * fps);
        if (!started) return Fail("the round did not start");
        player = CommonVars::Get().ourPlayer;
        kcc.Reset(player->GetComponent<ControllerKCC>());
        Frames(fps / 2);
        return true;
    }

    bool Fail(const std::string& why) {
        failure = why;
        return false;
    }

    void Frames(int n) {
        world->MakeCurrent();
        cluster.Step(n);
    }
    // Steps one frame; true when it ran at least one tick.
    bool FrameRanATick() {
        const int32_t before = runner->Tick();
        Frames(1);
        return runner->Tick() != before;
    }
    plat::Input& Keys() { return world->GetInput(); }
    plat::Vector3 Position() { return player->gameObject->transform.Position(); }
    plat::Animator& Avatar() { return *kcc->myAnimator.Get(); }
    plat::Animator& HeadBob() { return *kcc->camShake.Get(); }

    const int fps;
    const std::string user = "walker";
    net::Cluster cluster;
    std::unique_ptr<plat::World> world;
    plat::Ref<net::NetworkRunner> runner;
    game::InputManager* input = nullptr;
    plat::Ref<Player> player;
    plat::Ref<ControllerKCC> kcc;
    std::string failure;
};

constexpr int kRates[] = {24, 30, 40, 60, 144};

std::unique_ptr<LevelPlayer> Started(int fps) {
    auto p = std::make_unique<LevelPlayer>(fps);
    EXPECT_TRUE(p->Start()) << fps << " frames a second: " << p->failure;
    return p;
}

TEST(TickInputTest, HoldingForwardForTwoSecondsWalksFourMetresAtEveryFrameRate) {
    for (int fps : kRates) {
        SCOPED_TRACE(std::to_string(fps) + " frames a second");
        auto p = Started(fps);
        if (!p->kcc) continue;
        ASSERT_TRUE(p->kcc->myAnimator) << "the player template carries the avatar's animator";
        const plat::Vector3 from = p->Position();
        p->Keys().QueueKey(KeyCode::W, true);
        bool walkAnimation = true, headBob = true;
        for (int frame = 0; frame < 2 * fps; ++frame) {
            p->Frames(1);
            if (frame < 2) continue;  // the first tick takes the key once the input manager polled it
            walkAnimation = walkAnimation && p->Avatar().GetBool("forward");
            headBob = headBob && p->HeadBob().GetFloat("Shake") == 1.0f;
        }
        p->Keys().QueueKey(KeyCode::W, false);
        p->Frames(6);  // a few ticks at any rate
        EXPECT_FALSE(p->Avatar().GetBool("forward"));
        EXPECT_EQ(p->HeadBob().GetFloat("Shake"), 0.0f);

        // 2 s of ticks at the walking speed of 2 m/s: the hold may start or
        // end a tick on either side of a frame, but no tick is lost.
        const plat::Vector3 walked = p->Position() - from;
        EXPECT_NEAR(walked.z, 4.0f, 0.05f);
        EXPECT_NEAR(walked.x, 0.0f, 1e-3f);
        EXPECT_TRUE(walkAnimation) << "the avatar's walk stayed on while W was held";
        EXPECT_TRUE(headBob) << "the walking head bob stayed on while W was held";
    }
}

// A held jump key jumps again whenever the cooldown allows: at 0, about 1.1
// and about 2.2 s, whatever the frame rate.
TEST(TickInputTest, HoldingJumpJumpsThreeTimesInTwoAndAHalfSecondsAtEveryFrameRate) {
    for (int fps : kRates) {
        SCOPED_TRACE(std::to_string(fps) + " frames a second");
        auto p = Started(fps);
        if (!p->kcc) continue;
        ControllerKCC& k = *p->kcc;
        k.energyRegenSpeed = 0;  // exact sums
        k.energy = 1.0f;
        p->Keys().QueueKey(KeyCode::Space, true);
        int jumps = 0;
        bool wasJumping = false;
        float highest = p->Position().y;
        for (int frame = 0; frame < 5 * fps / 2; ++frame) {
            p->Frames(1);
            if (k.jump.Get() && !wasJumping) ++jumps;
            wasJumping = k.jump.Get();
            highest = std::max(highest, p->Position().y);
        }
        p->Keys().QueueKey(KeyCode::Space, false);
        p->Frames(2 * fps);
        EXPECT_EQ(jumps, 3);
        EXPECT_NEAR(k.energy.Get(), 0.25f, 1e-5f);
        EXPECT_GT(highest, 0.2f);  // the impulse lifted the body off the carpet
    }
}

// Pressed and released within one frame that runs no tick: the next tick
// still flips the jump bit, exactly once, and the player jumps once.
TEST(TickInputTest, APressShorterThanATickFlipsTheJumpBitOnce) {
    auto p = Started(144);
    ASSERT_TRUE(p->kcc);
    ControllerKCC& k = *p->kcc;
    k.energyRegenSpeed = 0;
    k.energy = 1.0f;

    // At 144 frames a second the frame after a ticking frame runs no tick.
    for (int i = 0; i < 5 && !p->FrameRanATick(); ++i) {
    }
    const uint32_t before = k._previousInputActions.Get();
    p->Keys().QueueTap(KeyCode::Space);
    EXPECT_FALSE(p->FrameRanATick()) << "the key went down and up between two ticks";
    EXPECT_EQ(k._previousInputActions.Get(), before);
    int flips = 0;
    uint32_t last = before;
    for (int frame = 0; frame < 144; ++frame) {
        p->Frames(1);
        if ((k._previousInputActions.Get() ^ last) & game::JUMP) ++flips;
        last = k._previousInputActions.Get();
    }
    EXPECT_EQ(flips, 1);
    EXPECT_NEAR(k.energy.Get(), 0.75f, 1e-5f);
}

}  // namespace
