#pragma once
// The networked store of what a player carries in a level, filled from the
// account's inventory string (InventoryFields) and uploaded back on every
// change.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/account/BackendRequest.h"
#include "game/world/InventoryFields.h"
#include "game/world/Items.h"
#include "platform/core/Event.h"
#include "platform/core/Routine.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/web/Form.h"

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

    // Owner's client only.
    void RemoveItem(Items what, int dropAmount);
    // The silent upload of the progress form. One runs at a time: a change
    // made while one is in flight is sent right after it, with the newest
    // string.
    plat::Routine SyncInventorySilently();
    // The inventory string of the store with the given health.
    std::string InventoryString(float health) const;
    // The round-start fill of the store and the HUD from an inventory string.
    void FillFromInventoryString(std::string_view text);

    // The retry counter and the latest request of the uploads.
    int32_t Retries() const { return channel.Retries(); }
    void SetRetries(int32_t retries) { channel.SetRetries(retries); }
    std::shared_ptr<plat::web::HttpRequest> CurrentWebRequest() const { return channel.CurrentWebRequest(); }
    const plat::web::Form& CurrentForm() const { return channel.CurrentForm(); }
    bool Uploading() const { return uploading; }

    // Whole-number text of a value rounded up; NaN gives `ifNaN`.
    static std::string CeilText(float value, int32_t ifNaN);

    // Shows the pockets of the player on this object when it is dressed.
    void OnCreate() override;
    void OnEnable() override;

    static constexpr const char* kSyncedLog = "Synced inventory silently. I mean other than this log :)))";

    static void Describe(auto& t) {
        t.Field("overallCapacity", &InventoryUtil::overallCapacity);
        t.Field("almondWaterVolumeInInventory", &InventoryUtil::almondWaterVolumeInInventory);
        t.Field("healthKitVolumeInInventory", &InventoryUtil::healthKitVolumeInInventory);
        t.Field("marshmallowVolumeInInventory", &InventoryUtil::marshmallowVolumeInInventory);
    }

private:
    struct UploadScope;
    float HealthForString() const;
    void ShowBackpackBar() const;

    BackendChannel channel;
    plat::Subscription pocketsToken;
    bool uploading = false;    // an upload routine is running
    bool sendAgain = false;    // the store changed after the running upload built its form
    bool interrupted = false;  // an upload was stopped with the object; resumed when enabled
};

}  // namespace game
