// The shipped car on open flat ground, driven with the keyboard through the
// input manager: it pulls away through its gears, stops under the brake and
// slides sideways when steered at speed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "game/world/BuggyControl.h"
#include "platform/core/Input.h"
#include "platform/core/World.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "support/GameWorld.h"

namespace {

using game::BuggyControl;
using plat::KeyCode;

constexpr const char* kCar = "Templates/Vehicles/Free Corvand Motors Vizoziv.json";

class CarOnFlatGround : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::MakeGameWorld();
        plat::Json scene = plat::Json::parse(R"({"scene": "Car Test", "objects": [
            {"id": 1, "name": "Interface", "instance": "Templates/UI/Interface.json"},
            {"id": 2, "name": "InputManager", "instance": "Templates/UI/OnScreenControls.json"},
            {"id": 3, "name": "Ground", "transform": {"p": [0, -0.5, 0]},
             "components": [{"type": "BoxCollider", "fields": {"size": [3000, 1, 3000]}}]},
            {"id": 4, "name": "Vehicles", "tag": "VehiclesParent"}]})");
        world->GetAssets().PutJson("Scenes/Test/Car Test.scene", scene);
        ASSERT_TRUE(world->LoadSceneFileNow("Scenes/Test/Car Test.scene"));
        world->Step(2);
        // What the level's manager does: publish the scene's input manager.
        game::CommonVars::Get().inputManager.Reset(world->FindObjectOfType<game::InputManager>(true));
        plat::GameObject* root = world->Instantiate(kCar, {0, 0.2f, 0}, plat::Quaternion::Identity());
        ASSERT_NE(root, nullptr);
        car = root->GetComponent<BuggyControl>();
        body = root->GetComponent<plat::Rigidbody>();
        ASSERT_TRUE(car && body);
        // Off the session this world simulates the car, as its state
        // authority does.
        body->SetKinematic(false);
        Seconds(2);  // settles on its springs
        car->activeControl = true;
    }

    void Seconds(double s) { world->Step(static_cast<int>(s * 60 + 0.5)); }
    void Hold(KeyCode key, bool down) { world->GetInput().QueueKey(key, down); }
    float MetresPerSecond() const { return body->Velocity().Magnitude(); }
    plat::Vector3 Position() const { return body->gameObject->transform.Position(); }

    std::unique_ptr<plat::World> world;
    BuggyControl* car = nullptr;
    plat::Rigidbody* body = nullptr;
};

TEST_F(CarOnFlatGround, RestsOnItsSpringsWithEveryWheelOnTheGround) {
    Seconds(3);  // the springs' bounce dies down
    EXPECT_LT(MetresPerSecond(), 0.05f);
    for (const auto& w : car->wheels) {
        ASSERT_TRUE(w.collider);
        EXPECT_TRUE(w.collider->IsGrounded());
        plat::WheelHit hit;
        ASSERT_TRUE(w.collider->GetGroundHit(hit));
        // A quarter of the car's weight on each wheel, give or take the
        // centre of mass.
        EXPECT_NEAR(hit.force, 1500 * 9.81f / 4, 600);
    }
    EXPECT_EQ(car->currentGear, 0);
}

TEST_F(CarOnFlatGround, PullsAwayThroughTheGearsAndTheSpeedIsTheBodysTimesTwoPointSeven) {
    Hold(KeyCode::W, true);
    int highest = 0;
    for (int i = 0; i < 20 * 60; ++i) {
        world->Step(1);
        highest = std::max(highest, car->currentGear);
    }
    EXPECT_GE(highest, 3) << "speed " << car->speed;
    EXPECT_NEAR(car->speed, 2.7f * MetresPerSecond(), 0.5f);
    EXPECT_GT(car->speed, 60);
    EXPECT_LE(car->speed, car->carSetting.LimitForwardSpeed + 5);
    EXPECT_GT(Position().z, 100) << "drives along its own forward axis";
    EXPECT_LT(std::abs(Position().x), 5);
    for (const auto& w : car->wheels) EXPECT_GT(w.collider->Rpm(), 0) << "the wheels roll forward";
}

TEST_F(CarOnFlatGround, StopsUnderTheBrakeWithinTheDistanceOfItsSpeed) {
    // From a speed (car units), the stop takes this many metres: the rear
    // brakes lock the wheels and the tyres still grip.
    struct Row {
        float speed;
        float minMetres, maxMetres;
    };
    for (const Row row : {Row{40, 12, 20}, Row{80, 35, 52}}) {
        SCOPED_TRACE(row.speed);
        Hold(KeyCode::W, true);
        for (int i = 0; i < 60 * 60 && car->speed < row.speed; ++i) world->Step(1);
        ASSERT_GE(car->speed, row.speed);
        Hold(KeyCode::W, false);
        Hold(KeyCode::Space, true);
        const plat::Vector3 from = Position();
        int frames = 0;
        while (MetresPerSecond() > 0.2f && frames < 30 * 60) {
            world->Step(1);
            ++frames;
        }
        Hold(KeyCode::Space, false);
        const float metres = plat::Distance(from, Position());
        EXPECT_LT(MetresPerSecond(), 0.2f);
        EXPECT_LT(metres, row.maxMetres);
        EXPECT_GT(metres, row.minMetres) << "the brake is a brake, not a wall";
        Seconds(1);
    }
}

TEST_F(CarOnFlatGround, SteeringAtSpeedSlipsSideways) {
    Hold(KeyCode::W, true);
    for (int i = 0; i < 60 * 60 && car->speed < 70; ++i) world->Step(1);
    ASSERT_GE(car->speed, 70);
    Hold(KeyCode::D, true);
    float mostSlip = 0;
    float yawStart = body->gameObject->transform.EulerAngles().y;
    for (int i = 0; i < 90; ++i) {
        world->Step(1);
        for (const auto& w : car->wheels) {
            plat::WheelHit hit;
            if (w.collider->GetGroundHit(hit)) mostSlip = std::max(mostSlip, std::abs(hit.sidewaysSlip));
        }
    }
    EXPECT_GT(mostSlip, 0.6f) << "enough for the skid effect";
    const float turned = plat::Mathf::DeltaAngle(yawStart, body->gameObject->transform.EulerAngles().y);
    EXPECT_GT(turned, 5) << "the car turns right";
    EXPECT_GT(car->steer, 0.9f);
}

TEST_F(CarOnFlatGround, ACarPutBackWhileDrivingLandsOnItsWheels) {
    Hold(KeyCode::W, true);
    for (int i = 0; i < 60 * 60 && car->speed < 150; ++i) world->Step(1);
    ASSERT_GE(car->speed, 150);
    // As the fall guard puts a car back at its spawn pose: far away, at once.
    body->gameObject->transform.SetPosition(Position() + plat::Vector3{0, 0, -800});
    float highest = Position().y;
    for (int i = 0; i < 60; ++i) {
        world->Step(1);
        highest = std::max(highest, Position().y);
    }
    EXPECT_LT(highest, 0.5f) << "the wheels' last push must not fling it";
    EXPECT_LT(body->AngularVelocity().Magnitude(), 1.0f);
}

}  // namespace
