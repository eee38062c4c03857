#include "game/world/EnemyTrigger.h"

#include "game/core/Player.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"

namespace game {

void EnemyTrigger::OnTriggerEnter(plat::Collider& other) {
    // Only the local player's object carries the "Player" tag; the hit counts
    // on the victim's own client.
    plat::GameObject* touched = other.gameObject;
    if (!touched || !touched->CompareTag("Player")) return;
    if (Player* player = touched->GetComponentInParent<Player>())
        player->Rpc(&Player::RPC_Hit, damage, GetTransform().Position());
}

}  // namespace game
