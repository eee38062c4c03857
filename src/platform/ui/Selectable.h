#pragma once
// Base of the widgets a player presses and selects. Interactable means the
// own flag, every CanvasGroup above, and active and enabled. The tint of
// the target graphic by state is drawn by the renderer.
#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandler.h"

namespace plat::ui {

struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    static void Describe(auto& s) {
        s.Field("normalColor", &ColorBlock::normalColor);
        s.Field("pressedColor", &ColorBlock::pressedColor);
        s.Field("selectedColor", &ColorBlock::selectedColor);
        s.Field("disabledColor", &ColorBlock::disabledColor);
    }
};

enum class SelectionState { Normal, Pressed, Selected, Disabled };

class Selectable : public PointerHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    bool IsInteractable() const override;
    uint32_t HandledEvents() const override { return PointerEventKind::Down | PointerEventKind::Up; }
    void OnPointerDown(const PointerEventData&) override { pressed = true; }
    void OnPointerUp(const PointerEventData&) override { pressed = false; }

    // Makes this the selected object of the event system.
    void Select();
    bool IsSelected() const;
    SelectionState CurrentState() const;
    Color CurrentTint() const;

    // Called by the event system when the selection moves.
    virtual void OnSelect() {}
    virtual void OnDeselect() {}

    void OnDisable() override;

protected:
    // The fields every selectable shares, for the derived Describe.
    template <class T>
    static void DescribeSelectable(auto& t) {
        t.Field("interactable", &T::interactable);
        t.Field("targetGraphic", &T::targetGraphic);
        t.Field("colors", &T::colors);
        t.Method("Select", &T::Select);
    }

private:
    bool pressed = false;
};

}  // namespace plat::ui
