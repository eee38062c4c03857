// The backpack's buttons: the detail panel, using and dropping what the store
// holds, and the item animations every peer plays.
#include <cmath>

#include "game/core/CommonVars.h"
#include "game/core/ControllerKCC.h"
#include "game/core/LangStrings.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/core/UIStuffSetter.h"
#include "game/world/Inventory.h"
#include "game/world/InventoryUtil.h"
#include "game/world/Item.h"
#include "platform/core/Format.h"
#include "platform/core/World.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

// Ties the text that names an item in button calls and animation messages to its Items value.
struct DisplayRow {
    const char* name;
    Items kind;
};

// Searched in both directions, so a name or a kind that appeared twice would be found only in its
// first row. Fists and the squirt gun have no row, so the panel, UseItem and DropItem all turn
// them away.
constexpr DisplayRow kDisplayNames[] = {
    {"Almond Water", Items::AlmondWater},
    {"Health Kit", Items::HealthKit},
    {"Greasy Marshmallows", Items::GreasyMarshmallows},
    {"Flashlight", Items::Flashlight},
    {"Knife", Items::Knife},
};

// DropItem takes this in place of an item name and puts currentItem in its stead.
constexpr const char* kCurrentItem = "CURRENT ITEM";

}  // namespace

// The match is exact, case included: "Knife" gives Items::Knife, "knife" gives nullopt.
std::optional<Items> Inventory::KindOfDisplayName(std::string_view name) {
    for (const auto& row : kDisplayNames)
        if (name == row.name) return row.kind;
    return std::nullopt;
}

// Null for a kind without a row, such as Fists, so the result needs a check before use.
const char* Inventory::DisplayNameOf(Items kind) {
    for (const auto& row : kDisplayNames)
        if (row.kind == kind) return row.name;
    return nullptr;
}

// ---------------------------------------------------------------------------
// The detail panel

void Inventory::ShowItemInfo(std::string itemName) {
    // Stored before the checks, so an unknown name becomes the selection too; UseItem then ends at
    // its own lookup.
    currentItem = itemName;
    const auto kind = KindOfDisplayName(itemName);
    InventoryUtil* store = ThingsInInventory.Get();
    if (!kind || !store) return;
    const LangStrings& s = LangStrings::Get();
    UIStuff& ui = UIStuff::Get();
    std::string amount;
    // The knife keeps these starting values: no amount text and a maximum of 100.
    float maximum = 100;
    const plat::ui::LocalizedString* name = &knifeName;
    const plat::ui::LocalizedString* description = &knifeDescription;
    switch (*kind) {
    case Items::Flashlight:
        // For the flashlight the droppable amount is battery charge, not a count. A charge of 57.4
        // reads "57%" while the maximum stays 57.4.
        maximum = store->flashlightBattery.Get();
        amount = s.amount + plat::FormatFixed(maximum, 0) + "%";
        name = &flashlightName;
        description = &flashlightDescription;
        break;
    case Items::Knife:
        break;
    // Only the three counted items get here. A new row in kDisplayNames would land here as well
    // and show the marshmallow texts unless it gets its own case.
    default:
        maximum = static_cast<float>(store->items.Get(*kind));
        amount = s.amount + plat::FormatInt(store->items.Get(*kind));
        name = *kind == Items::AlmondWater ? &almondWaterName : *kind == Items::HealthKit ? &healthKitName : &marshmallowName;
        description = *kind == Items::AlmondWater ? &almondWaterDescription
                      : *kind == Items::HealthKit ? &healthKitDescription
                                                  : &marshmallowDescription;
        break;
    }
    SetText(ui.itemInfoName, Localized(*name));
    SetText(ui.itemInfoAmount, amount);
    SetText(ui.itemInfoDescription, Localized(*description));
    if (auto* setter = GetWorld().FindObjectOfType<UIStuffSetter>()) setter->maximumDropAmount = maximum;
}

// ---------------------------------------------------------------------------
// Using

