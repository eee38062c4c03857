#pragma once
// The player's hands: turns the local player's input into item actions. On
// the owner's client it opens the backpack, switches weapons, looks for an
// item in reach, picks it up or uses it, and with nothing in reach attacks
// with the equipped weapon. The backpack buttons use, inspect and drop what
// the store holds. Item animations and weapon visuals are remote calls that
// every peer plays.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/Backpack.h"
#include "game/world/EyeState.h"
#include "game/world/Items.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/core/Event.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/ui/Localization.h"
#include "platform/ui/Sprite.h"

namespace plat {
struct RaycastHit;
}

namespace game {

class Eye;
class InventoryUtil;
class Item;
class Player;

class Inventory : public plat::net::NetworkBehaviour, public Backpack {
public:
    Inventory();

    // Shared state, in state order (written by the owner's client).
    plat::net::NetString<64> knifeSkin{this, "knifeSkin"};
    plat::net::NetString<64> flashlightSkin{this, "flashlightSkin"};
    plat::net::NetString<64> squirtGunSkin{this, "squirtGunSkin"};
    plat::net::NetString<64> wallMaskSkin{this, "wallMaskSkin"};
    plat::net::NetProp<Items> equippedWeapon{this, "equippedWeapon", Items::Fists};

    // Scene values.
    plat::Ref<plat::AudioSource> mySource;
    plat::AssetRef<plat::AudioClip> doorClip, elevatorClip, grabClip, almondWaterClip, healthKitClip, marshmallowClip,
        hornClip;
    plat::LayerMask interactables, blockables, dropBlockables;
    plat::TemplateRef almondWaterItemPrefab, healthKitItemPrefab, marshmallowItemPrefab, flashlightItemPrefab;
    plat::ui::LocalizedString almondWaterName, almondWaterDescription, healthKitName, healthKitDescription,
        marshmallowName, marshmallowDescription, flashlightName, flashlightDescription, knifeName, knifeDescription;
    plat::AssetRef<plat::ui::Sprite> grabItemIcon, knifeIcon, fistIcon, flashlightIcon, squirtGunIcon;
    // The lit flashlight of this player; shown while the light is on.
    plat::Ref<plat::GameObject> flashlightLight;
    // Animator of the avatar (item animations and strikes).
    plat::Ref<plat::Animator> playerSkin;

    // Set by the start routine.
    plat::Ref<InventoryUtil> ThingsInInventory;
    plat::Ref<plat::Transform> cameraTran;
    bool filled = false;  // the round-start fill ran

    // Per peer.
    plat::Ref<Item> itemInView;
    plat::Ref<plat::GameObject> previousOutline;
    bool shownOnce = false;
    std::string currentItem;
    plat::Ref<Item> tempItem;
    bool usingItem = false;
    bool doingAnimation = false;
    bool attackCooldown = false;
    bool hornCooldown = false;
    bool inDarkArea = false;
    float batteryDrainingSpeed = 0.5f;  // battery percent per second of light

    // Item animation and weapon waits, in seconds.
    static constexpr float kDrinkingWait = 5, kMarshmallowAnimWait = 4, kHealthkitAnimWait = 3, kPickWait = 1,
                           kMarshmallowWait = 30;
    static constexpr float kFistsWait = 1.5f, kKnifeWait = 2, kFlashlightWait = 0.2f, kHornWait = 0.5f;
    static constexpr float kReach = 2.0f;
    static constexpr float kSmilerReach = 5.0f;
    static constexpr int kMaxItemsInLevel = 256;
    static constexpr size_t kSkinEntries = 64;

    // ---- lifecycle ----
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void FixedUpdateNetwork() override;
    plat::Routine StartInventory();

    // ---- the backpack buttons ----
    void ShowItemInfo(std::string itemName) override;
    plat::Routine UseItem();
    void StartUseItem() override { StartRoutine(UseItem()); }
    void DropItem(int dropAmount, std::string item, bool checkForExistanceInInventory) override;

