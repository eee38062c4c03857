/*
 * Glides the camera towards a chosen preset: the two GoTo methods set index and move, and OnUpdate
 * moves a step each frame until it arrives.
 */
#include "game/avatar/CamZoom.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace game {

void CamZoom::GoToNextZoomPos() {
    if (positions.empty()) return;
    // With three positions, index 2 wraps to 0.
    index = static_cast<uint8_t>(index + 1u >= positions.size() ? 0 : index + 1);
    move = true;
}

void CamZoom::GoToZoomIndex(int what) {
    if (what < 0 || static_cast<size_t>(what) >= positions.size() || what > 255) return;
    index = static_cast<uint8_t>(what);
    move = true;
}

void CamZoom::OnUpdate() {
    if (!move || index >= positions.size()) return;
    plat::Transform& t = GetTransform();
    const plat::Vector3 target = positions[index];
    t.SetLocalPosition(plat::Slerp(t.LocalPosition(), target, 2 * GetTime().DeltaTime()));
    // The squared distance is compared, so it stops within 0.00001 units.
    if ((t.LocalPosition() - target).SqrMagnitude() < 1e-10f) move = false;
}

}  // namespace game
