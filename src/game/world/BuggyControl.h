/*
 * Keeps a car's tuning apart from its moving state. The tuning sits in nested value structs, each
 * with a Describe template that lists its fields by name; BuggyControl's own Describe joins them
 * with the syncer, the control mode and the two gear-change methods. The run-time members are left
 * out of Describe, so they start from the initialisers written here. Per-wheel state lives in
 * `wheels`, whose order is part of the contract because IsRear goes by index alone.
 * `activeControl` starts false, so a car takes no controls until something turns it on, as
 * CarSwitch does for the car it chooses.
 */
#pragma once
// The car model on a car root: four wheels, an automatic (or manual)
// gearbox, an engine speed with its torque table, speed-dependent steering,
// slip that softens the tyres, skid and dust effects, and the engine's three
// sound layers. It steps in every fixed step on every peer; only where
// `activeControl` is on (the driver's client) does it read the controls,
// write the car's networked speed and send the light calls.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/ParticleSystem.h"

namespace game {

// This header holds these three only through Ref or a plain pointer type, so their names are
// enough here. A source file that calls into one of them has to include that class's own header.
class CarStuffSyncer;
class Item;
class RandomSoundPlayer2000;

enum class ControlMode : int32_t { simple = 1, touch = 2 };
// The pointer only selects this overload by its type and is not read, so a null ControlMode* will
// do as the argument. A new mode needs its own pair here as well, or a lookup by name or value
// will not find it.
constexpr auto EnumEntries(ControlMode*) {
    return std::array{std::pair{std::string_view("simple"), ControlMode::simple},
                      std::pair{std::string_view("touch"), ControlMode::touch}};
}

// Each axle has its own drive flag, so front, rear and all-wheel drive all come from two booleans.
// The default, both true, is all-wheel drive.
struct ConnectWheel {
    bool frontWheelDrive = true;
    plat::Ref<plat::Transform> frontRight, frontLeft, frontRightAxle, frontLeftAxle;
    bool backWheelDrive = true;
    plat::Ref<plat::Transform> backRight, backLeft, backRightAxle, backLeftAxle;
    // A template over the visitor's type, so one list serves any visitor whose Field calls can be
    // chained. A member that is not listed stays unknown to the visitor, so a new field has to be
    // added in both places.
    static void Describe(auto& s) {
        s.Field("frontWheelDrive", &ConnectWheel::frontWheelDrive);
        s.Field("frontRight", &ConnectWheel::frontRight).Field("frontLeft", &ConnectWheel::frontLeft);
        s.Field("frontRightAxle", &ConnectWheel::frontRightAxle).Field("frontLeftAxle", &ConnectWheel::frontLeftAxle);
        s.Field("backWheelDrive", &ConnectWheel::backWheelDrive);
        s.Field("backRight", &ConnectWheel::backRight).Field("backLeft", &ConnectWheel::backLeft);
        s.Field("backRightAxle", &ConnectWheel::backRightAxle).Field("backLeftAxle", &ConnectWheel::backLeftAxle);
    }
};

// Only the radius is set per axle; the one Weight and the one Distance are shared by front and
// back.
struct WheelSetting {
    float FrontWheelsRadius = 0.4f;
    float BackWheelsRadius = 0.4f;
    float Weight = 1000;
    float Distance = 0.2f;
    static void Describe(auto& s) {
        s.Field("FrontWheelsRadius", &WheelSetting::FrontWheelsRadius);
        s.Field("BackWheelsRadius", &WheelSetting::BackWheelsRadius);
        s.Field("Weight", &WheelSetting::Weight).Field("Distance", &WheelSetting::Distance);
    }
};

struct CarWheels {
    ConnectWheel wheels;
    WheelSetting setting;
    static void Describe(auto& s) { s.Field("wheels", &CarWheels::wheels).Field("setting", &CarWheels::setting); }
};

struct CarSounds {
    plat::Ref<plat::AudioSource> IdleEngine, LowEngine, HighEngine, switchGear;
    plat::Ref<RandomSoundPlayer2000> crash;
    static void Describe(auto& s) {
        s.Field("IdleEngine", &CarSounds::IdleEngine).Field("LowEngine", &CarSounds::LowEngine);
        s.Field("HighEngine", &CarSounds::HighEngine).Field("switchGear", &CarSounds::switchGear);
        s.Field("crash", &CarSounds::crash);
    }
};

struct CarParticles {
    plat::TemplateRef brakeParticlePerfab;
    static void Describe(auto& s) { s.Field("brakeParticlePerfab", &CarParticles::brakeParticlePerfab); }
};

// One ground surface the wheels know by its tag.
struct HitGround {
    std::string tag = "street";
    bool grounded = false;
    plat::AssetRef<plat::AudioClip> brakeSound, groundSound;
    plat::Color brakeColor = plat::Color::White();
    static void Describe(auto& s) {
        s.Field("tag", &HitGround::tag).Field("grounded", &HitGround::grounded);
        s.Field("brakeSound", &HitGround::brakeSound).Field("groundSound", &HitGround::groundSound);
        s.Field("brakeColor", &HitGround::brakeColor);
    }
};

struct CarSetting {
    bool showNormalGizmos = false;
    plat::Ref<plat::Transform> carSteer;
    std::vector<HitGround> hitGround;
    // CarSwitch hands this list to the VehicleCamera each time it chooses this car, together with
    // a reset of the camera's Switch to 0.
    std::vector<plat::Ref<plat::Transform>> cameraSwitchView;
    float springs = 25000;
    float dampers = 1500;
    float carPower = 120;
    float shiftPower = 150;
    float brakePower = 8000;
    plat::Vector3 shiftCentre{0, -0.8f, 0};
    float maxSteerAngle = 25;
    // Keep this well below shiftUpRPM, or a gearbox can hunt between two gears. At a steady wheel
    // speed, a change from ratio 9 to 6 takes an engine geared straight to the wheels from 2500 to
    // 2500 * 6 / 9 = 1667, which is still above 1500.
    float shiftDownRPM = 1500;
    float shiftUpRPM = 2500;
    float idleRPM = 500;
    float stiffness = 2;
    bool automaticGear = true;
    // The sign carries the direction: only the first entry, index 0, is negative. The others fall
    // from 9 to 2.5, so each later gear turns the engine less for the same wheel speed. Code that
    // picks gears by index depends on this order.
    std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};
    float LimitBackwardSpeed = 60;
    float LimitForwardSpeed = 220;
    static void Describe(auto& s) {
        s.Field("showNormalGizmos", &CarSetting::showNormalGizmos).Field("carSteer", &CarSetting::carSteer);
        s.Field("hitGround", &CarSetting::hitGround).Field("cameraSwitchView", &CarSetting::cameraSwitchView);
        s.Field("springs", &CarSetting::springs).Field("dampers", &CarSetting::dampers);
        s.Field("carPower", &CarSetting::carPower).Field("shiftPower", &CarSetting::shiftPower);
        s.Field("brakePower", &CarSetting::brakePower).Field("shiftCentre", &CarSetting::shiftCentre);
        s.Field("maxSteerAngle", &CarSetting::maxSteerAngle);
        s.Field("shiftDownRPM", &CarSetting::shiftDownRPM).Field("shiftUpRPM", &CarSetting::shiftUpRPM);
        s.Field("idleRPM", &CarSetting::idleRPM).Field("stiffness", &CarSetting::stiffness);
        s.Field("automaticGear", &CarSetting::automaticGear).Field("gears", &CarSetting::gears);
        s.Field("LimitBackwardSpeed", &CarSetting::LimitBackwardSpeed);
        s.Field("LimitForwardSpeed", &CarSetting::LimitForwardSpeed);
    }
};

