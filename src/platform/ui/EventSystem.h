#pragma once
// Marks a scene as taking UI input; UiSystem::EventSystemPresent() looks
// for it. The event processing itself is the per-world UiSystem.
#include "platform/core/Component.h"

namespace plat::ui {

class EventSystem : public Component {
public:
    void OnEnable() override;
};

}  // namespace plat::ui
