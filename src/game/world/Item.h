#pragma once
// A world object of a level session: pick-ups, chips, doors and exits,
// no-clip points, terminals, effects and cars.
#include <cstdint>
#include <string>

#include "game/world/Items.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class Item : public plat::net::NetworkBehaviour {
public:
    Item();

    // Scene values.
    Items itemName = Items::Fists;
    int32_t maximumNumber = 0;
    bool collectible = true;
    bool randomPos = true;
    bool onWall = false;
    bool isExit = false;

    // Per peer.
    bool cooldownOver = false;
    bool despawnMe = false;
    bool initialization = false;
    plat::Vector3 startingPos;
    plat::Vector3 teleportPos;
    plat::Quaternion teleportRot = plat::Quaternion::Identity();
    bool doTeleportation = false;

    // Shared state, in state order.
    plat::net::NetProp<int32_t> volumeInInventory{this, "volumeInInventory"};
    plat::net::NetProp<float> charge{this, "charge"};
    plat::net::NetProp<bool> spawned{this, "spawned"};
    plat::net::NetProp<bool> locked{this, "locked"};
    plat::net::NetProp<int32_t> collected{this, "collected"};
    plat::net::NetProp<float> carSpeed{this, "carSpeed"};
    plat::net::NetString<36> access{this, "access"};
    plat::net::NetString<36> ownerName{this, "ownerName"};
    plat::net::NetProp<bool> hasADriver{this, "hasADriver"};
    plat::net::NetProp<bool> exitLevelisSet{this, "exitLevelisSet"};

    void RPC_KillYourselfRightNow();
    // The car's authority hand-off; cars are not built yet, so this only
    // records the ask.
    void AssignProperAuthority(plat::net::PlayerRef inputAuth, std::string reason, bool force);

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
