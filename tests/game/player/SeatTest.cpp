// Getting into a seat and standing up again.
#include <gtest/gtest.h>

#include "game/core/ControllerKCC.h"
#include "game/player/PlayerSupport.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/CharacterController.h"

using namespace playertest;
using plat::Quaternion;
using plat::Vector3;

namespace {

TEST_F(PlayerSessionTest, StandingUpPutsThePlayerBackWhereItGotInWithItsControlsOn) {
    PlayerPeer& a = AddPeer({"alice"});
    plat::Ref<Player> alice = SpawnOwn(a, {4, 0, 1});
    Seconds(7.5);  // the round starts and the controls come on
    // Stays open to the end of the test, because CommonVars::Get() below must answer for this
    // world.
    plat::CurrentWorldScope scope(*a.world);
    ASSERT_TRUE(alice->gameStarted.Get());
    plat::Transform& me = alice->gameObject->transform;
    plat::GameObject* seat = a.world->CreateGameObject("Seat 1");
    // The seat is about 17 m from the spawn point, so the 10 m check below cannot pass unless the
    // player was really moved. Its yaw of 90 differs from the player's 300, which tells the two
    // facings apart later.
    seat->transform.SetPositionAndRotation({-12, 1, 7}, Quaternion::Euler(0, 90, 0));
    alice->kcc->SetLookRotation(Quaternion::Euler(0, 300, 0));
    cluster.Step(2);
    // A copy, not a reference, since the transform moves into the seat.
    const Vector3 door = me.Position();
    ASSERT_NEAR(door.x, 4.0f, 0.05f);
    ASSERT_NEAR(door.z, 1.0f, 0.05f);

    // The value is the seat object's name, and the player ends up parented to the object so named.
    alice->inAVehicle = "Seat 1";
    cluster.Step(4);
    ASSERT_EQ(me.Parent(), &seat->transform);
    EXPECT_GT(plat::Distance(me.Position(), door), 10.0f);  // sitting in the seat
    EXPECT_FALSE(alice->kcc->Enabled());
    EXPECT_FALSE(alice->controllerKCC->Enabled());

    // Getting out picks the door to stand at (here, where she got in).
    alice->carDoorPos = door;
    // The door pose is set before inAVehicle changes, so it is in place when the next step runs.
    alice->carDoorRot = Quaternion::Euler(0, 300, 0);
    alice->inAVehicle = "";
    cluster.Step(4);
    EXPECT_EQ(me.Parent(), game::CommonVars::Get().playersParent.Get());
    EXPECT_LT(plat::Distance(me.Position(), door), 0.05f) << "at " << me.Position().x << ", " << me.Position().y
                                                          << ", " << me.Position().z;
    // A facing left over from the seat would read 90 here.
    EXPECT_NEAR(alice->kcc->LookYaw(), 300.0f, 0.5f);
    EXPECT_TRUE(alice->kcc->Enabled());
    EXPECT_TRUE(alice->controllerKCC->Enabled());
    EXPECT_TRUE(alice->myCollider->Enabled());
}

}  // namespace
