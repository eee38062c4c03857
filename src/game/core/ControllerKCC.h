#pragma once
// Walks the player: each tick turns the local input into a movement on the
// character controller, with stamina for running and jumping.
#include <cstdint>

#include "game/core/InputData.h"
#include "platform/math/Vector.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class ControllerKCC : public plat::net::NetworkBehaviour {
public:
    // Shared state, in state order.
    plat::net::NetProp<float> energy{this, "energy", 1.0f};
    plat::net::NetProp<uint32_t> _previousInputActions{this, "_previousInputActions"};
    plat::net::NetProp<plat::Vector3> MovementDirection{this, "MovementDirection"};
    plat::net::NetProp<plat::Vector2> MovementInput{this, "MovementInput"};
    plat::net::NetProp<bool> jump{this, "jump"};
    plat::net::NetProp<bool> running{this, "running"};
    plat::net::NetProp<int32_t> whatEmote{this, "whatEmote"};
    plat::net::NetProp<bool> doEmote{this, "doEmote"};

    void SetSensitivity();
    void FadeIn();
    void FadeOut();

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
