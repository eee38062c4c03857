#pragma once
// A pulsing scale: grows to twice its starting size, shrinks back a little,
// and grows again, optionally turning about the world's up axis.
#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace game {

class PopJiggle : public plat::Component {
public:
    // ---- scene values ----
    float speed = 1;
    bool rotate = false;
    bool flipZ = false;
    bool growFirst = true;

    // ---- state ----
    float startingScale = 1;
    plat::Vector3 scale;
    bool grow = true;
    bool shrink = false;

    void OnStart() override;
    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("speed", &PopJiggle::speed)
            .Field("rotate", &PopJiggle::rotate)
            .Field("flipZ", &PopJiggle::flipZ)
            .Field("growFirst", &PopJiggle::growFirst);
    }
};

}  // namespace game
