/*
 * Adds or subtracts speed times the frame time on each axis and writes the result to the
 * transform; grow and shrink are the two states that OnUpdate swaps at the limits.
 */
#include "game/interface/PopJiggle.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace game {

void PopJiggle::OnStart() {
    startingScale = GetTransform().LocalScale().x;
    if (growFirst) {
        scale = {0, 0, 0};
    } else {
        scale = {startingScale, startingScale, flipZ ? -startingScale : startingScale};
    }
}

void PopJiggle::OnUpdate() {
    const float dt = GetTime().DeltaTime();
    plat::Transform& t = GetTransform();
    if (rotate) t.Rotate(plat::Vector3{0, 1, 0} * (100 * dt), plat::Space::World);
    const float length = t.LocalScale().Magnitude();
    const float step = speed * dt;
    const plat::Vector3 delta{step, step, flipZ ? -step : step};
    if (grow) {
        // The length is that of the whole vector: with a starting scale of 1, growth stops near
        // 1.155 per axis (length 2) and shrinking near 1.04 (length 1.8).
        if (length < 2 * startingScale) scale = scale + delta;
        else {
            grow = false;
            shrink = true;
        }
    } else if (shrink) {
        if (length > 2 * startingScale - 0.2f) scale = scale - delta;
        else {
            shrink = false;
            grow = true;
        }
    }
    t.SetLocalScale(scale);
}

}  // namespace game
