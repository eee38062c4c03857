#pragma once
// Hands the audio listener to the local player: on a child of the player
// object, it waits until the player has entered and, on the player's own
// client, makes its own transform the listener.
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace game {

class NotifySteamListener : public plat::Component {
public:
    void OnStart() override;

    static void Describe(auto& t) { (void)t; }

private:
    plat::Routine HandOver();
};

}  // namespace game
