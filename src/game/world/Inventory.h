#pragma once
// The player's hands: turns the local player's input into item actions. This
// build holds the start routine that prepares the component and, on the
// owner's client, fills the store from the account's inventory string once
// the round has started.
#include <string_view>

#include "platform/audio/AudioSource.h"
#include "platform/core/Routine.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class InventoryUtil;

class Inventory : public plat::net::NetworkBehaviour {
public:
    // Scene values.
    plat::Ref<plat::AudioSource> mySource;
    plat::AssetRef<plat::AudioClip> doorClip, elevatorClip;

    // Set by the start routine.
    plat::Ref<InventoryUtil> ThingsInInventory;
    bool filled = false;  // the round-start fill ran

    void OnStart() override;
    plat::Routine StartInventory();

    // The levels whose action text starts empty.
    static bool ClearsActionText(std::string_view sceneName);

    static void Describe(auto& t) {
        t.Field("mySource", &Inventory::mySource);
        t.Field("doorClip", &Inventory::doorClip);
        t.Field("elevatorClip", &Inventory::elevatorClip);
    }
};

}  // namespace game
