#pragma once
// The HUD eye: what the world is doing to the local player. Every player
// object carries one; only the local player's eye acts.
#include <cstdint>

#include "platform/core/Component.h"

namespace game {

enum class EyeState : int32_t { Normal = 0, Pursuit = 1, Cooldown = 2, Item = 3, Dead = 4, Drug = 5, DarkArea = 6 };

class Eye : public plat::Component {
public:
    EyeState currentState = EyeState::Normal;

    void Be(EyeState what);

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
