#pragma once
// A networked scene object without state of its own that disappears with
// the player holding its state authority.
#include "platform/net/NetworkBehaviour.h"

namespace game {

class DummyNetBehaviour : public plat::net::NetworkBehaviour {
public:
    void PlayerLeft(plat::net::PlayerRef player) override;
};

}  // namespace game
