#pragma once
// What the player asks of its rig's dresser, which the avatar subsystem
// implements on the player object: dress from the avatar string, and switch
// the local player to the first-person arms.
#include <string>

namespace game {

class AvatarDresser {
public:
    virtual ~AvatarDresser() = default;
    virtual void ApplyCustomization(std::string customization) = 0;
    virtual void SetFirstPerson() = 0;
};

}  // namespace game
