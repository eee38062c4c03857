#pragma once
// A car model's centre axle piece: halfway between two points, rolled to
// follow the line between them.
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace game {

class CenterAxle : public plat::Component {
public:
    plat::Ref<plat::Transform> PointA, PointB;
    // The roll, degrees, for the two points' local positions.
    static float RollFor(plat::Vector3 a, plat::Vector3 b);
    void OnUpdate() override;
    static void Describe(auto& t) { t.Field("PointA", &CenterAxle::PointA).Field("PointB", &CenterAxle::PointB); }
};

}  // namespace game
