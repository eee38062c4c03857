/*
 * Keeps a yaw and a pitch angle in degrees, each beside a base rotation, with a switch, a
 * sensitivity and a limit for each axis. Starting the component runs SetSensitivity, and Describe
 * registers the settings by name.
 */
#pragma once
// A yaw-and-pitch look component with limits and the view sensitivity.
// Each enabling returns the view to the rotation it had when first enabled.
#include "platform/core/Component.h"
#include "platform/core/Transform.h"
#include "platform/math/Quaternion.h"

namespace game {

class MouseLook : public plat::Component {
public:
    bool useOnScreenInputWheneverItsOn = false;
    bool holdDownMouseButtonToLook = false;
    bool rotateY = true;
    float ySensitivity = 2;
    float yLimit = 0;  // 0: no limit
    bool rotateX = true;
    float xSensitivity = 2;
    float xLimit = 80;
    plat::Ref<plat::Transform> yawTransform, pitchTransform;  // default: its own

    // The working state from here down to initialized is left out of Describe, so an instance
    // begins with the defaults written here.
    float originalYSensitivity = 0, originalXSensitivity = 0;
    float yawOffset = 0, pitchOffset = 0;  // degrees
    plat::Quaternion baseYawRotation = plat::Quaternion::Identity();
    plat::Quaternion basePitchRotation = plat::Quaternion::Identity();
    bool initialized = false;

    void SetSensitivity();

    void OnEnable() override;
    void OnStart() override { SetSensitivity(); }
    void OnUpdate() override;

    // Each string is the name under which a member is registered, separate from the C++
    // identifier; renaming a member leaves its string as it is.
    static void Describe(auto& t) {
        using M = MouseLook;
        t.Field("useOnScreenInputWheneverItsOn", &M::useOnScreenInputWheneverItsOn);
        t.Field("holdDownMouseButtonToLook", &M::holdDownMouseButtonToLook);
        t.Field("rotateY", &M::rotateY).Field("ySensitivity", &M::ySensitivity).Field("yLimit", &M::yLimit);
        t.Field("rotateX", &M::rotateX).Field("xSensitivity", &M::xSensitivity).Field("xLimit", &M::xLimit);
        t.Field("yawTransform", &M::yawTransform).Field("pitchTransform", &M::pitchTransform);
        t.Method("SetSensitivity", &M::SetSensitivity);
    }

private:
    void ApplyRotation();
};

}  // namespace game