// The run-time record of one wheel, returned by value from SetWheelComponent. It has no Describe,
// and it does not store its own place in `wheels`.
struct WheelComponent {
    plat::Ref<plat::Transform> wheel, axle;
    plat::Ref<plat::WheelCollider> collider;
    plat::Vector3 startPos;
    float rotation = 0;
    float rotation2 = 0;
    float maxSteer = 0;
    bool drive = false;
    float pos_y = 0;
};

class BuggyControl : public plat::Component {
public:
    // ---- template values ----
    CarWheels carWheels;
    CarSounds carSounds;
    CarParticles carParticles;
    CarSetting carSetting;
    plat::Ref<CarStuffSyncer> syncer;
    ControlMode controlMode = ControlMode::simple;

    // ---- run time ----
    bool activeControl = false;
    float accelFwd = 0, accelBack = 0, steerAmount = 0;
    bool brake = false, shift = false;
    float accel = 0, steer = 0;
    float speed = 0;
    float lastSpeed = -10;
    float curTorque = 100;
    float powerShift = 100;
    bool shifmotor = false;
    int32_t currentGear = 0;
    bool NeutralGear = true;
    bool Backward = false;
    float motorRPM = 0;
    float wantedRPM = 0;
    float Pitch = 0, PitchDelay = 0, shiftTime = 0, shiftDelay = 0;
    float w_rotate = 0, slip = 0, slip2 = 0;
    std::array<plat::Ref<plat::GameObject>, 4> Particle;
    plat::Vector3 steerCurAngle;
    plat::Ref<plat::Rigidbody> myRigidbody;
    plat::Ref<Item> myItem;
    bool checkedLights = false;
    std::vector<WheelComponent> wheels;  // front right, front left, back right, back left

