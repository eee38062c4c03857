/*
 * Each update shifts the object by speed times the frame's delta time, so speed 2 over 0.5 seconds
 * moves 1 unit.
 */
#include "game/interface/SimpleMove.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace game {

plat::Vector3 AxisOf(Dir direction) {
    switch (direction) {
        case Dir::y: return {0, 1, 0};
        case Dir::z: return {0, 0, 1};
        default: return {1, 0, 0};
    }
}

void SimpleMove::OnUpdate() {
    GetTransform().Translate(AxisOf(direction) * (speed * GetTime().DeltaTime()), plat::Space::Self);
}

}  // namespace game
