#include "game/world/Eye.h"

namespace game {

void Eye::Be(EyeState) {}

}  // namespace game
