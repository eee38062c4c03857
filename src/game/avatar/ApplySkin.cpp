/*
 * Hands this object's shared material to the renderer of an entering object tagged "Player".
 * Without a renderer on either side, or a material here, the player keeps its look.
 */
#include "game/avatar/ApplySkin.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

namespace game {

void ApplySkin::OnTriggerEnter(plat::Collider& other) {
    plat::GameObject* entering = other.gameObject;
    if (!entering || !entering->CompareTag("Player")) return;
    if (auto* renderer = entering->GetComponent<plat::MeshRenderer>()) RPC_LoadSkinFor(*renderer);
}

void ApplySkin::RPC_LoadSkinFor(plat::MeshRenderer& renderer) {
    auto* own = GetComponent<plat::MeshRenderer>();
    if (own && own->SharedMaterial()) renderer.SetSharedMaterial(own->SharedMaterial());
}

}  // namespace game
