#include "game/world/Entity.h"

#include "game/core/CommonVars.h"
#include "platform/core/World.h"

namespace game {

void Entity::OnCreate() {
    censusToken = GetWorld().State<CommonVars>().spawnerEvents.census.Subscribe(
        [this](ItemCensus& census) { census.entities.push_back({this, entityName}); });
}

}  // namespace game
