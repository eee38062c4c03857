#pragma once
// Pitches the local player's first-person camera to the character
// controller's look pitch.
#include "platform/net/NetworkBehaviour.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"

namespace game {

class KCCCamera : public plat::net::NetworkBehaviour {
public:
    plat::Ref<plat::CharacterController> controller;  // found among the parents

    void OnEnable() override;
    void OnLateUpdate() override;

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