plat::Routine Inventory::UseItem() {
    InventoryUtil* store = ThingsInInventory.Get();
    Player* me = CommonVars::Get().ourPlayer.Get();
    if (!store || !me || !HasInputAuthority()) co_return;
    const LangStrings& s = LangStrings::Get();
    // Copied because the yes/no callback below may run later, when another item may be selected.
    const std::string what = currentItem;
    const auto kind = KindOfDisplayName(what);
    if (!kind) co_return;

    if (*kind == Items::AlmondWater || *kind == Items::HealthKit) {
        if (store->items.Get(*kind) <= 0) {
            UIStuff::ShowNotification(s.NoItemAlert);
            co_return;
        }
        const Items k = *kind;
        // Health of exactly 98 still heals without asking; 98.5 asks.
        if (me->hp.Get() > 98) {
            // Full health: asked first; a yes uses one up without healing.
            plat::Ref<Inventory> self(this);
            // The callback outlives this routine, so it holds a Ref and looks up the inventory and
            // its store again when the answer comes, instead of keeping raw pointers.
            UIStuff::ShowYesNoPanel(s.healthAlreadyFullTitle, s.healthAlreadyFullMessage, [self, k, what] {
                Inventory* inv = self.Get();
                InventoryUtil* st = inv ? inv->ThingsInInventory.Get() : nullptr;
                if (!st) return;
                st->RemoveItem(k, 1);
                if (!inv->doingAnimation) inv->Rpc(&Inventory::RPC_DoAnimation, what);
            });
            co_return;
        }
        const float heal = k == Items::AlmondWater ? 20.0f : 50.0f;
        const float sum = me->hp.Get() + heal;
        // Healing stops at 100: from 60, almond water gives 80, while a health kit would give 110
        // and is cut to 100.
        me->hp = sum >= 100 ? 100.0f : sum;
        store->RemoveItem(k, 1);
        // A running animation doesn't block the use: the item is spent and heals, only the second
        // animation is left out.
        if (!doingAnimation) Rpc(&Inventory::RPC_DoAnimation, what);
        co_return;
    }
    if (*kind == Items::Flashlight || *kind == Items::Knife) {
        if (store->weapons.Get(*kind) <= 0) {
            UIStuff::ShowNotification(s.NoItemAlert);
            co_return;
        }
        // Equip comes first because SendWeaponVisual sends whatever equippedWeapon holds. Nothing
        // is used up on this path.
        Equip(*kind);
        SendWeaponVisual();
        co_return;
    }
    // Greasy marshmallows.
    if (store->items.Get(Items::GreasyMarshmallows) <= 0) {
        UIStuff::ShowNotification(s.NoItemAlert);
        co_return;
    }
    if (!doingAnimation) Rpc(&Inventory::RPC_DoAnimation, what);
    store->RemoveItem(Items::GreasyMarshmallows, 1);
    StartRoutine(MarshmallowEffect());
}

plat::Routine Inventory::MarshmallowEffect() {
    Player* me = CommonVars::Get().ourPlayer.Get();
    ControllerKCC* controller = me ? me->controllerKCC.Get() : nullptr;
    if (!controller) co_return;
    // The controller may be gone when the wait ends, hence the Ref and the second lookup.
    plat::Ref<ControllerKCC> kcc(controller);
    // Halved here and doubled after the wait, so the speed the controller had comes back without
    // being remembered.
    controller->energyConsumptionSpeed *= 0.5f;
    // Unlike the consumption speed, this is overwritten with fixed numbers and ends at 0.2
    // whatever it was before.
    controller->energyRegenSpeed = 0.4f;
    BeEye(EyeState::Drug);
    co_await plat::WaitSeconds{kMarshmallowWait};
    BeEye(EyeState::Normal);
    if (ControllerKCC* c = kcc.Get()) {
        c->energyConsumptionSpeed *= 2.0f;
        c->energyRegenSpeed = 0.2f;
    }
}

// ---------------------------------------------------------------------------
// Dropping

