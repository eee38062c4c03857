#pragma once
// What the spawner of the game core asks of the world's items and monsters.
// The spawner cannot name them: it raises these events (CommonVars::Get().
// spawnerEvents) and every live item and monster answers for itself.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/world/Items.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/net/SessionTypes.h"

namespace plat {
class Component;
class GameObject;
}  // namespace plat
namespace plat::net {
class NetworkObject;
}  // namespace plat::net

namespace game {

class Item;

// The items and monsters that answered a census, each with what the
// spawner counts.
struct ItemCensus {
    struct ItemEntry {
        const plat::Component* item = nullptr;
        Items itemName = Items::Fists;
        plat::Vector3 position;
        bool loose = false;  // the item's object has no parent
        bool isExit = false;
    };
    struct EntityEntry {
        const plat::Component* entity = nullptr;
        std::string entityName;
    };
    std::vector<ItemEntry> items;
    std::vector<EntityEntry> entities;
};

// What a freshly spawned car's item is told: whose it is, where it starts,
// who drives it.
struct CarHandOver {
    std::string access;
    std::string ownerName;
    plat::Vector3 teleportPos;
    plat::Quaternion teleportRot = plat::Quaternion::Identity();
    plat::net::PlayerRef inputAuth;
};

// The charge a newly spawned item of a kind starts with; none keeps the
// template's.
using ChargeForKind = std::function<std::optional<float>(Items)>;

struct SpawnerEvents {
    // Every item and monster adds itself.
    plat::Event<ItemCensus&> census;
    // The first item under the object (inactive ones too) answers when it is
    // the car of that user and is not being removed: its network object.
    plat::Event<const plat::GameObject&, const std::string&, std::optional<plat::net::NetworkObject*>&> ownCar;
    // The first item under a car the spawner just made takes it over.
    plat::Event<const plat::GameObject&, const CarHandOver&> handOverCar;
    // The first item under an object the spawner just made sets its charge.
    plat::Event<const plat::GameObject&, const ChargeForKind&> chargeItem;
    // The door item of the reference locks or unlocks.
    plat::Event<const plat::Ref<Item>&, bool> lockDoor;
};

}  // namespace game
