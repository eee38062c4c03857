#pragma once
// Constant rotation about one axis, the world's or the object's own.
#include "game/interface/SimpleMove.h"
#include "platform/core/Component.h"

namespace game {

class SimpleRotation : public plat::Component {
public:
    Dir direction = Dir::z;
    float speed = 100;  // degrees per second
    bool worldSpace = false;

    void SetSpeed(float newSpeed) { speed = newSpeed; }
    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("direction", &SimpleRotation::direction)
            .Field("speed", &SimpleRotation::speed)
            .Field("worldSpace", &SimpleRotation::worldSpace);
        t.Method("SetSpeed", &SimpleRotation::SetSpeed);
    }
};

}  // namespace game
