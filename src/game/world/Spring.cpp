/*
 * Turns the two ends of each pair toward each other on every update, using this object's up
 * direction for both; a pair lacking an end is skipped.
 */
#include "game/world/Spring.h"

namespace game {

void Spring::OnUpdate() {
    const plat::Vector3 up = GetTransform().Up();
    for (const LookObjectsClass& pair : SpringsObject) {
        plat::Transform* top = pair.SpringUp.Get();
        plat::Transform* bottom = pair.SpringDown.Get();
        if (!top || !bottom) continue;
        top->LookAt(bottom->Position(), up);
        bottom->LookAt(top->Position(), up);
    }
}

}  // namespace game
