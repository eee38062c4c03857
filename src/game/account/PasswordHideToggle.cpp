/*
 * Flips its object's input field between hidden and plain text, looking the field up again if the
 * start-up lookup left it empty.
 */
#include "game/account/PasswordHideToggle.h"

namespace game {

void PasswordHideToggle::OnStart() { field = GetComponent<plat::ui::InputField>(); }

void PasswordHideToggle::ToggleVisibility() {
    if (!field) field = GetComponent<plat::ui::InputField>();
    plat::ui::InputField* f = field.Get();
    if (!f) return;
    using plat::ui::ContentType;
    f->SetContentType(f->GetContentType() == ContentType::Password ? ContentType::Standard : ContentType::Password);
    f->Activate();
}

}  // namespace game
