#pragma once
// The level's spectator camera: follows the local player and, after death,
// the other players in turn.
#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace game {

class PlayerCamera : public plat::Component {
public:
    float followPower = 10;  // scene value
    plat::Ref<plat::Transform> cameraTarget;

    // The player after / before the followed one, wrapping around; nothing
    // when there is nobody to follow.
    void NextPlayer();
    void PreviousPlayer();

    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("followPower", &PlayerCamera::followPower);
        t.Method("NextPlayer", &PlayerCamera::NextPlayer);
        t.Method("PreviousPlayer", &PlayerCamera::PreviousPlayer);
    }

private:
    void Step(int by);
};

}  // namespace game
