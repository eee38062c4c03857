#pragma once
// The networked store of what a player carries in a level, filled from the
// account's inventory string and uploaded back on every change.
#include <string>

#include "game/world/Items.h"
#include "platform/core/Routine.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class InventoryUtil : public plat::net::NetworkBehaviour {
public:
    // Shared state, in state order.
    plat::net::NetProp<float> overallCapacity{this, "overallCapacity"};
    plat::net::NetProp<float> filledVolume{this, "filledVolume"};
    plat::net::NetDict<Items, int32_t, 5> weapons{this, "weapons"};
    plat::net::NetDict<Items, int32_t, 20> items{this, "items"};
    plat::net::NetProp<float> flashlightBattery{this, "flashlightBattery"};
    plat::net::NetProp<float> almondWaterVolumeInInventory{this, "almondWaterVolumeInInventory"};
    plat::net::NetProp<float> healthKitVolumeInInventory{this, "healthKitVolumeInInventory"};
    plat::net::NetProp<float> marshmallowVolumeInInventory{this, "marshmallowVolumeInInventory"};

    void RemoveItem(Items what, int dropAmount);
    plat::Routine SyncInventorySilently();
    // The inventory string of the store with the given health.
    std::string InventoryString(float health) const;

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
