// The kinematic character controller on the room fixture: a floor, a wall
// at z 4.5..5.5, a 0.2 m step (x -10..-4) and a 0.5 m step (x 4..10).
#include <algorithm>
#include <cmath>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

constexpr float kTick = 1.0f / 60.0f;
constexpr float kSkin = CharacterController::kSkin;

class CharacterControllerTest : public PhysicsFixture {
protected:
    void SetUp() override {
        LoadFixture("room.json");
        player = world->Find("Player")->GetComponent<CharacterController>();
    }
    void Ticks(int n, Vector3 velocity = {}, float jump = 0) {
        for (int i = 0; i < n; ++i) player->Move(velocity, jump, kTick);
    }
    Vector3 Pos() const { return player->Position(); }
    CharacterController* player = nullptr;
};

TEST_F(CharacterControllerTest, FallsThenStandsStillOnTheFloor) {
    Ticks(60);
    EXPECT_TRUE(player->IsGrounded());
    EXPECT_NEAR(Pos().y, kSkin, 0.005);
    const Vector3 settled = Pos();
    Ticks(120);
    EXPECT_TRUE(player->IsGrounded());
    EXPECT_NEAR(Distance(Pos(), settled), 0, 1e-4);
    EXPECT_NEAR(player->Velocity().Magnitude(), 0, 1e-3);
}

TEST_F(CharacterControllerTest, WalkingIntoTheWallSlidesAlongIt) {
    Ticks(30);
    Ticks(150, {2, 0, 2});  // 45 degrees into the wall's face at z = 4.5
    EXPECT_NEAR(Pos().z, 4.5f - 0.3f - kSkin, 0.02);
    EXPECT_GT(Pos().x, 4.5f);  // the along-wall part of 2.5 s at 2 m/s is kept
    EXPECT_NEAR(Pos().y, kSkin, 0.01);
    EXPECT_TRUE(player->IsGrounded());
    EXPECT_NEAR(player->Velocity().z, 0, 0.05);  // velocity reads the motion that happened
    EXPECT_NEAR(player->Velocity().x, 2, 0.05);
}

