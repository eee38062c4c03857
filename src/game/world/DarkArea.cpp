/*
 * Passes a player's entering, staying in and leaving a trigger volume on to that player's
 * Inventory; objects without a Player component are ignored.
 */
#include "game/world/DarkArea.h"

#include "game/core/Player.h"
#include "game/world/Inventory.h"
#include "platform/physics/Collider.h"

namespace game {

namespace {

Inventory* PlayersInventory(plat::Collider& other) {
    plat::GameObject* object = other.gameObject;
    if (!object || !object->GetComponent<Player>()) return nullptr;
    return object->GetComponent<Inventory>();
}

}  // namespace

void DarkArea::OnTriggerEnter(plat::Collider& other) {
    if (Inventory* inventory = PlayersInventory(other)) inventory->InDarkArea();
}

// Repeats the call while the player stays, so with two overlapping areas, leaving one is followed
// by a fresh InDarkArea from the other.
void DarkArea::OnTriggerStay(plat::Collider& other) {
    if (Inventory* inventory = PlayersInventory(other)) inventory->InDarkArea();
}

void DarkArea::OnTriggerExit(plat::Collider& other) {
    if (Inventory* inventory = PlayersInventory(other)) inventory->OutOfDarkArea();
}

}  // namespace game
