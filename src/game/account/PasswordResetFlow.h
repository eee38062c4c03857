#pragma once
// The password reset of the start-up screen over its backend channel: the
// login name and recovery e-mail go to "/id/check-email.php", which mails a
// code; the typed code goes to "/id/check-reset-code.php", whose success
// gives the account id that the new-password screen uses.
#include <optional>
#include <string>
#include <string_view>

#include "game/account/StartupContext.h"
#include "platform/core/Routine.h"

namespace game {

class PasswordResetFlow {
public:
    explicit PasswordResetFlow(StartupContext& context) : context(context) {}

    static constexpr const char* kEmailStatus = "Checking email...";
    static constexpr const char* kCodeStatus = "Checking code...";

    // The e-mail screen's rules, before anything is sent.
    static std::optional<InputRefusal> CheckEmailInput(std::string_view name, std::string_view email);
    // The code screen's rule: exactly 7 characters.
    static std::optional<InputRefusal> CheckCodeInput(std::string_view code);

    plat::Routine CheckEmail(std::string name, std::string email);
    plat::Routine CheckResetCode(std::string name, std::string code);

private:
    StartupContext& context;
};

}  // namespace game
