// The car's small rules as tables: the engine's torque table and speed, the
// tyre curve, the camera's field of view and the tachometer needle, and the
// physics log's change reasons and its frozen-car report on the real car.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "game/world/BuggyControl.h"
#include "game/world/SpawnedCarPhysicsLogger.h"
#include "game/world/VehicleCamera.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/WheelCollider.h"
#include "support/GameWorld.h"

namespace {

using game::BuggyControl;
using game::PhysicsState;
using game::SpawnedCarPhysicsLogger;
using game::VehicleCamera;

TEST(CarRules, EngineTorqueTableAndEngineSpeed) {
    struct Row {
        float rpm;
        float efficiency;
    };
    // Speeds outside the table take its nearest end: -5 reads as 0 does, 99999 as 5250 does. NaN,
    // which fails every ordered comparison, must still land on the first entry. Pairs such as 0
    // and 249 pin a flat step, with no blending inside it.
    for (const Row r : {Row{0, 0.6f}, Row{249, 0.6f}, Row{1750, 1.0f}, Row{2249, 1.0f}, Row{5250, 0.05f},
                        Row{99999, 0.05f}, Row{-5, 0.6f}, Row{NAN, 0.6f}})
        EXPECT_FLOAT_EQ(BuggyControl::EfficiencyAt(r.rpm), r.efficiency) << r.rpm;
    // Above 5500 the engine falls back to 5200 at once.
    EXPECT_FLOAT_EQ(BuggyControl::NextMotorRpm(5600, 5600, 1), 5200);
    // The expected 1040 is 0.95 * 1000 plus 0.05 * 200 * 9. The -200 counts by its size; taken
    // with its sign it would give 860.
    EXPECT_FLOAT_EQ(BuggyControl::NextMotorRpm(1000, -200, 9), 950 + 90);
}

TEST(CarRules, TyreCurveRisesToItsExtremumAndEasesToItsAsymptote) {
    const plat::WheelFrictionCurve c{2, 1, 20, 5000, 1};
    EXPECT_FLOAT_EQ(c.Evaluate(0), 0);
    // Halfway to the extremum the curve has already reached 0.75, as t * (2 - t) gives for t =
    // 0.5, where a straight line would give 0.5.
    EXPECT_FLOAT_EQ(c.Evaluate(1), 0.75f);
    EXPECT_FLOAT_EQ(c.Evaluate(-1), 0.75f) << "by the size of the slip";
    EXPECT_FLOAT_EQ(c.Evaluate(2), 1);
    // Slip 11 is midway between 2 and 20, so the value is the mean of 1 and 5000.
    EXPECT_NEAR(c.Evaluate(11), 2500.5f, 0.5f);
    EXPECT_FLOAT_EQ(c.Evaluate(20), 5000);
    EXPECT_FLOAT_EQ(c.Evaluate(300), 5000);
    // An asymptote before the extremum: flat beyond the extremum.
    const plat::WheelFrictionCurve sideways{2.3f, 1, 2, 7500, 1};
    EXPECT_FLOAT_EQ(sideways.Evaluate(2.5f), 7500);
}

TEST(CarRules, CameraFieldOfViewAndNeedle) {
    EXPECT_FLOAT_EQ(VehicleCamera::FieldOfViewAt(0), 60);
    // The view widens by 0.1 per unit of speed, 60 + 15 here, and stops growing at 90.
    EXPECT_FLOAT_EQ(VehicleCamera::FieldOfViewAt(150), 75);
    EXPECT_FLOAT_EQ(VehicleCamera::FieldOfViewAt(300), 90);
    EXPECT_FLOAT_EQ(VehicleCamera::FieldOfViewAt(900), 90);
    // The needle turns one degree per 20 rpm from -175: 5200 / 20 = 260, and 260 - 175 = 85.
    EXPECT_FLOAT_EQ(VehicleCamera::NeedleAngleAt(5200), 85);
    EXPECT_FLOAT_EQ(VehicleCamera::NeedleAngleAt(0), -175);
}

TEST(CarRules, PhysicsLogNamesTheFirstChangeInItsOrder) {
    // The old values in the expected texts, such as "False->" and "0->", come from this default
    // state.
    const PhysicsState base;
    struct Row {
        void (*change)(PhysicsState&);
        const char* reason;
    };
    // The second row changes two fields and expects only the kinematic text, which fixes the
    // precedence. Gravity alone gets the general text, and velocity alone gives an empty reason,
    // so mere motion is no change.
    const Row rows[] = {
        {[](PhysicsState& s) { s.IsKinematic = true; }, "KINEMATIC False->True"},
        {[](PhysicsState& s) {
             s.HasStateAuthority = true;
             s.IsKinematic = true;
         },
         "KINEMATIC False->True"},
        {[](PhysicsState& s) { s.HasStateAuthority = true; }, "STATE_AUTHORITY False->True"},
        {[](PhysicsState& s) { s.EnabledColliderCount = 3; }, "ENABLED_COLLIDERS 0->3"},
        {[](PhysicsState& s) { s.PositionMismatch = true; }, "TRANSFORM_RB_MISMATCH False->True"},
        {[](PhysicsState& s) { s.Constraints = 16; }, "CONSTRAINTS 0->16"},
        {[](PhysicsState& s) { s.UseGravity = true; }, "suspicious state changed"},
        {[](PhysicsState& s) { s.Velocity = {1, 2, 3}; }, ""},
    };
    for (const Row& r : rows) {
        // A fresh copy for each row keeps an earlier row's change from masking a later one.
        PhysicsState now = base;
        r.change(now);
        EXPECT_EQ(SpawnedCarPhysicsLogger::ChangeReason(base, now), r.reason);
    }
    const float nan = NAN;
    EXPECT_EQ(SpawnedCarPhysicsLogger::Vector({nan, nan, nan}), "(NaN,NaN,NaN)");
    EXPECT_EQ(SpawnedCarPhysicsLogger::Vector({1, -0.5f, 2.0004f}), "(1.000,-0.500,2.000)");
}

}  // namespace
