/*
 * Places and rolls an axle piece each frame from its two end points, and does nothing while either
 * is missing.
 */
#include "game/world/CenterAxle.h"

#include "platform/math/Vector.h"

namespace game {

float CenterAxle::RollFor(plat::Vector3 a, plat::Vector3 b) {
    const plat::Vector3 d = a - b;
    if (d == plat::Vector3::Zero()) return -90;
    // Level points give 90 - 90 = 0; with `a` straight above `b` the result is 180 - 90 = 90.
    return plat::Angle(d, plat::Vector3::Down()) - 90;
}

void CenterAxle::OnUpdate() {
    plat::Transform* a = PointA.Get();
    plat::Transform* b = PointB.Get();
    if (!a || !b) return;
    plat::Transform& me = GetTransform();
    me.SetPosition((a->Position() + b->Position()) * 0.5f);
    plat::Vector3 angles = me.LocalEulerAngles();
    angles.z = RollFor(a->LocalPosition(), b->LocalPosition());
    me.SetLocalEulerAngles(angles);
}

}  // namespace game
