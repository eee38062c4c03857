#pragma once
// The level's spectator camera: follows the local player and, after death,
// the other players in turn.
#include "platform/core/Component.h"

namespace game {

class PlayerCamera : public plat::Component {
public:
    void NextPlayer();
    void PreviousPlayer();

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
