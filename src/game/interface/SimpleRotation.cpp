/*
 * Turns the object by speed times delta time: 100 over 0.02 seconds gives 2 degrees.
 */
#include "game/interface/SimpleRotation.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace game {

void SimpleRotation::OnUpdate() {
    GetTransform().Rotate(AxisOf(direction) * (speed * GetTime().DeltaTime()),
                          worldSpace ? plat::Space::World : plat::Space::Self);
}

}  // namespace game
