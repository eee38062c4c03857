/*
 * Drives the owning client's item handling: each frame OnUpdate passes its gates, handles horn,
 * backpack and weapon switch, then casts one ray and goes to InReach or NothingInReach. Picking up
 * changes the counts, battery and filled volume in the InventoryUtil store, starts a sync and
 * tells the world item to remove itself. Effects that other peers must see go out as remote calls,
 * while outlines, hints and icons stay local. OnStart has to run first, because it resolves the
 * store and camera and starts the routine that fills the store once the round begins.
 */
#include "game/world/Inventory.h"

#include <array>
#include <cmath>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "game/core/LangStrings.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/Eye.h"
#include "game/world/InventoryUtil.h"
#include "game/world/Item.h"
#include "platform/core/Format.h"
#include "platform/core/SceneGraph.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

// Must match the child names under the player object. If the lookup finds nothing, CameraPosition
// and CameraForward fall back to the player's own transform.
constexpr const char* kCameraPath = "Camera Root/Look Root/Player Camera";
constexpr const char* kPersian = "Persian (fa)";

// The outline object of a collectible item, if it has one.
plat::GameObject* OutlineOf(Item* item) { return item && item->collectible ? item->outline.Get() : nullptr; }

}  // namespace

Inventory::Inventory() {
    DeclareRpc("RPC_DoAnimation", &Inventory::RPC_DoAnimation);
    DeclareRpc("RPC_ImSpawned", &Inventory::RPC_ImSpawned);
    DeclareRpc("RPC_UpdateVisualBasedOnEquippedWeapon", &Inventory::RPC_UpdateVisualBasedOnEquippedWeapon);
    DeclareRpc("RPC_FireVisualBasedOnEquippedWeapon", &Inventory::RPC_FireVisualBasedOnEquippedWeapon);
    DeclareRpc("RPC_TurnOffFlashlight", &Inventory::RPC_TurnOffFlashlight);
    DeclareRpc("RPC_Horn", &Inventory::RPC_Horn);
}

