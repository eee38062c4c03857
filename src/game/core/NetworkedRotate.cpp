/*
 * Turns the prop by speed times the tick length, so 90 at 0.02 seconds gives 1.8 degrees.
 */
#include "game/core/NetworkedRotate.h"

#include "platform/core/Transform.h"
#include "platform/net/NetworkRunner.h"

namespace game {

void NetworkedRotate::FixedUpdateNetwork() {
    plat::net::NetworkRunner* runner = Runner();
    if (!runner) return;
    GetTransform().Rotate(plat::Vector3::Up(), speed * runner->DeltaTime(), plat::Space::Self);
}

}  // namespace game
