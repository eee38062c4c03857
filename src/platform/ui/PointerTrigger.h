#pragma once
// Raises bound scene events on pointer down and up (on-screen jump and
// pedal buttons).
#include "platform/core/SceneEvent.h"
#include "platform/ui/PointerHandler.h"

namespace plat::ui {

class PointerTrigger : public PointerHandler {
public:
    UiEvent<> onPointerDown;
    UiEvent<> onPointerUp;

    uint32_t HandledEvents() const override { return PointerEventKind::Down | PointerEventKind::Up; }
    void OnPointerDown(const PointerEventData&) override { onPointerDown.Invoke(); }
    void OnPointerUp(const PointerEventData&) override { onPointerUp.Invoke(); }

    static void Describe(auto& t) {
        t.Field("onPointerDown", &PointerTrigger::onPointerDown);
        t.Field("onPointerUp", &PointerTrigger::onPointerUp);
    }
};

}  // namespace plat::ui