// Matches whole names with exact case, so "Level 6" passes but "level 6" or "Level 60" does not.
bool Inventory::ClearsActionText(std::string_view sceneName) {
    constexpr std::array<std::string_view, 6> kLevels{"The Hub",  "The Manila Room", "Level 6",
                                                      "Level 12", "Level 202",       "Level 69"};
    for (auto level : kLevels)
        if (level == sceneName) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Start

void Inventory::OnCreate() {
    // Dying ends the dark-area state through this subscription, which captures this and is held in
    // diedToken.
    if (Player* own = OwnPlayer()) diedToken = own->diedHere.Subscribe([this] { OutOfDarkArea(); });
}

void Inventory::OnStart() {
    ThingsInInventory.Reset(GetComponent<InventoryUtil>());
    cameraTran.Reset(GetTransform().Find(kCameraPath));
    // An animator set in the scene wins over the player's. It matters beyond animation, since
    // MayAct refuses all input while playerSkin is null.
    if (!playerSkin)
        if (Player* own = OwnPlayer()) playerSkin = own->myAnimator;
    // Runs on every peer, before the routine's authority check, so remote copies also start with
    // the light off.
    SetActive(flashlightLight, false);
    StartRoutine(StartInventory());
}

// Runs in stages: wait for network entry, stop on peers without input authority, announce the
// skins, wait for the round, then fill the store. filled stays false until the last stage has run,
// and also if there is no store.
plat::Routine Inventory::StartInventory() {
    plat::Until entered{[this] { return IsEntered(); }};
    co_await entered;
    if (!HasInputAuthority()) co_return;

    InventoryUtil* store = ThingsInInventory.Get();
    UIStuff& ui = UIStuff::Get();
    if (Player* own = OwnPlayer())
        if (auto* chips = ui.totalChipsText.Get()) chips->SetText(plat::FormatN0(own->score.Get()));
    UpdateWeaponIcon();

    // The other peers learn this player's weapon skins.
    co_await plat::NextFrame{};
    Rpc(&Inventory::RPC_ImSpawned, AccountInfo::Get().equipped_skins);

    plat::Until roundStarted{[] {
        Player* me = CommonVars::Get().ourPlayer.Get();
        return me && me->IsEntered() && me->gameStarted.Get();
    }};
    co_await roundStarted;
    if (auto* action = ui.actionText.Get()) action->gameObject->SetActive(true);
    // Uses the shared end-of-frame wait if one is set and a fresh one otherwise. The action text
    // is cleared only after it, so text written earlier in that frame goes too.
    plat::EndOfFrame frameEnd = CommonVars::Get().oneFrame.value_or(plat::EndOfFrame{});
    co_await frameEnd;
    if (ClearsActionText(ActiveScene().name))
        if (auto* action = ui.actionText.Get()) action->SetText("");
    if (store) {
        store->FillFromInventoryString(AccountInfo::Get().inventory);
        filled = true;
    }
}

// ---------------------------------------------------------------------------
// Helpers

Player* Inventory::OwnPlayer() const { return GetComponent<Player>(); }

// Compares the sender with the object's input authority. Without a network object the answer is
// false, so the call counts as foreign.
bool Inventory::FromOwner(const plat::net::RpcInfo& info) const {
    const plat::net::NetworkObject* o = Object();
    return o && info.source == o->InputAuthority();
}

void Inventory::BeEye(EyeState state) {
    if (Player* own = OwnPlayer()) own->eyeBe.Invoke(state);
}

std::string Inventory::Localized(const plat::ui::LocalizedString& s) {
    return s.key.empty() ? std::string() : s.Get(GetWorld());
}

// Without a camera the eye point is 1.65 units above the player's origin: an origin at height 2
// gives 3.65.
plat::Vector3 Inventory::CameraPosition() const {
    const plat::Transform* cam = cameraTran.Get();
    return cam ? cam->Position() : GetTransform().Position() + plat::Vector3::Up() * 1.65f;
}

plat::Vector3 Inventory::CameraForward() const {
    const plat::Transform* cam = cameraTran.Get();
    return cam ? cam->Forward() : GetTransform().Forward();
}

// Reads the light object's own flag, so an inactive parent doesn't change the answer.
bool Inventory::LightShown() const {
    const plat::GameObject* light = flashlightLight.Get();
    return light && light->ActiveSelf();
}

// ---------------------------------------------------------------------------
// The per-frame step

bool Inventory::MayAct() const {
    if (!IsEntered() || !HasInputAuthority() || !playerSkin) return false;
    CommonVars& vars = CommonVars::Get();
    Player* me = vars.ourPlayer.Get();
    if (!me || !me->gameStarted.Get()) return false;
    // Open chat blocks actions only when the on-screen controls are not in use.
    if (vars.chatOpen && !InputManager::OnScreen()) return false;
    return !vars.died && !vars.usingTerminal;
}

// The order of the checks matters. The horn comes before the vehicle return because it works only
// inside a vehicle, and the backpack key comes before the usingItem return so the backpack still
// toggles while an item is being used.
void Inventory::OnUpdate() {
    if (!MayAct()) return;
    CommonVars& vars = CommonVars::Get();
    InputManager* input = vars.inputManager.Get();
    if (!input) return;
    Player* own = OwnPlayer();
    const bool inVehicle = own && !own->inAVehicle.Get().empty();

    if (input->horn && inVehicle && !hornCooldown && GetWorld().ActiveScene().name != "Level 3")
        Rpc(&Inventory::RPC_Horn);
    if (inVehicle || (own && own->wasInACar)) return;
    if (input->inventory && BackpackKey()) return;
    if (usingItem) return;
    // A free cursor belongs to a panel, so clicks there must not switch weapons or attack.
    // On-screen controls are exempt.
    if (GetWorld().GetInput().CursorVisible() && !InputManager::OnScreen()) return;

    SwitchWeapons();
    Item* item = ItemInReach();
    if (item) InReach(*item, input->use);
    else NothingInReach(input->use);
}

// The backpack key; true when the backpack is now shown.
bool Inventory::BackpackKey() {
    // An open yes/no panel swallows the key. Otherwise the backpack flips: from hidden, shown
    // becomes true, the emote panel closes, the camera locks and the cursor is freed. Returning
    // true ends the frame's step, while closing returns false and lets it go on.
    UIStuff& ui = UIStuff::Get();
    plat::GameObject* yesNo = ui.yesNoPanel.Get();
    if (yesNo && yesNo->ActiveInHierarchy()) return false;
    plat::GameObject* backpack = ui.backpackPanel.Get();
    if (!backpack) return false;
    const bool shown = !backpack->ActiveSelf();
    backpack->SetActive(shown);
    SetActive(ui.emotePanel, false);
    if (Player* own = OwnPlayer()) own->SetCameraRotationLockState(shown);
    if (!InputManager::OnScreen()) SetCursorFree(GetWorld(), shown);
    return shown;
}

// Steps through the ring Fists, Knife, Flashlight, SquirtGun and skips the last two unless their
// store count is exactly 1. With only the squirt gun owned, scrolling up from Knife gives
// SquirtGun, and scrolling down from it gives Knife.
void Inventory::SwitchWeapons() {
    InventoryUtil* store = ThingsInInventory.Get();
    InputManager* input = CommonVars::Get().inputManager.Get();
    if (!store || !input) return;
    const float scroll = GetWorld().GetInput().ScrollDelta();
    const bool hasFlashlight = store->weapons.Get(Items::Flashlight) == 1;
    const bool hasSquirtGun = store->weapons.Get(Items::SquirtGun) == 1;
    const Items now = equippedWeapon.Get();
    Items next = now;
    // The switch key is tested first, so it steps forward even if the wheel scrolls down in the
    // same frame.
    if (input->switchWeapons || scroll > 0) {
        auto fromFlashlight = [&] { return hasSquirtGun ? Items::SquirtGun : Items::Fists; };
        if (now == Items::Fists) next = Items::Knife;
        else if (now == Items::Knife) next = hasFlashlight ? Items::Flashlight : fromFlashlight();
        else if (now == Items::Flashlight) next = fromFlashlight();
        else if (now == Items::SquirtGun) next = Items::Fists;
    } else if (scroll < 0) {
        auto fromSquirtGun = [&] { return hasFlashlight ? Items::Flashlight : Items::Knife; };
        if (now == Items::Fists) next = hasSquirtGun ? Items::SquirtGun : fromSquirtGun();
        else if (now == Items::SquirtGun) next = fromSquirtGun();
        else if (now == Items::Knife) next = Items::Fists;
        else if (now == Items::Flashlight) next = Items::Knife;
    } else {
        return;
    }
    Equip(next);
    SendWeaponVisual();
}

Item* Inventory::ItemInReach() {
    plat::PhysicsWorld& physics = plat::PhysicsWorld::Of(GetWorld());
    const plat::Vector3 from = CameraPosition();
    auto hit = physics.Raycast(from, CameraForward(), kReach, interactables);
    if (!hit) return nullptr;
    plat::Collider* collider = hit->collider.Get();
    if (!collider) return nullptr;
    // The sight test aims one unit above the collider's origin, not at the ray's hit point. A
    // blocker on that raised line hides the item even though the first ray reached it.
    const plat::Vector3 above = collider->GetTransform().Position() + plat::Vector3::Up() * 1.0f;
    if (physics.Linecast(from, above, blockables)) return nullptr;
    // The item on the hit object or on its parent; another interactable is
    // nothing in reach.
    Item* item = collider->GetComponent<Item>();
    // Looks only one level up, so a collider nested deeper under its item is not recognised.
    if (!item)
        if (plat::Transform* parent = collider->GetTransform().Parent()) item = parent->gameObject->GetComponent<Item>();
    return item && item->IsEntered() ? item : nullptr;
}

void Inventory::NothingInReach(bool use) {
    if (use) {
        // Battery and light state are read here and sent as arguments, so the receiving peers act
        // on the owner's values. The cooldown flag is also just passed along, not tested here.
        const InventoryUtil* store = ThingsInInventory.Get();
        const bool battery = store && store->flashlightBattery.Get() > 0;
        Rpc(&Inventory::RPC_FireVisualBasedOnEquippedWeapon, equippedWeapon.Get(), LightShown(), battery,
            attackCooldown);
        return;
    }
    // Until an item has been in reach once, text written by others is left alone. After that, any
    // action text is cleared here, and InfoShower puts its hint back in the late update.
    if (!shownOnce) return;
    UIStuff& ui = UIStuff::Get();
    if (plat::GameObject* outline = OutlineOf(itemInView.Get()); outline && outline->ActiveSelf()) outline->SetActive(false);
    if (auto* action = ui.actionText.Get(); action && !action->text.empty()) action->SetText("");
    // Resets only the Item state, so a pursuit or dark-area eye is not overwritten.
    if (Player* own = OwnPlayer())
        if (Eye* eye = own->eye.Get(); eye && eye->currentState == EyeState::Item) BeEye(EyeState::Normal);
    if (auto* icon = ui.useOrAttackIcon.Get(); icon && grabItemIcon && icon->sprite == grabItemIcon) UpdateWeaponIcon();
}

void Inventory::InReach(Item& item, bool use) {
    shownOnce = true;
    UIStuff& ui = UIStuff::Get();
    if (auto* icon = ui.useOrAttackIcon.Get(); icon && grabItemIcon) icon->sprite = grabItemIcon;
    // The state check keeps the event from firing again on every frame the item stays in view.
    if (Player* own = OwnPlayer())
        if (Eye* eye = own->eye.Get(); !eye || eye->currentState != EyeState::Item) BeEye(EyeState::Item);
    itemInView.Reset(&item);
    if (plat::GameObject* outline = OutlineOf(&item); outline && !outline->ActiveSelf()) {
        // Looking straight from one item to the next never passes through NothingInReach, so the
        // old outline has to be switched off here.
        if (plat::GameObject* previous = previousOutline.Get(); previous && previous != outline) previous->SetActive(false);
        outline->SetActive(true);
        previousOutline.Reset(outline);
    }
    const std::string hint = LocalizedHint(item);
    if (!hint.empty()) SetText(ui.actionText, hint);
    if (!use) return;
    if (item.collectible) PickUp(item);
    else UseInPlace(item);
}

// ---------------------------------------------------------------------------
// The look hint

std::string Inventory::LocalizedHint(const Item& item) {
    if (item.itemDisplayName.key.empty()) return {};
    const std::string name = item.itemDisplayName.Get(GetWorld());
    if (name.empty()) return {};
    const bool persian = GetWorld().State<plat::ui::Localization>().SelectedLocale() == kPersian;
    return LookHint(item, name, persian);
}

std::string Inventory::LookHint(const Item& item, const std::string& name, bool persian) {
    return LookHint(item.itemName, item.collectible, item.SafeCharge(), item.access.Get(), name, persian);
}

// The first matching rule wins: access text, then percent for battery-like kinds, then
// collectibles, then doors, then the rest. A door with access "Unlocked" reads "name (Unlocked)"
// with no verb or count. A stack of 3 gets " (3)", a single item gets no count, and a flashlight
// at 80 gets " (80%)".
std::string Inventory::LookHint(Items kind, bool collectible, float charge, std::string_view access,
                                const std::string& name, bool persian) {
    const LangStrings& s = LangStrings::Get();
    const std::string count = charge > 1 ? " (" + plat::FormatShortest(charge) + ")" : std::string();
    if (!access.empty()) return name + " (" + std::string(access) + ")";
    if (kind == Items::Flashlight || kind == Items::SquirtGun) {
        const std::string percent = " (" + plat::FormatFixed(charge, 0) + "%)";
        return persian ? name + percent + " " + s.hintPick : s.hintPick + " " + name + percent;
    }
    if (collectible) return persian ? name + count + " " + s.hintPick : s.hintPick + " " + name + count;
    if (kind == Items::Door) return persian ? "از " + name + count + " " : name + count;
    return persian ? "از " + name + count + " " + s.hintUse + " " : s.hintUse + " " + name + count;
}

// ---------------------------------------------------------------------------
// Pick-up

void Inventory::PickUp(Item& item) {
    InventoryUtil* store = ThingsInInventory.Get();
    if (!store) return;
    const LangStrings& s = LangStrings::Get();
    const Items kind = item.itemName;
    const float unit = static_cast<float>(std::max(0, item.volumeInInventory.Get()));
    const float freeSpace = store->overallCapacity.Get() - store->filledVolume.Get();
    // For these two kinds the charge is a percentage rather than a stack size, so they take the
    // space of one item.
    float counted = (kind == Items::Flashlight || kind == Items::SquirtGun) ? 1.0f : item.SafeCharge();

    if (freeSpace < unit) {
        UIStuff::ShowNotification(s.inventoryCapacityAlert);
        return;
    }
    // With 10 free, unit 4 and a stack of 3, the need is 12: fit becomes floor(2.5) = 2 and 1 is
    // left over. The unit > 0 test also guards the division below.
    if (unit > 0 && freeSpace < counted * unit) {
        // Room for part of the stack: the rest stays in the world as a new item.
        const float fit = std::floor(freeSpace / unit);
        // PickUpInto reads the charge again for the amount, so it has to be cut down along with
        // counted.
        item.charge = fit;
        const float rest = std::floor(counted - fit);
        // The existence check is off because the leftover never entered the store.
        if (rest > 0)
            if (const char* name = DisplayNameOf(kind)) DropItem(static_cast<int>(rest), name, false);
        counted = fit;
    }
    // A full battery refuses the flashlight before anything is stored, and the return leaves it in
    // the world.
    if (kind == Items::Flashlight && store->flashlightBattery.Get() == 100.0f) {
        UIStuff::ShowNotification(s.errorHaveItemMaximumReached);
        return;
    }
    PickUpInto(item, *store, counted);
    StartRoutine(store->SyncInventorySilently());
    item.Rpc(&Item::RPC_KillYourselfRightNow);
}

void Inventory::PickUpInto(Item& item, InventoryUtil& store, float counted) {
    const LangStrings& s = LangStrings::Get();
    UIStuff& ui = UIStuff::Get();
    // A pick-up during a running item animation still counts, but doesn't start a second one.
    if (!doingAnimation) Rpc(&Inventory::RPC_DoAnimation, std::string("Pick Item"));
    const float unit = static_cast<float>(std::max(0, item.volumeInInventory.Get()));
    store.filledVolume = store.filledVolume.Get() + counted * unit;
    if (auto* bar = ui.backpackCapacityBar.Get())
        bar->SetFillAmount(store.overallCapacity.Get() > 0 ? store.filledVolume.Get() / store.overallCapacity.Get() : 0);

    const Items kind = item.itemName;
    const float charge = item.SafeCharge();
    switch (kind) {
    case Items::Flashlight: {
        // An empty battery is treated as having no flashlight, so the weapon is granted and
        // equipped at once. Otherwise only the charge is added.
        if (store.flashlightBattery.Get() <= 0) {
            store.weapons.Set(Items::Flashlight, 1);
            Equip(Items::Flashlight);
            SendWeaponVisual();
        }
        // A battery at 70 plus a charge of 50 gives 120: 20 is dropped as a new flashlight and the
        // store ends at 100. The store holds the full sum while DropItem runs, and the cap comes
        // after it.
        const float sum = store.flashlightBattery.Get() + charge;
        const float over = sum > 100 ? sum - 100 : 0;
        store.flashlightBattery = sum;
        if (over != 0) DropItem(static_cast<int>(std::floor(over)), "Flashlight", true);
        if (store.flashlightBattery.Get() > 100) store.flashlightBattery = 100.0f;
        ShowBattery();
        break;
    }
    case Items::AlmondWater:
    case Items::GreasyMarshmallows:
    case Items::HealthKit: {
        // One for each whole number below the charge: 3 adds 3, 2.5 adds 3.
        const int32_t added = static_cast<int32_t>(std::ceil(charge));
        // A negative stored count is treated as zero, so -1 plus 2 gives 2.
        const int32_t now = std::max(0, store.items.Get(kind)) + added;
        store.items.Set(kind, now);
        if (kind == Items::HealthKit) store.healthKitVolumeInInventory = unit;
        auto text = kind == Items::AlmondWater  ? ui.almondWaterAmountText
                    : kind == Items::HealthKit ? ui.healthKitAmountText
                                               : ui.marshmallowAmountText;
        SetText(text, plat::FormatInt(now));
        break;
    }
    case Items::Chips: {
        Player* me = CommonVars::Get().ourPlayer.Get();
        // The limit is tested before adding, so a score of 1999 still takes the whole pick-up and
        // may end above 2000.
        if (me && me->score.Get() < 2000) {
            me->AddChips(Player::ChipsOfCharge(item.charge.Get()));
            SetText(ui.totalChipsText, plat::FormatN0(me->score.Get()));
        } else {
            UIStuff::ShowNotification(s.errorTooManyChipsCollected);
        }
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Use in place

void Inventory::UseInPlace(Item& item) {
    // Reached only for items that are not collectible, and they stay in the world after use.
    switch (item.itemName) {
    case Items::Vehicle:
        UseVehicle(item);
        break;
    case Items::Door:
        item.UseDoor(this);
        break;
    case Items::OfficeTerminal:
        if (HasInputAuthority()) item.UseTerminal();
        break;
    default:
        break;
    }
}

void Inventory::UseVehicle(Item& car) {
    const LangStrings& s = LangStrings::Get();
    Player* me = OwnPlayer();
    if (!me || !HasInputAuthority()) return;
    // Seat 0 is the driver's, so with a driver present the search starts at 1. A seat with exactly
    // two children counts as free, and the first such seat is taken. Passengers skip the access
    // check below.
    if (car.hasADriver.Get()) {
        for (size_t i = 1; i < car.seats.size(); ++i)
            if (plat::Transform* seat = car.seats[i].Get(); seat && seat->ChildCount() == 2) {
                SetText(UIStuff::Get().actionText, "");
                me->EnterOrExitVehicle(true, car, static_cast<uint8_t>(i));
                return;
            }
        UIStuff::ShowNotification(s.vehicleFullCapacityMessage);
        return;
    }
    // Driving needs the car's access to be this account's username or the word "Unlocked".
    if (car.access.Get() != AccountInfo::Get().username && car.access.Get() != "Unlocked") {
        UIStuff::ShowNotification(s.youAreNotTheOwnerMessage);
        return;
    }
    // The hint is cleared before entering because OnUpdate returns early inside a vehicle and
    // would never reach the cleanup in NothingInReach.
    SetText(UIStuff::Get().actionText, "");
    me->EnterOrExitVehicle(true, car, 0);
}

}  // namespace game