    // Counted from index 0 in steps of efficiencyTableStep, the 22 entries reach 21 * 250 = 5250.
    // The two peaks of 1.0, at indices 7 and 8, fall on 1750 and 2000, between the default shift
    // points of 1500 and 2500. Changing the step moves the whole curve.
    static constexpr std::array<float, 22> efficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f,
                                                           1.0f, 0.95f, 0.8f, 0.7f, 0.6f,  0.5f,  0.45f, 0.4f,
                                                           0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};
    static constexpr float efficiencyTableStep = 250;
    // The torque factor of an engine speed.
    static float EfficiencyAt(float rpm);
    // A sum of driving wheel speeds made into the next engine speed.
    static float NextMotorRpm(float motorRpm, float wheelRpm, float gearRatio);

    WheelComponent SetWheelComponent(plat::Transform* wheel, plat::Transform* axle, float maxSteer, bool drive,
                                     float pos_y);
    void ShiftUp();
    void ShiftDown();
    float GearRatio() const;

    void OnStart() override;
    void OnFixedStep() override;
    void OnCollisionEnter(const plat::Collision& collision) override;
    void OnCollisionStay(const plat::Collision& collision) override;

    static void Describe(auto& t) {
        t.Field("carWheels", &BuggyControl::carWheels).Field("carSounds", &BuggyControl::carSounds);
        t.Field("carParticles", &BuggyControl::carParticles).Field("carSetting", &BuggyControl::carSetting);
        t.Field("syncer", &BuggyControl::syncer).Field("controlMode", &BuggyControl::controlMode);
        t.Method("ShiftUp", &BuggyControl::ShiftUp).Method("ShiftDown", &BuggyControl::ShiftDown);
    }

private:
    void ReadControls();
    void AutomaticGearbox();
    void DriverMessages();
    // A WheelComponent cannot tell which wheel it is, so the helpers that need to know take the
    // index as well. The two arguments must belong together: `w` has to be the element of `wheels`
    // at `index`.
    void WheelBrakesAndSlip(WheelComponent& w, size_t index);
    void Boost(float dt);
    void WheelVisual(WheelComponent& w, float dt);
    void WheelGround(WheelComponent& w, size_t index, float dt);
    void SkidEffect(WheelComponent& w, size_t index, const plat::WheelHit& hit, float dt);
    void DriveWheel(WheelComponent& w, float efficiency);
    void EngineSound();
    // Holds only while `wheels` keeps its order of front pair, then back pair: index 1, front
    // left, gives false and index 2, back right, gives true.
    bool IsRear(size_t index) const { return index >= 2; }
    // Reads the template's axle flags and not the `drive` flag of each WheelComponent, so the
    // answer does not depend on `wheels` being filled.
    bool AnyAxleDrives() const { return carWheels.wheels.frontWheelDrive || carWheels.wheels.backWheelDrive; }
    double Now() const;
    BuggyControl* CarOf(const plat::Collision& collision) const;

    bool started = false;
};

}  // namespace game