    // ---- remote calls ----
    void RPC_DoAnimation(std::string what, plat::net::RpcInfo info);
    void RPC_ImSpawned(std::vector<std::string> skins, plat::net::RpcInfo info);
    void RPC_UpdateVisualBasedOnEquippedWeapon(Items currentWeapon, bool flashlightLightIsOn, plat::net::RpcInfo info);
    void RPC_FireVisualBasedOnEquippedWeapon(Items currentWeapon, bool flashlightLightIsOn, bool haveEnoughBattery,
                                             bool cooldown, plat::net::RpcInfo info);
    void RPC_TurnOffFlashlight(plat::net::RpcInfo info);
    void RPC_Horn(plat::net::RpcInfo info);

    plat::Routine PlayingAnimation(std::string what);
    plat::Routine AttackCooldown();
    plat::Routine Horn();
    plat::Routine MarshmallowEffect();

    // ---- weapons and dark areas ----
    void UpdateWeaponIcon();
    void InDarkArea();
    void OutOfDarkArea();
    bool LightShown() const;

    // The levels whose action text starts empty.
    static bool ClearsActionText(std::string_view sceneName);
    // The look hint of an item for a locale ("Persian (fa)" reverses the order).
    static std::string LookHint(const Item& item, const std::string& name, bool persian);
    static std::string LookHint(Items kind, bool collectible, float charge, std::string_view access,
                                const std::string& name, bool persian);
    // The backpack's kind of a display name, if it is one.
    static std::optional<Items> KindOfDisplayName(std::string_view name);
    static const char* DisplayNameOf(Items kind);

    static void Describe(auto& t) {
        using I = Inventory;
        t.Field("mySource", &I::mySource).Field("doorClip", &I::doorClip).Field("elevatorClip", &I::elevatorClip);
        t.Field("grabClip", &I::grabClip).Field("almondWaterClip", &I::almondWaterClip);
        t.Field("healthKitClip", &I::healthKitClip).Field("marshmallowClip", &I::marshmallowClip);
        t.Field("hornClip", &I::hornClip);
        t.Field("interactables", &I::interactables).Field("blockables", &I::blockables);
        t.Field("dropBlockables", &I::dropBlockables);
        t.Field("almondWaterItemPrefab", &I::almondWaterItemPrefab).Field("healthKitItemPrefab", &I::healthKitItemPrefab);
        t.Field("marshmallowItemPrefab", &I::marshmallowItemPrefab).Field("flashlightItemPrefab", &I::flashlightItemPrefab);
        t.Field("almondWaterName", &I::almondWaterName).Field("almondWaterDescription", &I::almondWaterDescription);
        t.Field("healthKitName", &I::healthKitName).Field("healthKitDescription", &I::healthKitDescription);
        t.Field("marshmallowName", &I::marshmallowName).Field("marshmallowDescription", &I::marshmallowDescription);
        t.Field("flashlightName", &I::flashlightName).Field("flashlightDescription", &I::flashlightDescription);
        t.Field("knifeName", &I::knifeName).Field("knifeDescription", &I::knifeDescription);
        t.Field("grabItemIcon", &I::grabItemIcon).Field("knifeIcon", &I::knifeIcon).Field("fistIcon", &I::fistIcon);
        t.Field("flashlightIcon", &I::flashlightIcon).Field("squirtGunIcon", &I::squirtGunIcon);
        t.Field("flashlightLight", &I::flashlightLight).Field("playerSkin", &I::playerSkin);
        t.Field("equippedWeapon", &I::equippedWeapon);
        t.Method("UseItem", &I::StartUseItem);
    }

private:
    // The per-frame step's parts.
    bool MayAct() const;
    bool BackpackKey();
    void SwitchWeapons();
    Item* ItemInReach();
    void NothingInReach(bool use);
    void InReach(Item& item, bool use);
    void PickUp(Item& item);
    void PickUpInto(Item& item, InventoryUtil& store, float counted);
    void UseInPlace(Item& item);
    void UseVehicle(Item& car);
    // Only the player's own client may send this player's item calls.
    bool FromOwner(const plat::net::RpcInfo& info) const;
    void Equip(Items weapon);
    void SendWeaponVisual();
    void Strike(float damage, bool knife);
    void ProvokeSmilers(bool attack);
    void ShowBattery() const;
    void DrainBattery();
    void BeEye(EyeState state);
    Player* OwnPlayer() const;
    std::string Localized(const plat::ui::LocalizedString& s);
    std::string LocalizedHint(const Item& item);
    plat::Vector3 CameraPosition() const;
    plat::Vector3 CameraForward() const;

    plat::Subscription diedToken;
};

}  // namespace game
