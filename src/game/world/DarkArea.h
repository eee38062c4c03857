#pragma once
// A trigger volume that marks a dark part of a level: a player inside it is
// in the dark, and a lit flashlight there sets the Smilers near it on them.
#include "platform/core/Component.h"

namespace game {

class DarkArea : public plat::Component {
public:
    void OnTriggerEnter(plat::Collider& other) override;
    void OnTriggerStay(plat::Collider& other) override;
    void OnTriggerExit(plat::Collider& other) override;

    static void Describe(auto&) {}
};

}  // namespace game
