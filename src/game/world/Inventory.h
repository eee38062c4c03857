#pragma once
// The player's hands: turns the local player's input into item actions. This
// build holds the start routine that prepares the component and, on the
// owner's client, fills the store from the account's inventory string once
// the round has started.
#include <string_view>

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Routine.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class Eye;
class InventoryUtil;
class ObjectSpawner;
class RandomSoundPlayer2000;

class Inventory : public plat::net::NetworkBehaviour {
public:
    // Scene values.
    plat::Ref<plat::AudioSource> mySource;
    plat::AssetRef<plat::AudioClip> doorClip, elevatorClip;

    // Set by the start routine.
    plat::Ref<InventoryUtil> ThingsInInventory;
    plat::Ref<plat::Transform> cameraTran;
    plat::Ref<ObjectSpawner> spawner;
    plat::Ref<Eye> eye;
    plat::Ref<RandomSoundPlayer2000> swooshSource;
    plat::Ref<plat::Animator> playerSkin;
    plat::WaitSeconds fistsWait{1.5f}, knifeWait{2.0f}, flashlightWait{0.2f}, hornWait{0.5f};
    plat::WaitSeconds drinkingWait{5.0f}, marshmallowAnimWait{4.0f}, healthkitAnimWait{3.0f}, marshmallowWait{30.0f};
    bool filled = false;  // the round-start fill ran

    void OnStart() override;
    plat::Routine StartInventory();

    // The levels whose action text starts empty.
    static bool ClearsActionText(std::string_view sceneName);
    static constexpr const char* kCameraPath = "Camera Root/Look Root/Player Camera";

    static void Describe(auto& t) {
        t.Field("mySource", &Inventory::mySource);
        t.Field("doorClip", &Inventory::doorClip);
        t.Field("elevatorClip", &Inventory::elevatorClip);
    }
};

}  // namespace game
