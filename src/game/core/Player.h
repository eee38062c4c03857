#pragma once
// A networked player.
#include <string>

#include "platform/core/Component.h"

namespace game {

class Player : public plat::Component {
public:
    std::string username;
    bool gameStarted = false;
    std::string inAVehicle;
    int myPassengerNum = 0;
};

}  // namespace game
