// Rigid bodies and the contact events delivered on them.
#include "PhysicsFixture.h"

namespace physics_test {
namespace {

// Sets the same centre of mass in every fixed step, as the car does.
struct CenterOfMassSetter : Component {
    // Below the pivot and so off the box's own centre, which makes every call a real shift.
    Vector3 value{0, -0.8f, 0};
    void OnFixedStep() override { GetComponent<Rigidbody>()->SetCenterOfMass(value); }
};

class BodiesTest : public PhysicsFixture {
protected:
    // Centred at -0.5 and 1 thick, so its top is at y = 0 and a 1 m crate rests with its centre at
    // 0.5.
    void Floor() { Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }
};

TEST_F(BodiesTest, FallsAndComesToRestOnTheFloor) {
    Floor();
    Rigidbody* b = Body("Crate", {0, 3, 0}, {1, 1, 1});
    world->Step(100);
    EXPECT_NEAR(b->gameObject->transform.Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(b->Velocity().Magnitude(), 0, 0.05f);
    EXPECT_EQ(b->Position(), b->gameObject->transform.Position());
}

TEST_F(BodiesTest, ForceWakesASleepingBodyAndActsInExactlyOneStep) {
    Rigidbody* b = Body("Crate", {0, 5, 0}, {1, 1, 1}, 2, false);
    world->Step(1);
    b->Sleep();
    ASSERT_TRUE(b->IsSleeping());
    b->AddForce({10, 0, 0});
    world->Step(1);
    EXPECT_FALSE(b->IsSleeping());
    // 10 N over one 0.02 s step on 2 kg gives 0.1 m/s. Were the force kept, the three steps that
    // follow would bring it to 0.4.
    EXPECT_NEAR(b->Velocity().x, 10 * 0.02f / 2, 1e-5);
    world->Step(3);
    EXPECT_NEAR(b->Velocity().x, 0.1f, 1e-5);
}

TEST_F(BodiesTest, ForceFromFrameCodeWaitsForTheNextStep) {
    world->SetFrameDt(0.01);  // a fixed step every other frame
    Rigidbody* b = Body("Crate", {0, 5, 0}, {1, 1, 1}, 2, false);
    world->Step(2);
    // Of the next two frames only one runs a fixed step. The force must survive a frame without
    // one, then act once: the four frames after that hold two more steps and leave the speed at
    // 0.1.
    b->AddForce({10, 0, 0});
    world->Step(1);
    world->Step(1);
    const float once = b->Velocity().x;
    world->Step(4);
    EXPECT_NEAR(once, 0.1f, 1e-5);
    EXPECT_NEAR(b->Velocity().x, 0.1f, 1e-5);
}

// The plain body is the reference, 10 m away so that the two don't touch. 250 steps of 0.02 s at 1
// m/s make 5 m. An error of only 0.001 m per call would add up to 0.25 m, far over the tolerance.
TEST_F(BodiesTest, CenterOfMassSetEveryStepCausesNoDrift) {
    Rigidbody* moved = Body("WithSetter", {0, 0, 0}, {2, 1, 4}, 1500, false);
    moved->gameObject->AddComponent<CenterOfMassSetter>();
    Rigidbody* plain = Body("Plain", {0, 0, 10}, {2, 1, 4}, 1500, false);
    moved->SetVelocity({1, 0, 0});
    plain->SetVelocity({1, 0, 0});
    world->Step(250);
    const Vector3 a = moved->gameObject->transform.Position();
    const Vector3 b = plain->gameObject->transform.Position();
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.x, 5, 1e-3);
    EXPECT_NEAR(Angle(moved->gameObject->transform.Rotation(), Quaternion::Identity()), 0, 1e-3);
}

TEST_F(BodiesTest, MovingTheCenterOfMassKeepsThePoseAndThePointVelocities) {
    Rigidbody* b = Body("Spinner", {0, 0, 0}, {1, 1, 1}, 1, false);
    world->Step(1);
    b->SetAngularVelocity({0, 2, 0});
    b->SetCenterOfMass({1, 0, 0});
    EXPECT_EQ(b->gameObject->transform.Position(), Vector3::Zero());
    // Position() stays at the pivot, not at the new centre of mass.
    EXPECT_NEAR(b->Position().SqrMagnitude(), 0, 1e-10);
    // The pivot was at rest; the new centre moves as a point of the spinning body.
    EXPECT_NEAR(Distance(b->Velocity(), {0, 0, -2}), 0, 1e-5);
}

TEST_F(BodiesTest, KinematicBodyReportsTheVelocityOfItsMove) {
    Rigidbody* b = Body("Remote", {0, 0, 0}, {1, 1, 1});
    b->SetKinematic(true);
    world->Step(1);
    b->MoveKinematic({0.1f, 0, 0}, Quaternion::Identity());
    world->Step(1);
    // 0.1 m in one 0.02 s step is 5 m/s. The next step has no move, so the derived velocity falls
    // back to zero.
    EXPECT_NEAR(Distance(b->Velocity(), {5, 0, 0}), 0, 1e-3);
    EXPECT_NEAR(b->gameObject->transform.Position().x, 0.1f, 1e-5);
    world->Step(1);
    EXPECT_NEAR(b->Velocity().Magnitude(), 0, 1e-4);
    // Made dynamic again, it keeps the last derived velocity.
    b->MoveKinematic({0.2f, 0, 0}, Quaternion::Identity());
    world->Step(1);
    b->SetKinematic(false);
    // Read without a step in between, so this is the velocity of the last kinematic move, again
    // 0.1 m in 0.02 s.
    EXPECT_NEAR(b->Velocity().x, 5, 1e-3);
}

TEST_F(BodiesTest, TransformWriteTeleportsAndKeepsVelocity) {
    Rigidbody* b = Body("Crate", {0, 0, 0}, {1, 1, 1}, 1, false);
    b->SetVelocity({1, 0, 0});
    world->Step(1);
    b->gameObject->transform.SetPosition({10, 0, 0});
    world->Step(1);
    // The step starts from the written position and adds 1 m/s times 0.02 s. Taking the jump for
    // motion would give about 499 m/s instead of 1.
    EXPECT_NEAR(b->gameObject->transform.Position().x, 10.02f, 1e-4);
    EXPECT_NEAR(b->Velocity().x, 1, 1e-5);
}

TEST_F(BodiesTest, LayerOutsideTheMatrixFallsThroughFromTheNextStep) {
    Floor();
    Rigidbody* b = Body("Crate", {0, 0.5f, 0}, {1, 1, 1});
    world->Step(50);
    ASSERT_NEAR(b->gameObject->transform.Position().y, 0.5f, 0.05f);
    // The crate already rests on the floor, so the change has to end a contact that exists, not
    // just prevent new ones.
    b->gameObject->SetLayer(6);
    world->Step(25);
    EXPECT_LT(b->gameObject->transform.Position().y, -0.5f);
}

TEST_F(BodiesTest, HeadOnHitBeginsOnceWithThePreSolveRelativeVelocity) {
    Rigidbody* a = Body("A", {-2, 0, 0}, {1, 1, 1}, 1, false);
    Rigidbody* b = Body("B", {2, 0, 0}, {1, 1, 1}, 1, false);
    auto* logA = a->gameObject->AddComponent<EventLog>();
    auto* logB = b->gameObject->AddComponent<EventLog>();
    a->SetVelocity({5, 0, 0});
    b->SetVelocity({-5, 0, 0});
    // The faces are 3 m apart and close at 10 m/s, so they meet after about 0.3 s, or 15 of the 40
    // steps.
    world->Step(40);
    ASSERT_FALSE(logA->collisions.empty());
    EXPECT_EQ(logA->lines.front(), "begin B");
    EXPECT_EQ(logA->Count("begin B"), 1);
    EXPECT_GT(logA->Count("touch B"), 0);
    // Each side gets its own velocity minus the other's: 5 - (-5) = 10 for A and -10 for B.
    EXPECT_NEAR(logA->collisions.front().relativeVelocity.x, 10, 0.2f);
    EXPECT_NEAR(logB->collisions.front().relativeVelocity.x, -10, 0.2f);
    EXPECT_NEAR(logA->collisions.front().normal.x, -1, 1e-3);  // from B toward A
    EXPECT_EQ(logA->collisions.front().rigidbody.Get(), b);
    // After the solver the approach is gone.
    EXPECT_LT(std::abs(a->Velocity().x - b->Velocity().x), 1);
}

TEST_F(BodiesTest, KinematicPairsDeliverOnlyWithADynamicBody) {
    Rigidbody* dynamic = Body("Driven", {-2, 0, 0}, {1, 1, 1}, 1, false);
    Rigidbody* remote = Body("Remote", {0, 0, 0}, {1, 1, 1});
    Rigidbody* mover = Body("Mover", {0, 0, 5}, {1, 1, 1});
    Rigidbody* parked = Body("Parked", {2, 0, 5}, {1, 1, 1});
    // Two pairs 5 m apart in z: a dynamic body running into a kinematic one, and a kinematic one
    // pushed into another.
    for (Rigidbody* k : {remote, mover, parked}) k->SetKinematic(true);
    auto* driven = dynamic->gameObject->AddComponent<EventLog>();
    auto* remoteLog = remote->gameObject->AddComponent<EventLog>();
    auto* moverLog = mover->gameObject->AddComponent<EventLog>();
    auto* parkedLog = parked->gameObject->AddComponent<EventLog>();
    dynamic->SetVelocity({2, 0, 0});
    for (int i = 1; i <= 60; ++i) {
        // Mover's face reaches Parked's at step 20, with its centre at x = 1; it stops at 1.5,
        // half a metre inside. The empty logs below therefore come from a real overlap.
        mover->MoveKinematic({std::min(0.05f * i, 1.5f), 0, 5}, Quaternion::Identity());
        world->Step(1);
    }
    EXPECT_EQ(driven->Count("begin Remote"), 1);
    EXPECT_EQ(remoteLog->Count("begin Driven"), 1);
    EXPECT_TRUE(moverLog->lines.empty());
    EXPECT_TRUE(parkedLog->lines.empty());
}

TEST_F(BodiesTest, SleepingBodyOnStaticGroundDeliversNothing) {
    Floor();
    Rigidbody* b = Body("Crate", {0, 0.6f, 0}, {1, 1, 1});
    auto* log = b->gameObject->AddComponent<EventLog>();
    world->Step(200);
    ASSERT_TRUE(b->IsSleeping());
    EXPECT_GT(log->Count("touch Floor"), 0);
    EXPECT_EQ(log->Count("begin Floor"), 1);
    // The floor has a collider but no rigid body, so the event carries none.
    EXPECT_FALSE(log->collisions.front().rigidbody);
    // Cleared once the crate sleeps, so any line found later comes from the steps that follow.
    log->lines.clear();
    world->Step(20);
    EXPECT_TRUE(log->lines.empty());
    // Woken while still touching, it goes on touching: no second begin.
    b->WakeUp();
    world->Step(1);
    // Compares the whole log: one step after waking gives exactly one touch, and no begin.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"touch Floor"}));
}

}  // namespace
}  // namespace physics_test
