#include "game/core/PasteIntoMe.h"

#include "platform/core/World.h"

namespace game {

void PasteIntoMe::Paste() {
    if (auto* field = myInputField.Get()) field->SetText(GetWorld().App().GetClipboard());
}

}  // namespace game
