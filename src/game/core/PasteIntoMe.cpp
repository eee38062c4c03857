/*
 * Replaces the linked input field's text with the clipboard's content.
 */
#include "game/core/PasteIntoMe.h"

#include "platform/core/Application.h"

namespace game {

void PasteIntoMe::Paste() {
    if (auto* field = myInputField.Get()) field->SetText(App().GetClipboard());
}

}  // namespace game
