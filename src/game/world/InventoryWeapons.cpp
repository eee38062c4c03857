// The weapon in hand on every peer, strikes, the flashlight and its battery,
// the horn and the dark areas that set a Smiler on a lit player.
#include <cmath>

#include "game/core/CommonVars.h"
#include "game/core/GameManager.h"
#include "game/core/LangStrings.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/Entity.h"
#include "game/world/Eye.h"
#include "game/world/Inventory.h"
#include "game/world/InventoryUtil.h"
#include "platform/anim/Animation.h"
#include "platform/core/Format.h"
#include "platform/core/World.h"
#include "platform/net/NetworkObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

// Strike compares these with the layer of the collider it hit, so they must match the layer
// numbers of the scenes.
constexpr int kPlayerLayer = 6;
constexpr int kFriendlyLayer = 12;
constexpr const char* kNpcSoon = "NPC interaction coming soon!";

void PlayBatteryBarAnimation() {
    if (plat::ui::Image* bar = UIStuff::Get().batteryBar.Get())
        if (auto* animation = bar->gameObject->GetComponent<plat::Animation>()) animation->Play();
}

}  // namespace

// Changes the state only; callers follow it with an RPC to show the weapon.
void Inventory::Equip(Items weapon) { equippedWeapon = weapon; }

void Inventory::SendWeaponVisual() {
    // Sends the light's present state along, because receivers set their light to whatever
    // arrives.
    Rpc(&Inventory::RPC_UpdateVisualBasedOnEquippedWeapon, equippedWeapon.Get(), LightShown());
}

void Inventory::UpdateWeaponIcon() {
    plat::ui::Image* icon = UIStuff::Get().useOrAttackIcon.Get();
    if (!icon) return;
    switch (equippedWeapon.Get()) {
    case Items::Fists: icon->sprite = fistIcon; break;
    case Items::Knife: icon->sprite = knifeIcon; break;
    case Items::Flashlight: icon->sprite = flashlightIcon; break;
    case Items::SquirtGun: icon->sprite = squirtGunIcon; break;
    // Any other kind leaves the previous icon in place.
    default: break;
    }
}

void Inventory::ShowBattery() const {
    const InventoryUtil* store = ThingsInInventory.Get();
    if (!store) return;
    UIStuff& ui = UIStuff::Get();
    const float battery = store->flashlightBattery.Get();
    if (auto* bar = ui.batteryBar.Get()) bar->SetFillAmount(std::isfinite(battery) ? battery / 100.0f : 0.0f);
    const std::string text = plat::FormatFixed(battery, 0) + "%";
    SetText(ui.batteryPercentage, text);
    SetText(ui.flashlightChargeText, text);
}

// ---------------------------------------------------------------------------
// Skins

void Inventory::RPC_ImSpawned(std::vector<std::string> skins, plat::net::RpcInfo info) {
    if (!FromOwner(info)) return;
    // Entry 0 is the avatar; names longer than the skin fields are ignored.
    if (HasInputAuthority()) {
        // A list that is too short or a name that is too long leaves the current skin unchanged.
        if (skins.size() > 1 && skins[1].size() <= kSkinEntries) knifeSkin = skins[1];
        if (skins.size() > 2 && skins[2].size() <= kSkinEntries) flashlightSkin = skins[2];
    }
    // The skin materials go on the avatar's hand models, which the avatar
    // loader provides; none exist in this build.
}

// ---------------------------------------------------------------------------
// Showing the weapon

void Inventory::RPC_UpdateVisualBasedOnEquippedWeapon(Items currentWeapon, bool flashlightLightIsOn,
                                                      plat::net::RpcInfo info) {
    if (!FromOwner(info)) return;
    // Only the owner's HUD has this icon to update, and it is chosen from equippedWeapon, not from
    // the currentWeapon argument.
    if (HasInputAuthority()) UpdateWeaponIcon();
    // Done before the animator check so that the light is right even without an avatar.
    SetActive(flashlightLight, flashlightLightIsOn);
    plat::Animator* animator = playerSkin.Get();
    if (!animator) return;
    // For other weapons, such as the squirt gun, both animator flags keep their last values.
    if (currentWeapon == Items::Fists || currentWeapon == Items::Knife || currentWeapon == Items::Flashlight) {
        animator->SetBool("knife", currentWeapon == Items::Knife);
        animator->SetBool("flashlight", currentWeapon == Items::Flashlight);
    }
}

