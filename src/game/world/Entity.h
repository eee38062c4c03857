#pragma once
// A monster of a level session. For now only the values the spawner reads:
// the kind's name and how many of that kind a level may hold.
#include <cstdint>
#include <string>

#include "game/core/SpawnerEntity.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class Entity : public plat::net::NetworkBehaviour, public SpawnerEntity {
public:
    // Scene values.
    std::string entityName;
    int32_t maximumNumber = 0;

    // ---- what the spawner asks ----
    const std::string& MonsterName() const override { return entityName; }
    int32_t MaximumOfKind() const override { return maximumNumber; }

    static void Describe(auto& t) {
        t.Field("entityName", &Entity::entityName);
        t.Field("maximumNumber", &Entity::maximumNumber);
    }
};

}  // namespace game
