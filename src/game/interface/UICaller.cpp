#include "game/interface/UICaller.h"

namespace game {

void UICaller::PauseOrUnpause(bool) {}

}  // namespace game
