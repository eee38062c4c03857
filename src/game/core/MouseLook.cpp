#include "game/core/MouseLook.h"

namespace game {

void MouseLook::SetSensitivity() {}

}  // namespace game
