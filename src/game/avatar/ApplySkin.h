#pragma once
// A trigger volume that dresses a player walking into it in the volume's own
// material. Each peer does it where the contact happens; nothing is sent.
#include "platform/core/Component.h"
#include "platform/render/Mesh.h"

namespace game {

class ApplySkin : public plat::Component {
public:
    void OnTriggerEnter(plat::Collider& other) override;
    void RPC_LoadSkinFor(plat::MeshRenderer& renderer);
};

}  // namespace game
