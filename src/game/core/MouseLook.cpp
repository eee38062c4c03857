/*
 * Turns look input into yaw and pitch offsets and applies them on top of the rotations saved at
 * the first enable. Offsets build up in OnUpdate and start from zero at each enable. One transform
 * may carry both axes, or each may have its own.
 */
#include "game/core/MouseLook.h"

#include <algorithm>

#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "platform/core/Input.h"
#include "platform/math/Vector.h"

namespace game {

void MouseLook::SetSensitivity() {
    // Scales the saved originals, so repeated calls do not compound: original 4 at view 0.5 gives
    // 2 each time.
    const float view = InputManager::ViewSensitivity(GetWorld());
    ySensitivity = view * originalYSensitivity;
    xSensitivity = view * originalXSensitivity;
}

void MouseLook::OnEnable() {
    if (!yawTransform) yawTransform.Reset(&GetTransform());
    if (!pitchTransform) pitchTransform.Reset(&GetTransform());
    // Two zeros mean that the originals have not been saved yet.
    if (originalYSensitivity == 0 && originalXSensitivity == 0) {
        originalYSensitivity = ySensitivity;
        originalXSensitivity = xSensitivity;
    }
    // Saved once, so enabling again returns to the first pose instead of adopting a turned one.
    if (!initialized) {
        baseYawRotation = yawTransform->LocalRotation();
        basePitchRotation = pitchTransform->LocalRotation();
        initialized = true;
    }
    yawOffset = 0;
    pitchOffset = 0;
    ApplyRotation();
}

void MouseLook::OnUpdate() {
    const plat::Input& in = DeviceInput();
    const bool look = holdDownMouseButtonToLook ? in.GetMouseButton(0) : !CommonVars::Get().chatOpen;
    if (!look) return;
    const plat::Vector2 axes = InputManager::LookAxes(GetWorld(), useOnScreenInputWheneverItsOn);
    if (rotateY) yawOffset += axes.x * ySensitivity;
    if (rotateX) pitchOffset += axes.y * xSensitivity;
    // A limit of 0 or less means unlimited; with 60, an offset of 63 becomes 60.
    if (yLimit > 0) yawOffset = std::clamp(yawOffset, -yLimit, yLimit);
    if (xLimit > 0) pitchOffset = std::clamp(pitchOffset, -xLimit, xLimit);
    ApplyRotation();
}

void MouseLook::ApplyRotation() {
    plat::Transform* yaw = yawTransform.Get();
    plat::Transform* pitch = pitchTransform.Get();
    const float yawDeg = rotateY ? yawOffset : 0.0f;
    const float pitchDeg = rotateX ? pitchOffset : 0.0f;
    // Both angles go into one write here, since a second write would replace the first.
    if (yaw && yaw == pitch) {
        yaw->SetLocalRotation(baseYawRotation * plat::Quaternion::Euler(pitchDeg, yawDeg, 0));
        return;
    }
    if (yaw && rotateY) yaw->SetLocalRotation(baseYawRotation * plat::Quaternion::AngleAxis(yawOffset, plat::Vector3::Up()));
    if (pitch && rotateX)
        pitch->SetLocalRotation(basePitchRotation * plat::Quaternion::AngleAxis(pitchOffset, plat::Vector3::Right()));
}

}  // namespace game
