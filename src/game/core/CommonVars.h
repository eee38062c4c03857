/*
 * Bundles references to the session's main objects with flags that other code polls.
 * ControllerKCC, for example, finds the local player through ourPlayer and reads died, chatOpen
 * and paused on its ticks.
 */
#pragma once
// The state of the running game, one per peer: CommonVars::Get().
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/SessionTypes.h"

namespace game {

class GameManager;
class InputManager;
class Player;

struct CommonVars {
    // A Ref can be empty, so test the pointer from Get() before using it.
    plat::Ref<GameManager> gameManager;
    plat::Ref<plat::net::NetworkRunner> netRunner;
    plat::Ref<plat::Transform> playersParent;
    plat::Ref<InputManager> inputManager;
    plat::Ref<Player> ourPlayer;
    plat::Ref<plat::net::NetworkObject> ourCar;
    // In ControllerKCC died stops walking but not looking, while paused stops looking but not
    // walking.
    bool died = false;
    bool chatOpen = false;
    bool usingTerminal = false;
    bool paused = false;
    std::string nextLevel;
    std::string preferedRegion = "eu";
    plat::net::AppSettings appSettings;
    std::optional<plat::EndOfFrame> oneFrame;
    std::optional<plat::WaitSeconds> oneSec;
    bool playStoreVersion = false;
    std::string carModelISleptIn;
    std::string carOwnerISleptIn;
    uint8_t carSeatISleptIn = 0;

    static CommonVars& Get();
};

}  // namespace game
