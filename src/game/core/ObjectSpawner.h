#pragma once
// Puts things into a level session from the client of the player who
// joins: the player, its car, the round's monsters and items, the exit.
#include <string>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class Player;

class ObjectSpawner : public plat::net::NetworkBehaviour {
public:
    void SpawnAPlayer(plat::net::PlayerRef player);
    void SpawnItemsAndEntities(plat::net::PlayerRef inputAuth, std::string myVehicle, Player* me);
    void SpawnThePlayerCar(plat::net::PlayerRef inputAuth, std::string myCar, Player* me);
    void SpawnEntityChips(plat::Vector3 entityCorpse);
    void SpawnKnifeEffect(plat::Vector3 where, plat::Vector3 forward);
    void LockTheDoorsOfEmptyCarRooms();

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
