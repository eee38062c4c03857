/*
 * Simulates a four-wheeled car on wheel colliders. OnStart builds a collider for each assigned
 * wheel; until it has run, OnFixedStep does nothing. A physics step reads the speed, the controls
 * and the gear, then passes over the wheels twice: the first pass sets brakes, slip, boost,
 * visuals and ground effects while summing wheel rpm, and the second turns the resulting motor rpm
 * into torque and steering. slip, slip2, wantedRPM and w_rotate are shared by the wheels, so one
 * wheel's update affects the next. A collision raises the other car's slip2, which loosens its
 * tyres and slows its steering.
 */
#include "game/world/BuggyControl.h"

#include <algorithm>
#include <cmath>

#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "game/core/RandomSoundPlayer2000.h"
#include "game/world/CarStuffSyncer.h"
#include "game/world/Item.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"

namespace game {

namespace {

// Tyres never get stiffer than this slip allows (a standing car has almost
// none).
constexpr float kMinSlipSum = 1e-3f;
// Applied once for each wheel that is off the ground, so a car with all four in the air gets 20000
// per step.
constexpr float kAirborneDownForce = 5000;

// Moves by a share of the remaining distance, so the change slows near the target: from 0 towards
// 1 with share 0.1 the value goes 0.1, then 0.19.
void Approach(float& value, float target, float share) { value += (target - value) * share; }

plat::AudioSource* SourceOf(const plat::Ref<plat::GameObject>& effect) {
    plat::GameObject* o = effect.Get();
    return o ? o->GetComponent<plat::AudioSource>() : nullptr;
}

plat::ParticleSystem* ParticlesOf(const plat::Ref<plat::GameObject>& effect) {
    plat::GameObject* o = effect.Get();
    return o ? o->GetComponent<plat::ParticleSystem>() : nullptr;
}

}  // namespace

// A stepped lookup without interpolation. Zero, negative and NaN rpm give the first entry, and rpm
// past the table gives the last; that upper limit is tested as a float, before the cast to int
// could overflow.
float BuggyControl::EfficiencyAt(float rpm) {
    if (!(rpm > 0)) return efficiencyTable[0];
    const int last = static_cast<int>(efficiencyTable.size()) - 1;
    const float index = std::floor(rpm / efficiencyTableStep);
    const int i = index >= static_cast<float>(last) ? last : static_cast<int>(index);
    return efficiencyTable[static_cast<size_t>(std::clamp(i, 0, last))];
}

// Blends 5 percent of the geared wheel speed into the motor speed, ignoring direction. Passing
// 5500 drops it to 5200, so revs bounce at the limit: 5500 with a geared wheel speed of 6000 gives
// 5525, which returns 5200.
float BuggyControl::NextMotorRpm(float motorRpm, float wheelRpm, float gearRatio) {
    const float next = motorRpm * 0.95f + std::fabs(wheelRpm * gearRatio) * 0.05f;
    return next > 5500 ? 5200 : next;
}

// Returns 0 when there are no gears, which leaves the motor without new torque. Index 0 is
// reverse.
float BuggyControl::GearRatio() const {
    const auto& gears = carSetting.gears;
    if (gears.empty()) return 0;
    const int i = std::clamp(currentGear, 0, static_cast<int>(gears.size()) - 1);
    return gears[static_cast<size_t>(i)];
}

double BuggyControl::Now() const { return GetTime().TimeSinceLevelLoad(); }

// ---------------------------------------------------------------------------
// Start

WheelComponent BuggyControl::SetWheelComponent(plat::Transform* wheel, plat::Transform* axle, float maxSteer,
                                               bool drive, float) {
    WheelComponent result;
    result.wheel.Reset(wheel);
    result.axle.Reset(axle);
    result.maxSteer = maxSteer;
    result.drive = drive;
    // A missing wheel still yields an entry, so the list keeps its positions; later methods skip
    // entries that have no collider.
    if (!wheel) return result;
    result.startPos = wheel->LocalPosition();
    // The collider sits on its own object under the car, at the wheel's place but with the car's
    // rotation, so the spin and steer angles that WheelVisual gives the visible wheel don't turn
    // it.
    plat::GameObject* holder = CreateGameObject(wheel->gameObject->Name() + " WheelCollider", &GetTransform());
    holder->transform.SetPositionAndRotation(wheel->Position(), GetTransform().Rotation());
    result.collider.Reset(holder->AddComponent<plat::WheelCollider>());
    // The collider's starting height is later the upper limit for the axle in WheelGround.
    result.pos_y = holder->transform.LocalPosition().y;
    return result;
}

void BuggyControl::OnStart() {
    if (carSetting.automaticGear) NeutralGear = false;
    myRigidbody.Reset(GetComponent<plat::Rigidbody>());
    myItem.Reset(gameObject->GetComponentInChildren<Item>(true));
    const ConnectWheel& c = carWheels.wheels;
    const WheelSetting& set = carWheels.setting;
    // The order is front right, front left, back right, back left. IsRear and the Particle slots
    // go by this index, so it must not change. The back wheels get a steering limit of 0 and stay
    // straight.
    wheels.clear();
    wheels.push_back(SetWheelComponent(c.frontRight.Get(), c.frontRightAxle.Get(), carSetting.maxSteerAngle,
                                       c.frontWheelDrive, 0));
    wheels.push_back(SetWheelComponent(c.frontLeft.Get(), c.frontLeftAxle.Get(), carSetting.maxSteerAngle,
                                       c.frontWheelDrive, 0));
    wheels.push_back(SetWheelComponent(c.backRight.Get(), c.backRightAxle.Get(), 0, c.backWheelDrive, 0));
    wheels.push_back(SetWheelComponent(c.backLeft.Get(), c.backLeftAxle.Get(), 0, c.backWheelDrive, 0));
    // The rest pose of the steering wheel, to which ReadControls adds the current turn.
    if (plat::Transform* wheelOfTheCar = carSetting.carSteer.Get()) steerCurAngle = wheelOfTheCar->LocalEulerAngles();
    for (size_t i = 0; i < wheels.size(); ++i) {
        plat::WheelCollider* col = wheels[i].collider.Get();
        if (!col) continue;
        col->suspensionDistance = set.Distance;
        col->suspensionSpring.spring = carSetting.springs;
        col->suspensionSpring.damper = carSetting.dampers;
        col->radius = IsRear(i) ? set.BackWheelsRadius : set.FrontWheelsRadius;
        col->mass = set.Weight;
        col->forwardFriction.asymptoteValue = 5000;
        col->forwardFriction.extremumSlip = 2;
        col->forwardFriction.asymptoteSlip = 20;
        // Only a starting value: WheelBrakesAndSlip recomputes both stiffness values during each
        // physics step.
        col->forwardFriction.stiffness = carSetting.stiffness;
        col->sidewaysFriction.asymptoteValue = 7500;
        col->sidewaysFriction.asymptoteSlip = 2;
        col->sidewaysFriction.stiffness = carSetting.stiffness;
    }
    started = true;
}

// ---------------------------------------------------------------------------
// Gears

void BuggyControl::ShiftUp() {
    const double now = Now();
    const int last = static_cast<int>(carSetting.gears.size()) - 1;
    // Before the time in shiftDelay a shift is refused without a sound. With an empty gear list
    // last is -1, so that is refused too.
    if (now < shiftDelay || currentGear >= last) return;
    if (auto* sound = carSounds.switchGear.Get()) sound->Play();
    // A manual gearbox passes through neutral between reverse and first: from gear 0 the first
    // shift sets NeutralGear, and the second clears it and selects gear 1. An automatic one goes
    // straight from 0 to 1.
    if (carSetting.automaticGear || currentGear != 0) {
        ++currentGear;
    } else if (!NeutralGear) {
        NeutralGear = true;
    } else {
        NeutralGear = false;
        currentGear = 1;
    }
    // EngineSound takes 0.1 off this each step and keeps the high engine sound down meanwhile,
    // here for about 15 steps.
    shiftTime = 1.5f;
    // Blocks the next shift, up or down, for one second; a downshift blocks for just a tenth of a
    // second.
    shiftDelay = static_cast<float>(now + 1.0);
}

void BuggyControl::ShiftDown() {
    const double now = Now();
    // Gear 0 is the lowest, but from neutral, which is gear 0 with NeutralGear set, a manual
    // gearbox can still go on to reverse.
    if (now < shiftDelay || (currentGear <= 0 && !NeutralGear)) return;
    if (auto* sound = carSounds.switchGear.Get()) sound->Play();
    if (carSetting.automaticGear) {
        --currentGear;
    } else if (currentGear == 0) {
        NeutralGear = false;
    } else if (currentGear == 1) {
        if (NeutralGear) return;
        // First gear goes to neutral; the next downshift clears NeutralGear and so selects
        // reverse.
        currentGear = 0;
        NeutralGear = true;
    } else {
        --currentGear;
    }
    shiftTime = 2;
    shiftDelay = static_cast<float>(now + 0.1);
}

// ---------------------------------------------------------------------------
// The physics step

void BuggyControl::ReadControls() {
    CommonVars& vars = CommonVars::Get();
    InputManager* input = vars.inputManager.Get();
    const bool onScreen = input && input->onScreenInput;
    // Without a driver, after death, or while chat is open and there is no on-screen input, all
    // controls drop to zero at once, so the wheels straighten and the car coasts.
    if (!activeControl || (vars.chatOpen && !onScreen) || vars.died) {
        accel = 0;
        steer = 0;
        brake = false;
        shift = false;
    } else if (controlMode == ControlMode::touch) {
        // Forward wins when both touch values are set. brake and shift keep the values they
        // already have in this mode.
        accel = accelFwd != 0 ? accelFwd : accelBack;
        // At 0.07 a step, going from straight to full steer takes 15 steps; the keyboard's 0.2
        // below takes 5.
        steer = plat::Mathf::MoveTowards(steer, steerAmount, 0.07f);
    } else {
        accel = 0;
        brake = false;
        shift = false;
        // Without a driven axle or an input manager, steer keeps its last value while the other
        // controls stay at zero.
        if (AnyAxleDrives() && input) {
            const float want = input->right ? 1.0f : (input->left ? -1.0f : 0.0f);
            steer = plat::Mathf::MoveTowards(steer, want, 0.2f);
            accel = input->forward ? 1.0f : (input->backward ? -1.0f : 0.0f);
            brake = input->jump;
        }
    }
    if (!AnyAxleDrives()) accel = 0;
    // The angle is built from the stored rest pose each time, so turns don't add up: steer 0.5
    // gives -60 degrees about z.
    if (plat::Transform* wheelOfTheCar = carSetting.carSteer.Get())
        wheelOfTheCar->SetLocalEulerAngles(steerCurAngle + plat::Vector3{0, 0, steer * -120.0f});
}

void BuggyControl::AutomaticGearbox() {
    // Leaves reverse only when the car is nearly standing. At higher speed this branch still
    // matches, so the rpm rules below are not tried.
    if (currentGear == 0 && accel > 0) {
        if (speed < 5) ShiftUp();
    } else if (currentGear == 1 && accel < 0) {
        // Reverse is engaged only from first gear below speed 5; above that, negative accel makes
        // WheelBrakesAndSlip brake the car.
        if (speed < 5) ShiftDown();
    } else if (motorRPM > carSetting.shiftUpRPM && accel > 0 && speed > 10 && !brake) {
        ShiftUp();
    } else if (motorRPM < carSetting.shiftDownRPM && currentGear > 1) {
        ShiftDown();
    }
}

void BuggyControl::DriverMessages() {
    CarStuffSyncer* lights = syncer.Get();
    Item* item = myItem.Get();
    if (lights && activeControl) {
        // The driver's side stores the speed on the item; the branch for cars not under control
        // reads it back to pitch the engine sound.
        if (item && item->IsEntered()) item->carSpeed = speed;
        // Undoes, once, the silencing that the lower part of this method does when the car is not
        // under control.
        if (checkedLights) {
            if (auto* idle = carSounds.IdleEngine.Get()) {
                idle->SetEnabled(true);
                idle->pitch = 1;
            }
            checkedLights = false;
        }
        // accel has already been turned round for reverse by OnFixedStep, so backing up under
        // power doesn't count as braking here.
        lights->Rpc(&CarStuffSyncer::RPC_SetLights, true, brake || accel < 0 || speed < 1);
        lights->Rpc(&CarStuffSyncer::RPC_SetLights, false, speed > 2 && currentGear == 0);
        return;
    }
    if (activeControl || !item || !item->initialization) return;
    // A stored speed of 34 gives pitch 2.
    if (auto* idle = carSounds.IdleEngine.Get()) idle->pitch = item->carSpeed.Get() / 17.0f;
    if (lights && !checkedLights) {
        // Only this peer's view: the driver's calls set the lights for everyone.
        lights->SetLightsHere(true, false);
        lights->SetLightsHere(false, false);
        if (auto* idle = carSounds.IdleEngine.Get()) idle->SetEnabled(false);
        // Makes the switch-off happen once instead of on each step; regaining control clears the
        // flag.
        checkedLights = true;
    }
}

// Negative accel brakes any wheel, while the brake control alone acts on the rear ones. A front
// wheel with the brake held and accel not negative takes neither branch and keeps its last brake
// torque.
void BuggyControl::WheelBrakesAndSlip(WheelComponent& w, size_t index) {
    plat::WheelCollider* col = w.collider.Get();
    const bool braking = brake && (IsRear(index) || accel < 0);
    if (braking || (!brake && accel < 0)) {
        if (brake && accel > 0) slip += (5 - slip) * std::clamp(accel * 0.01f, 0.0f, 1.0f);
        else slip += (1 - slip) * (speed > 1 ? 0.002f : 0.02f);
        // Clears the shared target, so in DriveWheel any driven wheel that is turning gets no
        // motor torque in this step.
        wantedRPM = 0;
        if (col) col->brakeTorque = carSetting.brakePower;
        // Resets the visible wheel to the angle last saved while rolling, so a braked wheel
        // doesn't appear to spin on.
        w.rotation = w_rotate;
    } else if (!brake) {
        // Lifting off the throttle or being in neutral drags the car with a light brake.
        if (col) col->brakeTorque = (accel == 0 || NeutralGear) ? 1000.0f : 0.0f;
        // The slip to settle at: 0.01 when standing, 1.5 when moving, and from 1 to 2 with the
        // steering above speed 100. slip is shared, so each rolling wheel moves it another 2
        // percent.
        const float grip = speed > 100 ? std::fabs(steer) + 1 : (speed > 0 ? 1.5f : 0.01f);
        slip += (grip - slip) * 0.02f;
        w_rotate = w.rotation;
    }
    if (!col) return;
    // More slip means less grip: slip 1.5 alone divides the set stiffness by 1.5, and with slip2
    // at 5 after a car contact by 6.5.
    const float stiffness = carSetting.stiffness / std::max(slip + slip2, kMinSlipSum);
    col->forwardFriction.asymptoteValue = 5000;
    col->forwardFriction.extremumSlip = 2;
    col->forwardFriction.asymptoteSlip = 20;
    col->forwardFriction.stiffness = stiffness;
    col->sidewaysFriction.stiffness = stiffness;
    col->sidewaysFriction.extremumSlip = std::fabs(steer) + 0.3f;
}

// Runs once per wheel, so with four wheels the charge drains by 40 a second and refills by 20: a
// full 100 lasts 2.5 seconds. Once empty, shifmotor locks the boost until the charge is back above
// 20, about a second later, so it can't flicker on and off near zero.
void BuggyControl::Boost(float dt) {
    if (shift && currentGear > 1 && speed > 50 && shifmotor && std::fabs(steer) < 0.2f) {
        if (powerShift == 0) shifmotor = false;
        powerShift = plat::Mathf::MoveTowards(powerShift, 0, dt * 10);
        curTorque = powerShift > 0 ? carSetting.shiftPower : carSetting.carPower;
    } else {
        if (powerShift > 20) shifmotor = true;
        powerShift = plat::Mathf::MoveTowards(powerShift, 100, dt * 5);
        curTorque = carSetting.carPower;
    }
}

void BuggyControl::WheelVisual(WheelComponent& w, float dt) {
    plat::WheelCollider* col = w.collider.Get();
    if (!col) return;
    // Turns rpm into degrees for this step: 60 rpm over 0.02 seconds is 7.2 degrees. fmod keeps
    // the sign, so rolling backwards needs the added 360 to stay in range.
    w.rotation = std::fmod(w.rotation + dt * col->Rpm() * 360.0f / 60.0f, 360.0f);
    if (w.rotation < 0) w.rotation += 360.0f;
    // Eases the visible steering by a tenth of the gap per step, even when the collider's angle
    // jumps.
    w.rotation2 += (col->steerAngle - w.rotation2) * 0.1f;
    if (plat::Transform* wheel = w.wheel.Get()) wheel->SetLocalEulerAngles({w.rotation, w.rotation2, 0});
}

void BuggyControl::WheelGround(WheelComponent& w, size_t index, float dt) {
    plat::WheelCollider* col = w.collider.Get();
    if (!col) return;
    plat::WheelHit hit;
    if (col->GetGroundHit(hit)) {
        if (carParticles.brakeParticlePerfab) SkidEffect(w, index, hit, dt);
        if (plat::Transform* axle = w.axle.Get()) {
            plat::Vector3 local = axle->LocalPosition();
            // Turns world distances into the car's local units; the lower bound prevents a
            // division by zero.
            const float scale = std::max(GetTransform().LossyScale().y, 1e-4f);
            // Moves the axle until it is one radius above the contact point: 0.6 above it with
            // radius 0.4 at scale 1 lowers the axle by 0.2. The clamp below needs pos_y to be no
            // less than -10.
            const float lowered = local.y - ((axle->Position().y - hit.point.y) / scale - col->radius);
            local.y = std::clamp(lowered, -10.0f, w.pos_y);
            axle->SetLocalPosition(local);
        }
        return;
    }
    // An empty slot has no effect to stop; the push down still comes.
    if (auto* particles = ParticlesOf(Particle[index])) particles->emission.enabled = false;
    if (auto* body = myRigidbody.Get()) body->AddForce(plat::Vector3::Down() * kAirborneDownForce);
}

// Creates the wheel's effect on the first ground contact and reuses it from then on. WheelGround
// calls it with a collider and a valid hit, which the code below relies on.
void BuggyControl::SkidEffect(WheelComponent& w, size_t j, const plat::WheelHit& hit, float dt) {
    plat::WheelCollider* col = w.collider.Get();
    if (!Particle[j]) {
        plat::Transform* wheel = w.wheel.Get();
        const plat::Vector3 at = (wheel ? wheel->Position() : col->gameObject->transform.Position()) -
                                 plat::Vector3::Up() * (col->radius - 0.5f);
        plat::GameObject* effect = GetWorld().Instantiate(carParticles.brakeParticlePerfab.path, at,
                                                          plat::Quaternion::Identity(), &GetTransform());
        // The slot stays empty, so creation is tried again on the next step with ground contact.
        if (!effect) return;
        effect->SetName("WheelParticle");
        auto* source = effect->GetComponent<plat::AudioSource>();
        if (!source) source = effect->AddComponent<plat::AudioSource>();
        source->maxDistance = 50;
        source->spatialBlend = 1;
        source->dopplerLevel = 5;
        source->rolloffMode = plat::AudioRolloff::Custom;
        Particle[j].Reset(effect);
    }
    plat::AudioSource* source = SourceOf(Particle[j]);
    plat::ParticleSystem* particles = ParticlesOf(Particle[j]);
    bool surface = false;
    const std::string& tag = hit.Tag();
    // The loop doesn't stop at a match, so with duplicate tags the last entry decides. A tag that
    // isn't listed leaves surface false.
    for (const HitGround& ground : carSetting.hitGround) {
        if (ground.tag != tag) continue;
        surface = ground.grounded;
        if (source) {
            if ((brake || std::fabs(hit.sidewaysSlip) > 0.5f) && speed > 1) {
                source->clip = ground.brakeSound;
            } else if (source->clip != ground.groundSound && !source->IsPlaying()) {
                source->clip = ground.groundSound;
            }
        }
        if (particles) particles->startColor = ground.brakeColor;
    }
    const bool sliding = std::fabs(hit.sidewaysSlip) > 0.6f;
    // On ground marked as grounded, plain driving above speed 5 is enough to show the effect,
    // without any skid.
    if (surface && speed > 5 && !brake) {
        if (particles) particles->emission.enabled = true;
        if (source) {
            source->volume = 0.5f;
            if (!source->IsPlaying()) source->Play();
        }
    } else if ((brake || sliding) && speed > 1) {
        // A front wheel that isn't under negative accel changes nothing here, so its effect stays
        // as it was.
        if (accel < 0 || ((brake || sliding) && IsRear(j))) {
            if (source && !source->IsPlaying()) source->Play();
            if (particles) particles->emission.enabled = true;
            if (source) source->volume = 10;
        }
    } else {
        if (particles) particles->emission.enabled = false;
        // Fades the sound out without stopping it: a fifth of the volume goes per step at dt 0.02.
        if (source) source->volume += (0 - source->volume) * std::clamp(dt * 10, 0.0f, 1.0f);
    }
}

void BuggyControl::DriveWheel(WheelComponent& w, float efficiency) {
    plat::WheelCollider* col = w.collider.Get();
    if (!col) return;
    if (w.drive) {
        // Cuts the drive once the wheel outruns wantedRPM, which rises gradually with the
        // throttle.
        if (std::fabs(col->Rpm()) > std::fabs(wantedRPM) || brake || accel == 0 || NeutralGear) {
            col->motorTorque = 0;
        } else if ((speed < carSetting.LimitForwardSpeed && currentGear > 0) ||
                   (speed < carSetting.LimitBackwardSpeed && currentGear == 0)) {
            // Nine tenths of the last torque carries over, so with steady input it builds up
            // towards ten times the first term.
            col->motorTorque = GearRatio() * curTorque * efficiency + 0.9f * col->motorTorque;
        } else {
            col->motorTorque = 0;
            // Past the speed limit for the direction the wheel is braked; this replaces the brake
            // torque set earlier in the step.
            col->brakeTorque = 2000;
        }
    }
    const float aim = steer * w.maxSteer;
    // While braking, or for a time after a car contact, steering follows by just 2 percent of the
    // gap per step. Otherwise it is direct, but divided as speed grows: with maxSteerAngle 25,
    // speed 50 halves the angle. The clamp needs maxSteerAngle to be at least 1.
    if (brake || slip2 > 2) col->steerAngle += (aim - col->steerAngle) * 0.02f;
    else col->steerAngle = aim / std::clamp(speed / carSetting.maxSteerAngle, 1.0f, carSetting.maxSteerAngle);
}

void BuggyControl::EngineSound() {
    const float span = std::max(carSetting.shiftUpRPM - carSetting.idleRPM, 1e-3f);
    // With idle at 500 and shift-up at 1500, 1000 rpm gives 0.5 + 1.2 = 1.7. The clamp returns
    // exactly 1 at low rpm, which is why the equality test below works.
    Pitch = std::clamp((motorRPM - carSetting.idleRPM) / span + 1.2f, 1.0f, 5.0f);
    shiftTime = plat::Mathf::MoveTowards(shiftTime, 0, 0.1f);
    plat::AudioSource* idle = carSounds.IdleEngine.Get();
    plat::AudioSource* low = carSounds.LowEngine.Get();
    plat::AudioSource* high = carSounds.HighEngine.Get();
    if (Pitch == 1) {
        if (idle) Approach(idle->volume, 0.25f, 0.1f);
        if (low) Approach(low->volume, 0.5f, 0.1f);
        if (high) Approach(high->volume, 0, 0.1f);
        return;
    }
    if (idle) Approach(idle->volume, 1 - Pitch, 0.1f);
    // The high sound takes over while the pitch rises or the throttle is pressed, but not until
    // the time set by the last shift has run out.
    if ((Pitch > PitchDelay || accel > 0) && shiftTime == 0) {
        if (low) Approach(low->volume, 0, 0.2f);
        if (high) Approach(high->volume, 1, 0.1f);
    } else {
        if (low) Approach(low->volume, 0.5f, 0.1f);
        if (high) Approach(high->volume, 0, 0.2f);
    }
    if (low) low->pitch = Pitch;
    if (high) high->pitch = Pitch;
    PitchDelay = Pitch;
}

void BuggyControl::OnFixedStep() {
    plat::Rigidbody* body = myRigidbody.Get();
    if (!started || !body) return;
    const float dt = GetTime().FixedDeltaTime();

    speed = 2.7f * body->Velocity().Magnitude();
    // A loss of more than 10 within one step is treated as an impact: falling from 60 to 40 sets
    // slip to 4.
    if (speed < lastSpeed - 10 && slip < 10) slip = lastSpeed / 15;
    lastSpeed = speed;
    // Lets the effect of a car contact wear off: from 5 it takes about 50 steps.
    slip2 = plat::Mathf::MoveTowards(slip2, 0, 0.1f);
    body->SetCenterOfMass(carSetting.shiftCentre);

    ReadControls();
    // Runs before accel is turned round below, so the gearbox sees the driver's own direction.
    if (carSetting.automaticGear) AutomaticGearbox();
    // Set near standstill and cleared by any forward gear. In gear 0 it flips accel, so the
    // backward control drives and the forward one brakes. The first ratio has to be negative for
    // this: at -4 the flip applies below speed 40, and above that the backward control brakes.
    if (speed < 1) Backward = true;
    if (currentGear != 0) {
        Backward = false;
    } else if (Backward && !carSetting.gears.empty() && speed < carSetting.gears[0] * -10) {
        accel = -accel;
    }
    DriverMessages();
    // Approaches 5500 at full throttle: from rest it is 550, then 1045.
    wantedRPM = accel * 5500 * 0.1f + wantedRPM * 0.9f;

    float rpmSum = 0;
    int driving = 0;
    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelComponent& w = wheels[i];
        plat::WheelCollider* col = w.collider.Get();
        if (w.drive && col) {
            // In neutral, or braking in the two lowest gears, the throttle stands in for the
            // wheel's rpm, so the engine can rev apart from the wheels.
            const bool idling = NeutralGear || (brake && (currentGear == 0 || currentGear == 1));
            rpmSum += idling ? accel * carSetting.idleRPM : col->Rpm();
            ++driving;
        }
        // Comes before WheelVisual, which turns the wheel on from the angle that this call may
        // have reset.
        WheelBrakesAndSlip(w, i);
        Boost(dt);
        WheelVisual(w, dt);
        WheelGround(w, i, dt);
    }
    // With no driven wheel the sum stays 0, and motorRPM dies down by 5 percent a step.
    if (driving > 1) rpmSum /= static_cast<float>(driving);
    motorRPM = NextMotorRpm(motorRPM, rpmSum, GearRatio());
    const float efficiency = EfficiencyAt(motorRPM);
    // Needs a second loop because the efficiency depends on the rpm averaged over all driven
    // wheels.
    for (WheelComponent& w : wheels) DriveWheel(w, efficiency);
    EngineSound();
}

