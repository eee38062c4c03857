#include "game/core/ControllerKCC.h"

namespace game {

void ControllerKCC::SetSensitivity() {}
void ControllerKCC::FadeIn() {}
void ControllerKCC::FadeOut() {}

}  // namespace game
