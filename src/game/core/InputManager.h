#pragma once
// The scene's input poller.
#include "platform/core/Component.h"

namespace game {

class InputManager : public plat::Component {};

}  // namespace game
