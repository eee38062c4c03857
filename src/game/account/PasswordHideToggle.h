#pragma once
// Shows or hides the password in the input field of its own object.
#include "platform/core/Component.h"
#include "platform/ui/InputField.h"

namespace game {

class PasswordHideToggle : public plat::Component {
public:
    plat::Ref<plat::ui::InputField> field;

    void OnStart() override;
    // Password <-> standard, then the field is selected again so typing goes on.
    void ToggleVisibility();

    static void Describe(auto& t) { t.Method("ToggleVisibility", &PasswordHideToggle::ToggleVisibility); }
};

}  // namespace game