TEST_F(CharacterControllerTest, ClimbsALowStepButNotAHighOne) {
    struct Row {
        const char* step;
        float dirX;
        float endY;
        bool pastTheEdge;
    };
    const Row rows[] = {{"0.2 m", -1, 0.2f + kSkin, true}, {"0.5 m", 1, kSkin, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        SetUp();
        Ticks(30);
        Ticks(150, {2 * row.dirX, 0, 0});  // 5 m toward the step, whose edge is 4 m away
        Ticks(30);
        EXPECT_NEAR(Pos().y, row.endY, 0.01);
        EXPECT_EQ(std::fabs(Pos().x) > 4, row.pastTheEdge);
        if (!row.pastTheEdge) {
            EXPECT_NEAR(std::fabs(Pos().x), 4 - 0.3f - kSkin, 0.02);
        }
        EXPECT_TRUE(player->IsGrounded());
    }
}

TEST_F(CharacterControllerTest, WalksUpSlopesUpToTheLimitAtFullSpeed) {
    struct Row {
        float degrees;
        bool climbs;
    };
    for (const Row row : {Row{30, true}, Row{45, true}, Row{60, false}}) {
        SCOPED_TRACE(row.degrees);
        SetUp();
        // A ramp whose foot is at z = -9, rising toward -z.
        const Quaternion tilt = Quaternion::Euler(row.degrees, 0, 0);
        const Vector3 foot{14, 0, -9};
        Box("Ramp", foot - tilt * Vector3{0, 0.25f, 4}, {4, 0.5f, 8})->transform.SetRotation(tilt);
        player->Teleport({14, 0.3f, -6});
        Ticks(30);
        Ticks(180, {0, 0, -2});
        if (row.climbs) {
            EXPECT_NEAR(Pos().z, -12, 0.05);  // 6 m of horizontal progress: the full speed
            // The rounded bottom rests on the slope beside the pivot.
            const float a = row.degrees * 3.14159265f / 180;
            EXPECT_NEAR(Pos().y, 3 * std::tan(a) + (0.3f + kSkin) / std::cos(a) - 0.3f, 0.01);
            EXPECT_TRUE(player->IsGrounded());
        } else {
            EXPECT_GT(Pos().z, -9);
            EXPECT_NEAR(Pos().y, kSkin, 0.01);
        }
    }
}

TEST_F(CharacterControllerTest, JumpImpulseLiftsOncePerGrounding) {
    Ticks(60);
    const float ground = Pos().y;
    float apex = ground;
    int airborne = 0;
    // The game passes the impulse on every tick for 0.1 s.
    for (int i = 0; i < 60; ++i) {
        player->Move({}, i < 6 ? 4.0f : 0.0f, kTick);
        apex = std::max(apex, Pos().y);
        airborne += !player->IsGrounded();
    }
    EXPECT_NEAR(apex - ground, 0.20f, 0.02f);
    EXPECT_NEAR(airborne * kTick, 0.2f, 0.05f);
    EXPECT_TRUE(player->IsGrounded());

    // Holding the impulse never adds height in the air: each jump starts from the ground.
    float heldApex = ground;
    for (int i = 0; i < 60; ++i) {
        player->Move({}, 4.0f, kTick);
        heldApex = std::max(heldApex, Pos().y);
    }
    EXPECT_NEAR(heldApex - ground, 0.20f, 0.02f);
}

TEST_F(CharacterControllerTest, TeleportSkipsTheSweepAndResetsVelocity) {
    Ticks(30);
    Ticks(10, {0, 0, 2});
    ASSERT_GT(player->Velocity().Magnitude(), 1);
    const uint32_t count = player->TeleportCount();
    player->Teleport({0, 0.5f, 8});  // behind the wall
    EXPECT_EQ(Pos(), (Vector3{0, 0.5f, 8}));
    EXPECT_EQ(player->Velocity(), Vector3::Zero());
    EXPECT_FALSE(player->IsGrounded());
    EXPECT_EQ(player->TeleportCount(), count + 1);
    Ticks(30);
    EXPECT_NEAR(Pos().z, 8, 1e-4);
    EXPECT_TRUE(player->IsGrounded());
}

TEST_F(CharacterControllerTest, WithoutAShapeItCollidesWithNothing) {
    Ticks(30);
    player->SetShape(std::nullopt);
    Ticks(200, {0, 0, 2});  // through the wall, and through the floor
    EXPECT_GT(Pos().z, 5.5f);
    EXPECT_LT(Pos().y, -1);
    EXPECT_FALSE(player->IsGrounded());
    EXPECT_FALSE(Physics().Raycast({Pos().x, Pos().y + 1, Pos().z - 5}, {0, 0, 1}, 10, LayerMask::Of({6})));
}

TEST_F(CharacterControllerTest, EnablingAdoptsThePoseWrittenWhileDisabled) {
    Ticks(30);
    player->SetEnabled(false);
    Ticks(30, {0, 0, 2});  // ignored while disabled: no gravity either
    player->gameObject->transform.SetPositionAndRotation({3, 1, -2}, Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(Pos(), (Vector3{3, 1, -2}));
    player->SetEnabled(true);
    EXPECT_NEAR(player->LookYaw(), 90, 1e-3);
    EXPECT_EQ(player->Velocity(), Vector3::Zero());
    Ticks(60);
    EXPECT_NEAR(Pos().x, 3, 1e-4);
    EXPECT_NEAR(Pos().z, -2, 1e-4);
    EXPECT_NEAR(Pos().y, kSkin, 0.005);
}

TEST_F(CharacterControllerTest, LookRotationTurnsTheBodyByYawOnly) {
    player->AddLookRotation(30, 90);
    // +yaw turns forward (+z) toward right (+x); right = up x forward.
    const Transform& t = player->gameObject->transform;
    EXPECT_NEAR(Distance(t.Forward(), {1, 0, 0}), 0, 1e-5);
    EXPECT_NEAR(Distance(t.Right(), Cross(Vector3::Up(), t.Forward())), 0, 1e-5);
    EXPECT_NEAR(player->LookPitch(), 30, 1e-4);
    player->AddLookRotation(100, 300);
    EXPECT_NEAR(player->LookPitch(), 89, 1e-4);
    EXPECT_NEAR(player->LookYaw(), 30, 1e-3);
    // Positive pitch looks down.
    player->SetLookRotation(Quaternion::Euler(20, 45, 0));
    EXPECT_NEAR(player->LookPitch(), 20, 1e-3);
    EXPECT_NEAR(player->LookYaw(), 45, 1e-3);
    EXPECT_LT((Quaternion::Euler(20, 45, 0) * Vector3::Forward()).y, 0);
}

}  // namespace
}  // namespace physics_test
