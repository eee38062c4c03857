#pragma once
// A pressable button: a click while interactable raises onClick.
#include "platform/core/SceneEvent.h"
#include "platform/ui/Selectable.h"

namespace plat::ui {

class Button : public Selectable {
public:
    UiEvent<> onClick;

    uint32_t HandledEvents() const override { return Selectable::HandledEvents() | PointerEventKind::Click; }
    void OnPointerClick(const PointerEventData&) override { Press(); }
    // Raises onClick when interactable (what a click does).
    void Press();

    static void Describe(auto& t) {
        DescribeSelectable<Button>(t);
        t.Field("onClick", &Button::onClick);
        t.Method("Press", &Button::Press);
    }
};

}  // namespace plat::ui
