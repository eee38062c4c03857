#pragma once
// The look hint for players and monsters: after every frame's updates, on
// the local player's own client, what the camera points at names itself in
// the HUD action text.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

class Player;

class InfoShower : public plat::Component {
public:
    // Scene values.
    plat::Ref<Player> myPlayer;
    plat::LayerMask interactables, blockables;

    // The hint this component wrote last.
    std::string myInfoText;

    static constexpr float kReach = 100.0f;
    static constexpr float kStartAhead = 0.1f;

    void OnLateUpdate() override;

    static void Describe(auto& t) {
        t.Field("myPlayer", &InfoShower::myPlayer);
        t.Field("interactables", &InfoShower::interactables).Field("blockables", &InfoShower::blockables);
    }

private:
    std::string HintAt(plat::GameObject& object, int layer);
};

}  // namespace game