// ---------------------------------------------------------------------------
// Collisions

// The other car of a contact: the car model on the other body's object.
BuggyControl* BuggyControl::CarOf(const plat::Collision& collision) const {
    plat::Rigidbody* other = collision.rigidbody.Get();
    BuggyControl* car = other ? other->GetComponent<BuggyControl>() : nullptr;
    return car != this ? car : nullptr;
}

void BuggyControl::OnCollisionEnter(const plat::Collision& collision) {
    if (auto* crash = carSounds.crash.Get()) crash->RandomIt();
    BuggyControl* car = CarOf(collision);
    if (!car) return;
    // Marks the other car; this car's own slip2 is raised by the other car's handler.
    car->slip2 = std::min(collision.relativeVelocity.Magnitude(), 5.0f);
    if (plat::Rigidbody* body = myRigidbody.Get()) {
        const plat::Vector3 w = body->AngularVelocity();
        // Halves the spin and reverses it about x and z, which works against tipping over; turning
        // about y keeps its direction.
        body->SetAngularVelocity({-0.5f * w.x, 0.5f * w.y, -0.5f * w.z});
        plat::Vector3 v = body->Velocity();
        v.y *= 0.5f;
        body->SetVelocity(v);
    }
}

void BuggyControl::OnCollisionStay(const plat::Collision& collision) {
    // Holds the value at its peak while the cars touch, so it starts to fade when they part;
    // DriveWheel steers slowly until it has dropped to 2, about 30 steps later.
    if (BuggyControl* car = CarOf(collision)) car->slip2 = 5;
}

}  // namespace game
