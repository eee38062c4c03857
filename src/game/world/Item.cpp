#include "game/world/Item.h"

namespace game {

Item::Item() { DeclareRpc("RPC_KillYourselfRightNow", &Item::RPC_KillYourselfRightNow); }

void Item::RPC_KillYourselfRightNow() { despawnMe = true; }
void Item::AssignProperAuthority(plat::net::PlayerRef, std::string, bool) {}

}  // namespace game
