/*
 * Raises the click event, but only while the button is interactable.
 */
#include "platform/ui/Button.h"

namespace plat::ui {

void Button::Press() {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace plat::ui