void Inventory::DropItem(int dropAmount, std::string item, bool checkForExistanceInInventory) {
    const LangStrings& s = LangStrings::Get();
    plat::World& world = GetWorld();
    InventoryUtil* store = ThingsInInventory.Get();
    plat::net::NetworkRunner* runner = Runner();
    if (!store || !runner || !HasInputAuthority()) return;
    // Counts the Items of the whole level, whoever dropped them, and refuses only when there are
    // more than kMaxItemsInLevel.
    if (world.FindObjectsOfType<Item>().size() > static_cast<size_t>(kMaxItemsInLevel)) {
        UIStuff::ShowNotification(s.errorTooManyItemsDroppedInThisLevel);
        return;
    }
    // The first free side: ahead, right, left, behind.
    const plat::Transform& t = GetTransform();
    const plat::Vector3 at = t.Position();
    const plat::Vector3 sides[] = {at + t.Forward(), at + t.Right(), at - t.Right(), at - t.Forward()};
    plat::PhysicsWorld& physics = plat::PhysicsWorld::Of(world);
    std::optional<plat::Vector3> point;
    // A side is free when nothing in the dropBlockables mask lies on the line to it, which keeps
    // items from landing behind a wall.
    for (const plat::Vector3& side : sides)
        if (!physics.Linecast(at, side, dropBlockables)) {
            point = side;
            break;
        }
    if (!point) {
        UIStuff::ShowNotification(s.NoDropSpaceAlert);
        return;
    }
    // The line was tested at the height of the player's position; the item appears one unit above
    // that.
    const plat::Vector3 dropPoint = *point + plat::Vector3::Up() * 1.0f;
    // Must come before the lookup, since the placeholder has no row in kDisplayNames and would end
    // the drop.
    if (item == kCurrentItem) item = currentItem;
    const auto kind = KindOfDisplayName(item);
    if (!kind) return;
    if (*kind == Items::Knife) {
        UIStuff::ShowNotification(s.cantDropKnifeAlert);
        return;
    }
    const int32_t amount = std::max(0, dropAmount);
    // The flashlight is measured in charge, the others in pieces. With a charge of 57.4, dropping
    // 57 passes and 58 is refused.
    const float have = *kind == Items::Flashlight ? store->flashlightBattery.Get()
                                                  : static_cast<float>(store->items.Get(*kind));
    if (checkForExistanceInInventory && have < static_cast<float>(amount)) {
        UIStuff::ShowNotification(s.NoItemAlert);
        return;
    }
    // The knife has already returned above, so the last branch can only be marshmallows.
    const plat::TemplateRef& templ = *kind == Items::AlmondWater ? almondWaterItemPrefab
                                     : *kind == Items::HealthKit ? healthKitItemPrefab
                                     : *kind == Items::Flashlight ? flashlightItemPrefab
                                                                  : marshmallowItemPrefab;
    if (!templ) return;
    // A dropped item keeps the dropper's authority.
    plat::net::NetworkObject* spawned =
        runner->Spawn(templ.path, dropPoint, plat::Quaternion::Identity(), plat::net::PlayerRef::None,
                      [amount](plat::net::NetworkRunner&, plat::net::NetworkObject& o) {
                          // One object carries the whole amount: three almond waters become a
                          // single Item with charge 3, and a flashlight's charge is its battery
                          // percent.
                          if (Item* i = o.GetComponent<Item>()) i->charge = static_cast<float>(amount);
                      });
    tempItem.Reset(spawned ? spawned->GetComponent<Item>() : nullptr);
    // With checkForExistanceInInventory false, the store is neither tested nor reduced, so the
    // item is created on top of what the player holds.
    if (checkForExistanceInInventory) store->RemoveItem(*kind, amount);
    // RemoveItem redraws the backpack bar but not the battery display, so that is done here, after
    // the charge has changed.
    if (*kind == Items::Flashlight) ShowBattery();
}

// ---------------------------------------------------------------------------
// Item animations

void Inventory::RPC_DoAnimation(std::string what, plat::net::RpcInfo info) {
    if (!FromOwner(info)) return;
    StartRoutine(PlayingAnimation(std::move(what)));
}

// Takes the name by value because it is read again after the wait, when the caller's string may no
// longer exist.
plat::Routine Inventory::PlayingAnimation(std::string what) {
    // UseItem reads this flag to leave out a second animation, so each way out of the routine has
    // to clear it.
    doingAnimation = true;
    plat::Animator* animator = playerSkin.Get();
    plat::AudioSource* source = mySource.Get();
    // A missing animator, source or clip only skips that effect; the flags and the wait run the
    // same.
    auto play = [&](const plat::AssetRef<plat::AudioClip>& clip) {
        if (source && clip) source->PlayOneShot(clip);
    };
    auto trigger = [&](const char* name) {
        if (animator) animator->SetTrigger(name);
    };
    Player* own = OwnPlayer();
    float wait = 0;
    if (what == "Almond Water") {
        trigger("drink");
        play(almondWaterClip);
        if (own) SetActive(own->almondWaterPocket, false);
        wait = kDrinkingWait;
    } else if (what == "Greasy Marshmallows") {
        trigger("greasy marshmallows");
        play(marshmallowClip);
        wait = kMarshmallowAnimWait;
    } else if (what == "Health Kit") {
        trigger("health kit");
        play(healthKitClip);
        wait = kHealthkitAnimWait;
    } else if (what == "Pick Item") {
        // This name is not in kDisplayNames, so UseItem never sends it.
        trigger("pick");
        play(grabClip);
        wait = kPickWait;
    } else {
        // An unknown name must undo the flag, or later animations would stay blocked.
        doingAnimation = false;
        co_return;
    }
    // Pauses the battery drain: FixedUpdateNetwork returns early while this is set.
    usingItem = true;
    // The player may leave during the wait, so the pocket is reached through a Ref afterwards.
    plat::Ref<Player> owner(own);
    co_await plat::WaitSeconds{wait};
    if (what == "Almond Water")
        if (Player* p = owner.Get()) SetActive(p->almondWaterPocket, true);
    usingItem = false;
    doingAnimation = false;
}

}  // namespace game
