#pragma once
// Registration and guest accounts over the start-up screen's backend
// channel: the new name's rules and "/id/check-username.php", then
// "/id/register.php" for a typed account or a guest, whose name and password
// come from the hashed device and the clock.
#include <optional>
#include <string>
#include <string_view>

#include "game/account/StartupContext.h"
#include "platform/core/Routine.h"

namespace game {

class RegistrationFlow {
public:
    explicit RegistrationFlow(StartupContext& context) : context(context) {}

    static constexpr const char* kCheckUsernameStatus = "Checking the username...";
    static constexpr const char* kCheckPasswordStatus = "Checking the password...";

    // A new name's rules: length, alphabet, then the upper length.
    static std::optional<InputRefusal> CheckNewName(std::string_view name, std::string_view trigger);
    // The password screen's rules: the name's again, then the password's length.
    static std::optional<InputRefusal> CheckNewAccount(std::string_view name, std::string_view password);

    // Whether the typed name is free; the reply moves the screens.
    plat::Routine CheckUsername(std::string name);
    // Creates the account. True when it was made and the automatic login
    // follows; a development build asks for a manual login instead.
    plat::Task<bool> Register(bool guest, TypedAccount typed);

private:
    StartupContext& context;
};

}  // namespace game