void Inventory::RPC_TurnOffFlashlight(plat::net::RpcInfo info) {
    if (!FromOwner(info)) return;
    SetActive(flashlightLight, false);
}

// ---------------------------------------------------------------------------
// Attack or flashlight switch

void Inventory::RPC_FireVisualBasedOnEquippedWeapon(Items currentWeapon, bool flashlightLightIsOn,
                                                    bool haveEnoughBattery, bool cooldown, plat::net::RpcInfo info) {
    // The cooldown is the sender's, passed as an argument, so a peer doesn't consult its own flag.
    if (!FromOwner(info) || cooldown) return;
    plat::Animator* animator = playerSkin.Get();
    const bool mine = HasInputAuthority();
    if (currentWeapon == Items::Flashlight) {
        if (GetWorld().ActiveScene().name == "Level 6") {
            if (mine) UIStuff::ShowNotification(LangStrings::Get().errorFlashlightsDontWorkOnThisLevel);
        } else if (haveEnoughBattery) {
            // Flips the state the sender reported, not the local one, so peers end up alike: if
            // the sender's light was on, it goes off everywhere.
            SetActive(flashlightLight, !flashlightLightIsOn);
            // InDarkArea provokes only when the light is already on, so lighting up inside the
            // area has to do it here.
            if (!flashlightLightIsOn && inDarkArea && mine) ProvokeSmilers(true);
        } else if (mine) {
            PlayBatteryBarAnimation();
        }
    } else if (currentWeapon == Items::Knife || currentWeapon == Items::Fists) {
        const bool knife = currentWeapon == Items::Knife;
        // Only the owner's client casts the ray, so one strike hurts once however many peers play
        // the animation.
        if (mine) Strike(knife ? 30.0f : 10.0f, knife);
        if (animator) {
            if (knife) animator->SetBool("knife", true);
            animator->SetTrigger(knife ? "stab" : "punch");
        }
    }
    // Starts after a refused flashlight switch too, which also spaces out the notices.
    if (mine) StartRoutine(AttackCooldown());
}

// The striker's own ray: monsters take the damage, players and friendly
// characters only show a notice.
void Inventory::Strike(float damage, bool knife) {
    plat::PhysicsWorld& physics = plat::PhysicsWorld::Of(GetWorld());
    auto hit = physics.Raycast(CameraPosition(), CameraForward(), kReach, blockables);
    if (!hit) return;
    plat::GameObject* object = hit->Object();
    if (!object) return;
    const LangStrings& s = LangStrings::Get();
    // The striker's own collider is exempt, so hitting oneself doesn't raise the friendly fire
    // notice.
    if (hit->layer == kPlayerLayer && object != gameObject) {
        UIStuff::ShowNotification(s.errorFriendlyFireIsOff);
        return;
    }
    if (hit->layer == kFriendlyLayer) {
        UIStuff::ShowNotification(kNpcSoon);
        return;
    }
    // The collider may sit on a child of the monster, so the parents are searched too.
    if (Entity* entity = object->GetComponentInParent<Entity>()) {
        entity->Rpc(&Entity::RPC_Hit, static_cast<int32_t>(damage), plat::Ref<plat::net::NetworkObject>(Object()));
        return;
    }
    // Reached only when no monster was hit: the knife leaves its effect on the surface, fists
    // leave nothing.
    if (knife)
        if (GameManager* manager = CommonVars::Get().gameManager.Get())
            if (auto* spawner = manager->GetComponent<ObjectSpawner>()) spawner->SpawnKnifeEffect(hit->point, hit->normal);
}

plat::Routine Inventory::AttackCooldown() {
    attackCooldown = true;
    // Read once at the start, so changing weapon during the wait doesn't shorten it. Weapons
    // without an entry below wait 0 and clear the flag at once.
    const Items weapon = equippedWeapon.Get();
    const float wait = weapon == Items::Flashlight ? kFlashlightWait
                       : weapon == Items::Knife    ? kKnifeWait
                       : weapon == Items::Fists    ? kFistsWait
                                                   : 0.0f;
    if (wait > 0) co_await plat::WaitSeconds{wait};
    attackCooldown = false;
}

