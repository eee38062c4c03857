#pragma once
// Pitches the local player's first-person camera to the character
// controller's look pitch.
#include "platform/net/NetworkBehaviour.h"

namespace game {

class KCCCamera : public plat::net::NetworkBehaviour {
public:
    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
