/*
 * Works out a widget's state and tint when asked, from its own flags, the groups above it and the
 * selection held by UiSystem, so a change in one of these shows at the next call.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiSystem.h"

namespace plat::ui {

bool Selectable::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && GroupsInteractable(*gameObject);
}

void Selectable::Select() {
    if (IsInteractable()) State<UiSystem>().Select(gameObject);
}

bool Selectable::IsSelected() const {
    auto* ui = FindState<UiSystem>();
    return ui && ui->Selected() == gameObject;
}

SelectionState Selectable::CurrentState() const {
    // The order is the priority: a pressed widget that is also selected shows as Pressed, and
    // Disabled beats both.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pressed) return SelectionState::Pressed;
    if (IsSelected()) return SelectionState::Selected;
    return SelectionState::Normal;
}

Color Selectable::CurrentTint() const {
    switch (CurrentState()) {
        case SelectionState::Pressed: return colors.pressedColor;
        case SelectionState::Selected: return colors.selectedColor;
        case SelectionState::Disabled: return colors.disabledColor;
        default: return colors.normalColor;
    }
}

void Selectable::OnDisable() {
    // Cleared so that the widget doesn't come back as Pressed when enabled again.
    pressed = false;
    if (auto* ui = FindState<UiSystem>(); ui && ui->Selected() == gameObject) ui->Select(nullptr);
}

}  // namespace plat::ui
