/*
 * Moves a camera that follows a car and passes control input on to it. OnUpdate handles view
 * switching, free look and field of view; OnLateUpdate then places the camera from the offsets
 * gathered there. Switch selects the view: 0 is the follow view, and 1 and up are the entries of
 * cameraSwitchView. Car access goes through carScript, which is looked up from target again on
 * each update and may be empty, so its users check it first.
 */
#include "game/world/VehicleCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "game/world/BuggyControl.h"
#include "game/world/Item.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/math/Mathf.h"
#include "platform/physics/PhysicsWorld.h"

namespace game {

namespace Mathf = plat::Mathf;

namespace {
constexpr float kResetForce = 500000;
// RestCar puts this into restTime, which OnUpdate counts down by the frame time.
constexpr float kResetCooldown = 2;
const plat::Color kGreen{0, 1, 0, 1};
const plat::Color kRed{1, 0, 0, 1};
}  // namespace

double VehicleCamera::Now() const { return GetTime().TimeSeconds(); }

// Widens the view with speed: 0 gives 60 degrees, 150 gives 75, and from 300 on it stays at 90.
float VehicleCamera::FieldOfViewAt(float speed) { return std::clamp(speed / 10 + 60, 60.0f, 90.0f); }

// 0 rpm gives -175, 3500 gives 0, and 5300 reaches the upper stop at 90. The lower stop matters
// only below -100 rpm.
float VehicleCamera::NeedleAngleAt(float motorRpm) { return std::clamp(motorRpm / 20 - 175, -180.0f, 90.0f); }

// A car with active control supplies its own speed. For another car the figure comes from its
// item, and only while that item is entered; otherwise it is 0.
float VehicleCamera::ShownSpeed() const {
    const BuggyControl* car = carScript.Get();
    if (!car) return 0;
    if (car->activeControl) return car->speed;
    const Item* item = car->myItem.Get();
    return item && item->IsEntered() ? item->carSpeed.Get() : 0.0f;
}

// ---------------------------------------------------------------------------
// Start

void VehicleCamera::LookUp() {
    plat::Transform* t = target.Get();
    carScript.Reset(t ? t->gameObject->GetComponentInParent<BuggyControl>() : nullptr);
}

void VehicleCamera::InitializeFreeLookSensitivity() {
    // The originals may be taken only once, because SetSensitivity overwrites the fields they come
    // from. With an original of 3 and a preference of 2, a second capture would read 6 and the
    // next scaling would give 12.
    if (sensitivitiesInitialized) return;
    originalYSensitivity = ySensitivity;
    originalXSensitivity = xSensitivity;
    sensitivitiesInitialized = true;
}

// Scales from the stored originals, so it can be repeated without adding up, but
// InitializeFreeLookSensitivity must have run before it.
void VehicleCamera::SetSensitivity() {
    const float s = GetPrefs().GetFloat("ViewSensitivity", 1.0f);
    ySensitivity = s * originalYSensitivity;
    xSensitivity = s * originalXSensitivity;
}

void VehicleCamera::OnStart() {
    myCamera.Reset(GetComponent<plat::Camera>());
    // Has to come before the reads of carScript below.
    LookUp();
    if (BuggyControl* car = carScript.Get()) {
        myRigidbody.Reset(car->GetComponent<plat::Rigidbody>());
        cameraSwitchView = car->carSetting.cameraSwitchView;
    }
    InitializeFreeLookSensitivity();
    SetSensitivity();
    lastCameraInputTime = Now();
}

// Repeats the camera and sensitivity setup of OnStart, so a preference changed while the camera
// was disabled takes effect when it comes back. The car is not looked up here; OnUpdate does that.
void VehicleCamera::OnEnable() {
    myCamera.Reset(GetComponent<plat::Camera>());
    InitializeFreeLookSensitivity();
    SetSensitivity();
    lastCameraInputTime = Now();
}

// ---------------------------------------------------------------------------
// Controls

void VehicleCamera::CarAccelForward(float amount) {
    // Like the four setters after it, this only stores the value on the car and is ignored when
    // there is none.
    if (BuggyControl* car = carScript.Get()) car->accelFwd = amount;
}
void VehicleCamera::CarAccelBack(float amount) {
    if (BuggyControl* car = carScript.Get()) car->accelBack = amount;
}
void VehicleCamera::CarSteer(float amount) {
    if (BuggyControl* car = carScript.Get()) car->steerAmount = amount;
}
void VehicleCamera::CarHandBrake(bool HBrakeing) {
    if (BuggyControl* car = carScript.Get()) car->brake = HBrakeing;
}
void VehicleCamera::CarShift(bool Shifting) {
    if (BuggyControl* car = carScript.Get()) car->shift = Shifting;
}

void VehicleCamera::CameraSwitch() {
    if (BuggyControl* car = carScript.Get()) cameraSwitchView = car->carSetting.cameraSwitchView;
    ++Switch;
    // The size itself is a legal value because 0 is the follow view. With two fixed views the
    // cycle runs 0, 1, 2 and back to 0.
    if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
}

void VehicleCamera::RestCar() {
    // An exact comparison works because MoveTowards in OnUpdate stops at 0 and does not overshoot
    // it.
    if (restTime != 0) return;
    BuggyControl* car = carScript.Get();
    plat::Rigidbody* body = car ? car->myRigidbody.Get() : nullptr;
    // Leaves before restTime is set, so a call without a car or body does not start the cooldown.
    if (!body) return;
    body->AddForce(plat::Vector3::Up() * kResetForce);
    // The heading is the camera's, not the car's. With pitch and roll at 0, the car ends upright
    // and facing the way the camera looks.
    const float yaw = GetTransform().EulerAngles().y;
    car->GetTransform().SetRotation(plat::Quaternion::Euler(0, yaw, 0));
    restTime = kResetCooldown;
}

void VehicleCamera::ResetFreeCameraRotation() {
    freeLookYawOffset = freeLookPitchOffset = 0;
    // The smoothing speeds go too, or the next recentering would begin with the motion left from
    // the last one.
    recenterYawVelocity = recenterPitchVelocity = 0;
    lastCameraInputTime = Now();
}

// ---------------------------------------------------------------------------
// Free look

bool VehicleCamera::ShouldRotateCamera() const {
    if (holdDownMouseButtonToLook) return GetWorld().GetInput().GetMouseButton(0);
    return !CommonVars::Get().chatOpen;
}

// Recentering waits until recenterDelay has passed since the last look input, and offsets within
// the dead zone already count as centered.
bool VehicleCamera::ShouldAutoRecenter() const {
    if (!autoRecenter || CommonVars::Get().chatOpen) return false;
    if (Now() - lastCameraInputTime < recenterDelay) return false;
    return std::fabs(freeLookYawOffset) > inputDeadZone || std::fabs(freeLookPitchOffset) > inputDeadZone;
}

void VehicleCamera::RecenterFreeCameraRotation() {
    const float dt = GetTime().DeltaTime();
    auto settle = [&](bool enabled, float& offset, float& velocity) {
        if (!enabled) return;
        offset = Mathf::SmoothDamp(offset, 0, velocity, recenterSmoothTime, std::numeric_limits<float>::infinity(), dt);
        // Smoothing closes in on 0 ever more slowly, so the last bit is snapped and the speed
        // cleared with it.
        if (std::fabs(offset) <= inputDeadZone) offset = velocity = 0;
    };
    settle(rotateY, freeLookYawOffset, recenterYawVelocity);
    settle(rotateX, freeLookPitchOffset, recenterPitchVelocity);
}

void VehicleCamera::UpdateFreeCameraRotationInput() {
    if (!enableFreeCameraRotation) return;
    if (ShouldRotateCamera()) {
        const plat::Vector2 axes = InputManager::LookAxes(GetWorld(), useOnScreenInputWheneverItsOn);
        if (std::fabs(axes.x) > inputDeadZone || std::fabs(axes.y) > inputDeadZone) {
            lastCameraInputTime = Now();
            // New input takes over from a recentering in progress, so its speed is dropped.
            recenterYawVelocity = recenterPitchVelocity = 0;
            // The names follow the axis turned about: sideways input turns around Y and changes
            // the yaw, and vertical input turns around X and changes the pitch.
            if (rotateY) freeLookYawOffset += axes.x * ySensitivity;
            if (rotateX) freeLookPitchOffset += axes.y * xSensitivity;
            // A limit of 0 or less means unlimited. With a limit of 60, an offset of 58 plus 5
            // ends at 60.
            if (yLimit > 0) freeLookYawOffset = std::clamp(freeLookYawOffset, -yLimit, yLimit);
            if (xLimit > 0) freeLookPitchOffset = std::clamp(freeLookPitchOffset, -xLimit, xLimit);
        }
    }
    if (ShouldAutoRecenter()) RecenterFreeCameraRotation();
}

// ---------------------------------------------------------------------------
// Frames

void VehicleCamera::OnUpdate() {
    if (!target) return;
    LookUp();
    restTime = Mathf::MoveTowards(restTime, 0, GetTime().DeltaTime());
    InputManager* input = CommonVars::Get().inputManager.Get();
    if (input && input->switchWeapons) {
        ++Switch;
        if (Switch > static_cast<int>(cameraSwitchView.size())) {
            Switch = 0;
            // Having wrapped round to the follow view, look input counts in this same frame. In a
            // fixed view the offsets are neither changed nor recentered.
            UpdateFreeCameraRotationInput();
        }
    } else if (Switch == 0) {
        UpdateFreeCameraRotationInput();
    }
    if (plat::Camera* cam = myCamera.Get()) cam->fieldOfView = FieldOfViewAt(ShownSpeed());
}

// Gives how far back the camera may go: the full distance when nothing is hit or the mask is
// empty, otherwise the distance to the hit.
float VehicleCamera::AdjustLineOfSight(plat::Vector3 from, plat::Vector3 direction) {
    if (lineOfSightMask.value == 0) return distance;
    auto hit = plat::PhysicsWorld::Of(GetWorld()).Raycast(from, direction, distance, lineOfSightMask);
    return hit ? hit->distance : distance;
}

void VehicleCamera::OnLateUpdate() {
    plat::Transform* t = target.Get();
    if (!t) return;
    plat::Transform& me = GetTransform();
    const float dt = GetTime().DeltaTime();
    if (Switch == 0) {
        // The heading is taken from the target's parent when it has one, while the camera position
        // is built on the target itself.
        plat::Transform* car = t->Parent() ? t->Parent() : t;
        const plat::Vector3 now = me.EulerAngles();
        // Angle smoothing takes the short way round, so going from 350 to 10 degrees is a turn of
        // 20 and not 340. The speeds live in members because each frame continues from the last.
        const float pitch = Mathf::SmoothDampAngle(now.x, Angle + freeLookPitchOffset, xVelocity, smooth,
                                                   std::numeric_limits<float>::infinity(), dt);
        const float yaw = Mathf::SmoothDampAngle(now.y, car->EulerAngles().y + freeLookYawOffset, yVelocity, smooth,
                                                 std::numeric_limits<float>::infinity(), dt);
        const plat::Quaternion rotation = plat::Quaternion::Euler(pitch, yaw, 0);
        const plat::Vector3 behind = rotation * plat::Vector3::Back();
        const float reach = AdjustLineOfSight(car->Position() + plat::Vector3::Up() * height, behind);
        me.SetPositionAndRotation(t->Position() + plat::Vector3::Up() * height + behind * reach, rotation);
        return;
    }
    const size_t view = static_cast<size_t>(Switch - 1);
    // The list can be shorter than Switch expects after a change of car, so the index is checked;
    // with no usable entry the camera stays where it is.
    plat::Transform* fixed = view < cameraSwitchView.size() ? cameraSwitchView[view].Get() : nullptr;
    if (!fixed) return;
    // The position jumps to the mount at once, while the rotation eases in: a frame of 0.02
    // seconds covers a tenth of the remaining turn.
    me.SetPositionAndRotation(fixed->Position(), plat::Lerp(me.Rotation(), fixed->Rotation(), dt * 5));
}

void VehicleCamera::ShowCarUI() {
    BuggyControl* car = carScript.Get();
    if (!car) return;
    gearst = car->currentGear;
    const float speed = ShownSpeed();
    // Cuts off the fraction, so 57.9 shows as 57.
    if (auto* text = CarUI.speedText.Get()) text->SetText(std::to_string(static_cast<int>(std::trunc(speed))));
    if (auto* text = CarUI.GearText.Get()) {
        std::string gear = "N";
        plat::Color color = plat::Color::White();
        const bool automatic = car->carSetting.automaticGear;
        // An automatic car shows its gear only above speed 1, and N at or below it. A manual car
        // goes by its neutral flag alone. In both, a gear of 0 or less that is not shown as N
        // becomes R.
        if (automatic ? (gearst > 0 && speed > 1) : (!car->NeutralGear && gearst > 0)) {
            gear = std::to_string(gearst);
            color = kGreen;
        } else if (automatic ? speed > 1 : !car->NeutralGear) {
            gear = "R";
            color = kRed;
        }
        text->SetText(gear);
        text->color = color;
    }
    thisAngle = NeedleAngleAt(car->motorRPM);
    if (auto* needle = CarUI.tachometerNeedle.Get())
        needle->GetTransform().SetLocalRotation(plat::Quaternion::Euler(0, 0, -thisAngle));
    // powerShift is used as a percentage: 50 draws the bar at half its width.
    if (auto* bar = CarUI.barShiftGUI.Get()) bar->GetTransform().SetLocalScale({car->powerShift / 100, 1, 1});
}

}  // namespace game
