#pragma once
// Swings the x coordinate back and forth between -max and +max, on the
// interface rectangle's anchored position when there is one, else on the
// world position.
#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace game {

class SwingTween : public plat::Component {
public:
    float max = 0;
    float speed = 1;

    void OnStart() override;
    void OnUpdate() override;

    static void Describe(auto& t) { t.Field("max", &SwingTween::max).Field("speed", &SwingTween::speed); }

private:
    plat::Vector3 from;
    float elapsed = 0;
};

// t folded back and forth into 0..1: 0 → 1 → 0 → 1 ...
float PingPong01(float t);

}  // namespace game
