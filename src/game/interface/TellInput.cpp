/*
 * Listens for key presses between enable and disable; `notFirstTime` is not reset on disable, so a
 * reopened panel goes on extending the same text.
 */
#include "game/interface/TellInput.h"

#include <string>

#include "platform/core/Input.h"
#include "platform/ui/UiSystem.h"

namespace game {

void TellInput::OnEnable() {
    keyToken = State<plat::ui::UiSystem>().keyDown.Subscribe([this](plat::KeyCode key) {
        plat::ui::Text* label = what.Get();
        if (key == plat::KeyCode::None || !label) return;
        const std::string name(plat::KeyName(key));
        label->SetText(notFirstTime ? label->text + " - " + name : name);
        notFirstTime = true;
    });
}

}  // namespace game
