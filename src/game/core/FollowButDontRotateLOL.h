#pragma once
// Keeps a remote player's name tag above the player without turning it. The
// tag leaves the player's hierarchy so that the player's turns do not reach
// it; in a car it rides the seat.
#include "platform/core/Transform.h"
#include "platform/math/Vector.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class FollowButDontRotateLOL : public plat::net::NetworkBehaviour {
public:
    plat::Ref<plat::Transform> toFollow;  // scene value: the player
    plat::Vector3 delta;                  // the offset from the followed object
    bool inACar = false;

    void IGotInACar(plat::Ref<plat::Transform> newPos, bool follow);

    void OnEnable() override;
    void OnLateUpdate() override;
    void Spawned() override;
    void Despawned() override;

    static void Describe(auto& t) { t.Field("toFollow", &FollowButDontRotateLOL::toFollow); }

private:
    void Detach();
    bool detached = false;
};

}  // namespace game
