#pragma once
// A level prop that turns about its own up direction every network tick.
#include "platform/net/NetworkBehaviour.h"

namespace game {

class NetworkedRotate : public plat::net::NetworkBehaviour {
public:
    // Scene value: degrees per second.
    float speed = 0;

    void FixedUpdateNetwork() override;

    static void Describe(auto& t) { t.Field("speed", &NetworkedRotate::speed); }
};

}  // namespace game
