#pragma once
// A monster of a level session. For now only the values the spawner reads:
// the kind's name and how many of that kind a level may hold.
#include <cstdint>
#include <string>

#include "platform/core/Event.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class Entity : public plat::net::NetworkBehaviour {
public:
    // Scene values.
    std::string entityName;
    int32_t maximumNumber = 0;

    // Counts itself in the spawner's census for as long as it exists.
    void OnCreate() override;

    static void Describe(auto& t) {
        t.Field("entityName", &Entity::entityName);
        t.Field("maximumNumber", &Entity::maximumNumber);
    }

private:
    plat::Subscription censusToken;
};

}  // namespace game
