#include "game/core/PlayerCamera.h"

namespace game {

void PlayerCamera::NextPlayer() {}
void PlayerCamera::PreviousPlayer() {}

}  // namespace game
