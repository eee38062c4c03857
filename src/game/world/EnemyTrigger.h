#pragma once
// A trigger volume that hurts the local player on contact, for the given damage.
#include "platform/core/Component.h"

namespace game {

class EnemyTrigger : public plat::Component {
public:
    float damage = 0;

    void OnTriggerEnter(plat::Collider& other) override;

    static void Describe(auto& t) { t.Field("damage", &EnemyTrigger::damage); }
};

}  // namespace game
