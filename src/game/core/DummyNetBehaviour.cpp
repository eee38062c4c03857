/*
 * Passes the object to the runner's Attach and then to Despawn when the leaving player holds its
 * state authority; other departures change nothing.
 */
#include "game/core/DummyNetBehaviour.h"

#include "game/core/CommonVars.h"
#include "platform/net/NetworkObject.h"

namespace game {

void DummyNetBehaviour::PlayerLeft(plat::net::PlayerRef player) {
    if (player != StateAuthority()) return;
    plat::net::NetworkRunner* runner = CommonVars::Get().netRunner.Get();
    plat::net::NetworkObject* object = Object();
    if (!runner || !object) return;
    runner->Attach(object);
    runner->Despawn(object);
}

}  // namespace game
