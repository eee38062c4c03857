// Walking, running and jumping with stamina on the character controller,
// the look input of each tick, the vehicle rule and the proxies.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/FollowButDontRotateLOL.h"
#include "game/core/KCCCamera.h"
#include "game/movement/MovementPeers.h"
#include "platform/core/Input.h"

using namespace movement_test;
using plat::KeyCode;
using plat::Vector3;

namespace {

constexpr float kTick = 1.0f / 60.0f;

void ExpectNear(Vector3 a, Vector3 b, float eps, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

plat::Animation& Blink(Peer& p) { return *p.world->Find("Energy Bar")->GetComponent<plat::Animation>(); }

class ControllerKCCTest : public MovementPeers {};

TEST_F(ControllerKCCTest, ARunnerSpendsItsEnergyThenWalksAndTheBarBlinks) {
    Peer& a = AddPeer();
    const net::NetworkId id = SpawnPlayer(a, {0, 0, 0});
    a.world->MakeCurrent();
    ControllerKCC& k = a.Mine();
    EXPECT_FLOAT_EQ(k.energyConsumptionSpeed, 0.5f);  // an empty rank changes nothing
    k.energy = 0.1f;
    Hold(a, {KeyCode::W, KeyCode::LeftShift});
    cluster.Step(3);

    // 0.1 at 0.5 a second: about 12 ticks at 2.5 times the walking speed.
    int runningTicks = 0;
    while (a.In([&] { return k.energy.Get() > 0; }) && runningTicks < 60) {
        const Vector3 before = a.Position(id);
        cluster.Step(1);
        a.world->MakeCurrent();
        EXPECT_FLOAT_EQ(k.characterSpeed, 5.0f);
        EXPECT_NEAR((a.Position(id) - before).z, 5.0f * kTick, 1e-3f);
        ++runningTicks;
    }
    EXPECT_GE(runningTicks, 10);
    EXPECT_LE(runningTicks, 13);
    a.world->MakeCurrent();
    EXPECT_LE(k.energy.Get(), 0.0f);
    EXPECT_GT(k.energy.Get(), -0.5f * kTick - 1e-6f);  // the last running tick went just below 0
    EXPECT_FLOAT_EQ(UIStuff::Get().energyBar->FillAmount(), 0.0f);
    EXPECT_FALSE(Blink(a).IsPlaying());

    // Still holding run: it walks, the bar blinks, nothing more is spent.
    const float spent = k.energy;
    const Vector3 before = a.Position(id);
    cluster.Step(1);
    a.world->MakeCurrent();
    EXPECT_TRUE(Blink(a).IsPlaying());
    EXPECT_FLOAT_EQ(k.characterSpeed, 2.0f);
    cluster.Step(29);
    a.world->MakeCurrent();
    EXPECT_NEAR((a.Position(id) - before).z, 2.0f * 30 * kTick, 0.02f);
    EXPECT_FLOAT_EQ(k.energy, spent);
    EXPECT_FALSE(k.myAnimator);  // the fixture has no avatar: the frame step has nothing to feed

    // Letting go of run refills at 0.1 a second.
    Hold(a, {KeyCode::LeftShift}, false);
    cluster.Step(61);
    a.world->MakeCurrent();
    EXPECT_NEAR(k.energy.Get(), spent + 0.1f, 0.004f);
    EXPECT_FLOAT_EQ(k.characterSpeed, 2.0f);
}

TEST_F(ControllerKCCTest, HeldDirectionsGiveTheMovementTheHeadBobAndTheCost) {
    Peer& a = AddPeer();
    const net::NetworkId id = SpawnPlayer(a, {0, 0, 0});
    const float d = 1.0f / std::sqrt(2.0f);
    struct Row {
        const char* what;
        std::vector<KeyCode> keys;
        plat::Vector2 input;
        Vector3 dir;
        float shake;
        float speed;
        bool spends;
    } rows[] = {
        {"forward", {KeyCode::W}, {1, 0}, {0, 0, 1}, 1, 2, false},
        {"left alone bobs too", {KeyCode::A}, {0, -1}, {-1, 0, 0}, 1, 2, false},
        {"forward and left, normalised", {KeyCode::W, KeyCode::A}, {1, -1}, {-d, 0, d}, 1, 2, false},
        {"backward and right", {KeyCode::S, KeyCode::D}, {-1, 1}, {d, 0, -d}, 1, 2, false},
        {"forward and backward stand still, running spends nothing",
         {KeyCode::W, KeyCode::S, KeyCode::LeftShift}, {-1, 0}, {0, 0, 0}, 1, 2, false},
        {"running forward", {KeyCode::W, KeyCode::LeftShift}, {1, 0}, {0, 0, 1}, 2, 5, true},
        {"nothing held", {}, {0, 0}, {0, 0, 0}, 0, 2, false},
    };
    const KeyCode all[] = {KeyCode::W, KeyCode::A, KeyCode::S, KeyCode::D, KeyCode::LeftShift};
    a.input->overrideDefaultInput = true;  // own keys: the named axes cannot hold both ends at once
    for (const Row& row : rows) {
        for (KeyCode key : all) a.Keys().QueueKey(key, false);
        for (KeyCode key : row.keys) a.Keys().QueueKey(key, true);
        a.In([&] { a.Mine().energy = 1.0f; });
        cluster.Step(3);
        a.world->MakeCurrent();
        ControllerKCC& k = a.Mine();
        const float energyBefore = k.energy;
        const Vector3 before = a.Position(id);
        cluster.Step(30);
        a.world->MakeCurrent();
        EXPECT_EQ(k.MovementInput.Get(), row.input) << row.what;
        ExpectNear(k.MovementDirection, row.dir, 1e-5f, row.what);
        EXPECT_FLOAT_EQ(k.camShake->GetFloat("Shake"), row.shake) << row.what;
        ExpectNear(Flat(a.Position(id) - before), row.dir * (row.speed * 30 * kTick), 0.01f, row.what);
        EXPECT_EQ(k.energy.Get() < energyBefore, row.spends) << row.what;
        EXPECT_EQ(k.running.Get(), row.keys.size() > 0 && row.keys.back() == KeyCode::LeftShift) << row.what;
    }
}

TEST_F(ControllerKCCTest, WalkingWithTheHeadBobOffFadesTheSwayOutThenBackIn) {
    Peer& a = AddPeer();
    SpawnPlayer(a, {0, 0, 0});
    a.world->MakeCurrent();
    ControllerKCC& k = a.Mine();
    plat::Animator& bob = *k.camShake.Get();
    bob.SetEnabled(false);  // the head-bob clip ended
    EXPECT_FLOAT_EQ(k.swayAmount, 5.0f);
    Hold(a, {KeyCode::W});
    cluster.Step(3);
    a.world->MakeCurrent();
    EXPECT_TRUE(k.lerp);
    EXPECT_EQ(k.b, 0.0f);
    cluster.Step(15);  // a quarter second into the half-second fade out
    a.world->MakeCurrent();
    EXPECT_GT(k.swayAmount, 1.0f);
    EXPECT_LT(k.swayAmount, 4.5f);
    cluster.Step(20);
    a.world->MakeCurrent();
    EXPECT_FLOAT_EQ(k.swayAmount, 0.0f);
    EXPECT_FALSE(k.lerp);
    EXPECT_TRUE(bob.Enabled());  // the head-bob takes over again
    k.FadeIn();
    cluster.Step(13);  // 0.2 s
    a.world->MakeCurrent();
    EXPECT_FLOAT_EQ(k.swayAmount, 5.0f);
    EXPECT_FALSE(k.lerp);
}

TEST_F(ControllerKCCTest, AJumpWaitsForTheCooldownAndTheEnergyGate) {
    Peer& a = AddPeer();
    const net::NetworkId id = SpawnPlayer(a, {0, 0, 0});
    a.world->MakeCurrent();
    ControllerKCC& k = a.Mine();
    k.energyRegenSpeed = 0;  // exact sums

    // Holding the key for 1 s jumps once: the cooldown holds the next one off.
    Hold(a, {KeyCode::Space});
    float highest = 0;
    for (int i = 0; i < 60; ++i) {
        cluster.Step(1);
        a.world->MakeCurrent();
        highest = std::max(highest, a.Position(id).y);
    }
    EXPECT_FLOAT_EQ(k.energy, 0.75f);
    EXPECT_GT(highest, 0.15f);  // the impulse lifted the body
    EXPECT_FALSE(k.jump.Get());
    EXPECT_EQ(k.jumpImpulse, 0.0f);

    // A second press once the cooldown is over jumps again; a press within
    // the cooldown does not.
    Hold(a, {KeyCode::Space}, false);
    cluster.Step(35);
    Hold(a, {KeyCode::Space});
    cluster.Step(5);
    a.world->MakeCurrent();
    EXPECT_FLOAT_EQ(k.energy, 0.5f);
    EXPECT_TRUE(k.jump.Get());
    Hold(a, {KeyCode::Space}, false);
    cluster.Step(5);
    Hold(a, {KeyCode::Space});
    cluster.Step(5);
    Hold(a, {KeyCode::Space}, false);
    a.world->MakeCurrent();
    EXPECT_FLOAT_EQ(k.energy, 0.5f);

    struct Gate {
        float energy;
        float after;
        bool jumps;
    } gates[] = {{0.26f, 0.26f, false}, {0.27f, 0.02f, true}};
    for (const Gate& g : gates) {
        cluster.Step(80);  // the cooldown is over
        a.world->MakeCurrent();
        Blink(a).Stop();
        k.energy = g.energy;
        Hold(a, {KeyCode::Space});
        cluster.Step(3);
        Hold(a, {KeyCode::Space}, false);
        a.world->MakeCurrent();
        EXPECT_NEAR(k.energy.Get(), g.after, 1e-6f) << g.energy;
        EXPECT_EQ(k.jump.Get(), g.jumps) << g.energy;
        EXPECT_EQ(Blink(a).IsPlaying(), !g.jumps) << g.energy;
    }
}

TEST_F(ControllerKCCTest, LookSpeedPerSecondIsTheSameAt30And120Frames) {
    Peer& slow = AddPeer(1.0 / 30.0);
    Peer& fast = AddPeer(1.0 / 120.0);
    SpawnPlayer(slow, {-2, 0, 0});
    SpawnPlayer(fast, {2, 0, 0});
    auto look = [](Peer& p) {
        p.world->MakeCurrent();
        auto* kcc = p.player->GetComponent<plat::CharacterController>();
        return std::pair{kcc->LookYaw(), kcc->LookPitch()};
    };
    const auto [slowYaw0, slowPitch0] = look(slow);
    const auto [fastYaw0, fastPitch0] = look(fast);
    // One second of mouse movement at each rate: 120 pixels right, 40 up.
    for (int frame = 0; frame < 120; ++frame) {
        if (frame < 30) slow.Keys().QueueMouseDelta({4, 4.0f / 3.0f});
        fast.Keys().QueueMouseDelta({1, 1.0f / 3.0f});
        cluster.Step(1);
    }
    cluster.Step(2);
    const auto [slowYaw, slowPitch] = look(slow);
    const auto [fastYaw, fastPitch] = look(fast);
    // "Mouse X" is 0.1 a pixel; the default view sensitivity 0.5 gives 3 (yaw) and 2.5 (pitch).
    EXPECT_NEAR(slowYaw - slowYaw0, 36.0f, 1e-3f);
    EXPECT_NEAR(fastYaw - fastYaw0, 36.0f, 1e-3f);
    EXPECT_NEAR(slowPitch - slowPitch0, -10.0f, 1e-3f);  // looking up
    EXPECT_NEAR(fastPitch - fastPitch0, -10.0f, 1e-3f);

    // The first-person camera follows the pitch, without yaw.
    fast.world->MakeCurrent();
    plat::Transform* cam = fast.player->gameObject->transform.Find("Camera Root/Look Root/Player Camera");
    ASSERT_NE(cam, nullptr);
    const Vector3 camForward = cam->LocalRotation() * Vector3::Forward();
    EXPECT_NEAR(camForward.x, 0.0f, 1e-4f);
    EXPECT_NEAR(camForward.y, std::sin(10.0f * 3.14159265f / 180.0f), 1e-4f);

    // While paused the mouse turns nothing, and nothing is kept for later.
    fast.In([] { CommonVars::Get().paused = true; });
    fast.Keys().QueueMouseDelta({50, 0});
    cluster.Step(4);
    fast.In([] { CommonVars::Get().paused = false; });
    cluster.Step(4);
    EXPECT_NEAR(look(fast).first, fastYaw, 1e-4f);
}

TEST_F(ControllerKCCTest, ProxiesFollowTheNetworkedDirectionUnlessTheLocalPlayerSits) {
    Peer& a = AddPeer();
    Peer& b = AddPeer();
    const net::NetworkId aId = SpawnPlayer(a, {-3, 0, 0});
    const net::NetworkId bId = SpawnPlayer(b, {3, 0, 0});
    cluster.Step(5);

    // B walks forward; on A its copy moves along the shared direction.
    Hold(b, {KeyCode::W});
    cluster.Step(10);
    Vector3 bOnA = a.In([&] { return a.Position(bId); });
    cluster.Step(30);
    a.world->MakeCurrent();
    ExpectNear(a.Kcc(bId)->MovementDirection, {0, 0, 1}, 1e-5f, "B's direction on A");
    EXPECT_NEAR((a.Position(bId) - bOnA).z, 2.0f * 30 * kTick, 0.02f);

    // B's copy turns on A. B's name tag rides above it without turning, and
    // B's billboard faces the way A's camera faces; B never sees its own tag.
    a.In([&] { a.Copy(bId)->gameObject->transform.SetRotation(plat::Quaternion::Euler(0, 90, 0)); });
    cluster.Step(1);
    auto tagOf = [](Peer& p, net::NetworkId id) -> game::FollowButDontRotateLOL* {
        p.world->MakeCurrent();
        for (auto* tag : p.world->FindObjectsOfType<game::FollowButDontRotateLOL>(true))
            if (tag->toFollow.Get() == &p.Copy(id)->gameObject->transform) return tag;
        return nullptr;
    };
    game::FollowButDontRotateLOL* tagOnA = tagOf(a, bId);
    ASSERT_NE(tagOnA, nullptr);
    EXPECT_TRUE(tagOnA->gameObject->ActiveInHierarchy());
    EXPECT_EQ(tagOnA->GetTransform().Parent(), nullptr);
    ExpectNear(tagOnA->GetTransform().Position(), a.Position(bId) + Vector3{0, 2.2f, 0}, 1e-4f, "tag on A");
    const Vector3 tagForward = tagOnA->GetTransform().Forward();
    ExpectNear(tagForward, Vector3::Forward(), 1e-5f, "the tag keeps its rotation");
    plat::Transform* billboard = a.Copy(bId)->gameObject->transform.Find("Billboard");
    plat::GameObject* aCamera = a.world->FindWithTag("MainCamera");
    ASSERT_NE(aCamera, nullptr);
    ExpectNear(billboard->Forward(), aCamera->transform.Forward(), 1e-4f, "billboard");
    a.In([&] { a.Copy(bId)->gameObject->transform.SetRotation(plat::Quaternion::Identity()); });
    game::FollowButDontRotateLOL* ownTag = tagOf(b, bId);
    ASSERT_NE(ownTag, nullptr);
    EXPECT_FALSE(ownTag->gameObject->ActiveSelf());

    // A sits down: no controller moves on A, not its own and not B's copy.
    a.In([&] { a.player->GetComponent<Player>()->inAVehicle = "Seat 0"; });
    Hold(a, {KeyCode::W});
    cluster.Step(3);
    const Vector3 aOnA = a.In([&] { return a.Position(aId); });
    bOnA = a.In([&] { return a.Position(bId); });
    const Vector3 bOnB = b.In([&] { return b.Position(bId); });
    cluster.Step(30);
    ExpectNear(a.In([&] { return a.Position(aId); }), aOnA, 1e-5f, "A on A");
    ExpectNear(a.In([&] { return a.Position(bId); }), bOnA, 1e-5f, "B on A");
    EXPECT_GT(b.In([&] { return b.Position(bId); }).z - bOnB.z, 0.9f);  // B is not seated

    // A stands up: both move again on A.
    a.In([&] { a.player->GetComponent<Player>()->inAVehicle = ""; });
    cluster.Step(30);
    EXPECT_GT(a.In([&] { return a.Position(aId); }).z - aOnA.z, 0.5f);
    EXPECT_GT(a.In([&] { return a.Position(bId); }).z - bOnA.z, 0.5f);
}

TEST_F(ControllerKCCTest, TheRankSetsTheRunningCost) {
    struct Row {
        const char* rank;
        float base;
        float cost;
    } rows[] = {
        {"150", 0.1f, 0.1f - 0.06f}, {"0", 0.1f, 0.1f},     {"199", 0.1f, 0.1f - 0.0796f},
        {"200", 0.1f, 0.02f},        {"9000", 0.1f, 0.02f}, {"99999999999999999999999", 0.1f, 0.02f},
        {"VIP", 0.1f, 0.02f},        {"A", 0.1f, 0.02f},    {"PRO", 0.1f, 0.02f},
        {"ART", 0.1f, 0.02f},        {"$", 0.1f, 0.02f},    {"150", 0.05f, 0.02f},  // never below the top ranks' cost
        {"", 0.1f, 0.1f},            {"x7", 0.1f, 0.1f},    {"15a", 0.1f, 0.1f},
        {"-5", 0.1f, 0.1f},          {"MOD", 0.1f, 0.1f},   {"VIP", 0.01f, 0.01f},  // a cheaper scene value stays
    };
    for (const Row& r : rows)
        EXPECT_NEAR(ControllerKCC::EnergyCostForRank(r.base, r.rank), r.cost, 1e-6f) << r.rank << " " << r.base;

    // Applied once, when the controller is created, from the local account.
    rankText = "150";
    Peer& a = AddPeer();
    a.world->MakeCurrent();
    plat::GameObject* made = a.world->Instantiate(kPlayerTemplate);
    EXPECT_NEAR(made->GetComponent<ControllerKCC>()->energyConsumptionSpeed, 0.5f - 0.06f, 1e-6f);
}

}  // namespace
