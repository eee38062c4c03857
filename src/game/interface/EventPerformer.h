#pragma once
// A scene event that buttons and animation events can fire by name.
#include "platform/core/Component.h"
#include "platform/core/SceneEvent.h"

namespace game {

class EventPerformer : public plat::Component {
public:
    plat::SceneEvent what;

    void Perform() { what.Invoke(); }

    static void Describe(auto& t) {
        t.Field("what", &EventPerformer::what);
        t.Method("Perform", &EventPerformer::Perform);
    }
};

}  // namespace game
