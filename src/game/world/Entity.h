#pragma once
// A monster of a level session. For now the values the spawner reads (the
// kind's name and how many of that kind a level may hold), its hit points,
// and the Smiler's attack state that lit players in dark areas set.
#include <cstdint>
#include <string>

#include "game/core/SpawnerEntity.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkObject.h"
#include "platform/ui/Localization.h"

namespace game {

class Entity : public plat::net::NetworkBehaviour, public SpawnerEntity {
public:
    Entity();

    // Shared state, in state order.
    plat::net::NetProp<float> hp{this, "hp", 100.0f};
    plat::net::NetProp<bool> smilerAttack{this, "smilerAttack"};

    // Scene values.
    std::string entityName;
    plat::ui::LocalizedString displayName;
    int32_t maximumNumber = 0;
    plat::Ref<plat::GameObject> smilerFace;

    // Per peer: the player the Smiler hunts.
    plat::Ref<plat::net::NetworkObject> smilerTarget;

    static constexpr const char* kSmiler = "Smiler";

    // A player's weapon strike; a Smiler takes no damage.
    void RPC_Hit(int32_t damage, plat::Ref<plat::net::NetworkObject> whoHitMe);
    // The Smiler's hunt of `targetPlayer` starts or stops.
    void RPC_SetSmilerAttackState(plat::Ref<plat::net::NetworkObject> targetPlayer, bool attack);

    // ---- what the spawner asks ----
    const std::string& MonsterName() const override { return entityName; }
    int32_t MaximumOfKind() const override { return maximumNumber; }

    static void Describe(auto& t) {
        t.Field("entityName", &Entity::entityName);
        t.Field("displayName", &Entity::displayName);
        t.Field("maximumNumber", &Entity::maximumNumber);
        t.Field("smilerFace", &Entity::smilerFace);
        t.Field("hp", &Entity::hp);
    }
};

}  // namespace game
