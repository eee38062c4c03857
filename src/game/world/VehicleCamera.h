/*
 * Declares one component whose settings and running state sit side by side as public members.
 * Describe decides which of them reflection can reach: the tuning values, the target and the CarUI
 * group are listed as fields, while the view list, the yaw and pitch offsets, the timers and the
 * references to body, camera and car script are not. The touch controls are listed as methods, so
 * they can be called by name as well as from code. The rotation and recentring steps are private
 * and share the unlisted state, so they belong to the component's own frame callbacks.
 */
#pragma once
// The level's car camera: a chase view behind the car that the player can
// turn and that re-centres by itself, or one of the car's fixed views, cycled
// with the switch key; a field of view that widens with speed; the flipped-car
// reset; the touch controls of the car model and the car HUD.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

// A forward declaration is enough for the Ref member below; code that calls into the car script
// needs the full type.
class BuggyControl;

// Carries its own Describe so that it can be listed as one nested field, "CarUI", of the camera.
struct CarUIClass {
    plat::Ref<plat::ui::Image> tachometerNeedle, barShiftGUI;
    plat::Ref<plat::ui::Text> speedText, GearText;
    static void Describe(auto& s) {
        s.Field("tachometerNeedle", &CarUIClass::tachometerNeedle).Field("barShiftGUI", &CarUIClass::barShiftGUI);
        s.Field("speedText", &CarUIClass::speedText).Field("GearText", &CarUIClass::GearText);
    }
};

class VehicleCamera : public plat::Component {
public:
    plat::Ref<plat::Transform> target;
    float smooth = 0.3f, distance = 5, height = 1, Angle = 20;
    // Starts from zero bits, so the layers have to come from data or code.
    plat::LayerMask lineOfSightMask{0u};
    CarUIClass CarUI;
    bool enableFreeCameraRotation = true;
    bool useOnScreenInputWheneverItsOn = true;
    bool holdDownMouseButtonToLook = false;
    bool rotateY = true;
    float ySensitivity = 2, yLimit = 0;
    bool rotateX = true;
    float xSensitivity = 2, xLimit = 80;
    bool autoRecenter = true;
    float recenterDelay = 1, recenterSmoothTime = 0.35f, inputDeadZone = 0.001f;

    // Not listed in Describe, so described data does not fill it; code has to.
    std::vector<plat::Ref<plat::Transform>> cameraSwitchView;
    int Switch = 0;
    float originalYSensitivity = 0, originalXSensitivity = 0;
    bool sensitivitiesInitialized = false;
    float freeLookYawOffset = 0, freeLookPitchOffset = 0;
    // Double, like the result of Now(): a float near 131072 can only step by 1/64, too coarse for
    // measuring short delays.
    double lastCameraInputTime = 0;
    float recenterYawVelocity = 0, recenterPitchVelocity = 0, yVelocity = 0, xVelocity = 0;
    int gearst = 0;
    float thisAngle = -150;
    float restTime = 0;
    plat::Ref<plat::Rigidbody> myRigidbody;
    plat::Ref<plat::Camera> myCamera;
    plat::Ref<BuggyControl> carScript;

    // The car's touch controls.
    void CarAccelForward(float amount);
    void CarAccelBack(float amount);
    void CarSteer(float amount);
    void CarHandBrake(bool HBrakeing);
    void CarShift(bool Shifting);
    void CameraSwitch();
    void RestCar();
    void ShowCarUI();
    void ResetFreeCameraRotation();

    // The speed the view and the HUD show: the car model's where this peer
    // drives, else the car's networked speed.
    float ShownSpeed() const;
    // Static, like NeedleAngleAt, so the result comes from the argument and not from the state of
    // one camera.
    static float FieldOfViewAt(float speed);
    static float NeedleAngleAt(float motorRpm);

    void OnStart() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

    // The strings are the keys that FindField matches, so changing one cuts off data that still
    // uses the old name.
    static void Describe(auto& t) {
        using V = VehicleCamera;
        t.Field("target", &V::target).Field("smooth", &V::smooth).Field("distance", &V::distance);
        t.Field("height", &V::height).Field("Angle", &V::Angle).Field("lineOfSightMask", &V::lineOfSightMask);
        t.Field("CarUI", &V::CarUI).Field("enableFreeCameraRotation", &V::enableFreeCameraRotation);
        t.Field("useOnScreenInputWheneverItsOn", &V::useOnScreenInputWheneverItsOn);
        t.Field("holdDownMouseButtonToLook", &V::holdDownMouseButtonToLook);
        t.Field("rotateY", &V::rotateY).Field("ySensitivity", &V::ySensitivity).Field("yLimit", &V::yLimit);
        t.Field("rotateX", &V::rotateX).Field("xSensitivity", &V::xSensitivity).Field("xLimit", &V::xLimit);
        t.Field("autoRecenter", &V::autoRecenter).Field("recenterDelay", &V::recenterDelay);
        t.Field("recenterSmoothTime", &V::recenterSmoothTime).Field("inputDeadZone", &V::inputDeadZone);
        // Methods are found by these strings too; an animation event, for example, looks its
        // function up with FindMethod.
        t.Method("CarAccelForward", &V::CarAccelForward).Method("CarAccelBack", &V::CarAccelBack);
        t.Method("CarSteer", &V::CarSteer).Method("CarHandBrake", &V::CarHandBrake);
        t.Method("CarShift", &V::CarShift).Method("CameraSwitch", &V::CameraSwitch);
        t.Method("RestCar", &V::RestCar).Method("ShowCarUI", &V::ShowCarUI);
        t.Method("ResetFreeCameraRotation", &V::ResetFreeCameraRotation);
    }

private:
    void LookUp();
    void InitializeFreeLookSensitivity();
    void SetSensitivity();
    float AdjustLineOfSight(plat::Vector3 from, plat::Vector3 direction);
    void UpdateFreeCameraRotationInput();
    bool ShouldRotateCamera() const;
    bool ShouldAutoRecenter() const;
    void RecenterFreeCameraRotation();
    double Now() const;
};

}  // namespace game
