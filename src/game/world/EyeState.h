#pragma once
// What the HUD eye shows: set by the monsters, the inventory, dark areas,
// terminals, car seats, death and the win.
#include <cstdint>

namespace game {

enum class EyeState : int32_t { Normal = 0, Pursuit = 1, Cooldown = 2, Item = 3, Dead = 4, Drug = 5, DarkArea = 6 };

}  // namespace game
