#pragma once
// Fills the input field of its own object with a random password or a
// suggested user name (buttons next to the registration fields).
#include "platform/core/Component.h"
#include "platform/ui/InputField.h"

namespace game {

class GiveRandomUsernameOrPassword : public plat::Component {
public:
    plat::Ref<plat::ui::InputField> field;

    static constexpr const char* kPasswordCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
    static constexpr int kPasswordLength = 15;

    void OnStart() override;

    // 15 characters from the kernel's generator; the field shows it.
    void GiveARandomPassword();
    // "Lazy-", "Bruh-", "Dude-" or "Dull-", 4 characters of this device's
    // suggestion hash and the local date digits: at most 19 characters.
    void GiveARandomUsername();

    static void Describe(auto& t) {
        t.Method("GiveARandomPassword", &GiveRandomUsernameOrPassword::GiveARandomPassword);
        t.Method("GiveARandomUsername", &GiveRandomUsernameOrPassword::GiveARandomUsername);
    }
};

}  // namespace game
