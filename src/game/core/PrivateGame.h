#pragma once
// Joins or creates a private room by the name typed into a field.
#include "platform/core/Component.h"
#include "platform/ui/InputField.h"

namespace game {

class PrivateGame : public plat::Component {
public:
    plat::Ref<plat::ui::InputField> roomName;

    void JoinOrCreatePrivateGame();

    static void Describe(auto& t) {
        t.Field("roomName", &PrivateGame::roomName);
        t.Method("JoinOrCreatePrivateGame", &PrivateGame::JoinOrCreatePrivateGame);
    }
};

}  // namespace game
