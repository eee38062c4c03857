#include "game/core/ObjectSpawner.h"

#include "game/core/Player.h"

namespace game {

void ObjectSpawner::SpawnAPlayer(plat::net::PlayerRef) {}
void ObjectSpawner::SpawnItemsAndEntities(plat::net::PlayerRef, std::string, Player*) {}
void ObjectSpawner::SpawnThePlayerCar(plat::net::PlayerRef, std::string, Player*) {}
void ObjectSpawner::SpawnEntityChips(plat::Vector3) {}
void ObjectSpawner::SpawnKnifeEffect(plat::Vector3, plat::Vector3) {}
void ObjectSpawner::LockTheDoorsOfEmptyCarRooms() {}

}  // namespace game
