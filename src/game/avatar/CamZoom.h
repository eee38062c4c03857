#pragma once
// A camera that glides between preset local positions.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace game {

class CamZoom : public plat::Component {
public:
    std::vector<plat::Vector3> positions;  // the first is where the camera starts
    uint8_t index = 0;
    bool move = false;

    void GoToNextZoomPos();
    void GoToZoomIndex(int what);
    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("positions", &CamZoom::positions);
        t.Method("GoToNextZoomPos", &CamZoom::GoToNextZoomPos);
        t.Method("GoToZoomIndex", &CamZoom::GoToZoomIndex);
    }
};

}  // namespace game
