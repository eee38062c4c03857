#pragma once
// The menu and pause hub: play modes, the session buttons, back to the
// menu, quit, links, emotes and the car key.
#include "platform/core/Component.h"

namespace game {

class UICaller : public plat::Component {
public:
    void PauseOrUnpause(bool pause);

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
