#pragma once
// Turns a billboard to face the way the player's camera faces.
#include "platform/core/Transform.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class LookAtMe : public plat::net::NetworkBehaviour {
public:
    plat::Ref<plat::Transform> theCamera;
    bool ready = false;

    void Spawned() override { ready = true; }
    void OnLateUpdate() override;

    static void Describe(auto& t) { t.Field("theCamera", &LookAtMe::theCamera); }
};

}  // namespace game