// ---------------------------------------------------------------------------
// Horn

void Inventory::RPC_Horn(plat::net::RpcInfo info) {
    if (!FromOwner(info)) return;
    StartRoutine(Horn());
}

// Runs on each peer that accepts the call; without a source or clip the horn is silent but the
// cooldown still applies.
plat::Routine Inventory::Horn() {
    hornCooldown = true;
    if (plat::AudioSource* source = mySource.Get(); source && hornClip) source->PlayOneShot(hornClip);
    co_await plat::WaitSeconds{kHornWait};
    hornCooldown = false;
}

// ---------------------------------------------------------------------------
// Battery

void Inventory::FixedUpdateNetwork() {
    // Only the owner drains, so the shared charge is reduced once per tick and not once per peer.
    if (!HasInputAuthority() || usingItem || !playerSkin || !LightShown()) return;
    DrainBattery();
}

void Inventory::DrainBattery() {
    InventoryUtil* store = ThingsInInventory.Get();
    plat::net::NetworkRunner* runner = Runner();
    if (!store || !runner) return;
    if (store->flashlightBattery.Get() > 0) {
        // Scaled by the tick length: a speed of 2 with ticks of 0.02 s takes 0.04 per tick, or 2
        // per second. The last step may go just below zero, which RemoveItem sets back to 0. No
        // upload starts here, as that would mean one per tick.
        store->flashlightBattery = store->flashlightBattery.Get() - batteryDrainingSpeed * runner->DeltaTime();
        ShowBattery();
        return;
    }
    Rpc(&Inventory::RPC_TurnOffFlashlight);
    // With the charge at or below zero, taking 1 leaves 0, which clears the flashlight from the
    // weapons and starts the upload.
    store->RemoveItem(Items::Flashlight, 1);
    // Must precede the RPC below, since the owner's icon is chosen from equippedWeapon.
    Equip(Items::Fists);
    // Passes false outright instead of using SendWeaponVisual, so the result doesn't depend on the
    // light having gone off already.
    Rpc(&Inventory::RPC_UpdateVisualBasedOnEquippedWeapon, Items::Fists, false);
    PlayBatteryBarAnimation();
}

// ---------------------------------------------------------------------------
// Dark areas

void Inventory::InDarkArea() {
    // Remembered so that switching the flashlight on later can provoke the Smilers.
    inDarkArea = true;
    // An eye in the Item or DarkArea state is left alone; any other state, or no eye at all,
    // changes to DarkArea.
    if (Player* own = OwnPlayer())
        if (Eye* eye = own->eye.Get();
            !eye || (eye->currentState != EyeState::Item && eye->currentState != EyeState::DarkArea))
            BeEye(EyeState::DarkArea);
    if (LightShown() && HasInputAuthority()) ProvokeSmilers(true);
}

void Inventory::OutOfDarkArea() {
    inDarkArea = false;
    // Takes back only the DarkArea state, so another effect that has replaced it since, such as
    // Drug, keeps running.
    if (Player* own = OwnPlayer())
        if (Eye* eye = own->eye.Get(); eye && eye->currentState == EyeState::DarkArea)
            BeEye(EyeState::Normal);
    // Not tied to the light, which may have gone off after the Smilers were provoked.
    if (HasInputAuthority()) ProvokeSmilers(false);
}

// Sets the Smilers within reach on this player, or calls every Smiler off. A
// Smiler already hunting this player is not told again.
void Inventory::ProvokeSmilers(bool attack) {
    const plat::Vector3 at = GetTransform().Position();
    plat::Ref<plat::net::NetworkObject> me(Object());
    for (Entity* smiler : GetWorld().FindObjectsOfType<Entity>()) {
        if (!smiler->IsSmiler() || !smiler->IsEntered()) continue;
        if (attack) {
            // The reach limits only the attack; calling off skips this test so that a Smiler that
            // has moved away is told too. A distance of exactly kSmilerReach is out of reach.
            if (plat::Distance(smiler->GetTransform().Position(), at) >= kSmilerReach) continue;
            // Already hunting this player: nothing new to tell the peers.
            if (smiler->smilerAttack.Get() && smiler->smilerTarget.Get() == Object()) continue;
        }
        smiler->Rpc(&Entity::RPC_SetSmilerAttackState, me, attack);
    }
}

}  // namespace game
