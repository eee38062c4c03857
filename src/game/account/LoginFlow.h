#pragma once
// The login and the automatic login of the start-up screen over its backend
// channel: the login screen's input rules, "/id/login.php" with the typed
// name and the hashed password, "/id/auto-login.php" with the hashed device,
// and the account record that a success fills AccountInfo from. The screen
// finishes a login (the session values, the runner) when a routine here
// reports one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/account/StartupContext.h"
#include "platform/core/Routine.h"

namespace game {

struct AccountRecord;

enum class AutoLoginOutcome {
    LoggedIn,
    UnknownDevice,  // the backend does not know this device: the login menu opens
    Failed,         // refused or not sent; the screen went back
};

class LoginFlow {
public:
    explicit LoginFlow(StartupContext& context) : context(context) {}

    static constexpr const char* kLoginStatus = "Checking username and password...";
    static constexpr const char* kAutoLoginStatus = "Auto logging in...";

    // The login screen's rules, before anything is sent.
    static std::optional<InputRefusal> CheckInput(std::string_view name, std::string_view password);

    // True when the account is in AccountInfo and not banned. `testers`: in
    // a debug version, the user names allowed in.
    plat::Task<bool> Login(TypedAccount typed, std::optional<std::vector<std::string>> testers);
    plat::Task<AutoLoginOutcome> AutoLogin();

    // The sessions' custom authentication values from the logged-in account.
    static void StoreAuthValues(std::string_view gameName);

private:
    // "Password is incorrect!:" and the count of failed attempts.
    void ShowWrongPassword(const std::string& reply);
    // A success reply's account record; one that does not read is reported
    // and sends the screen back.
    std::optional<AccountRecord> ReadRecord(const std::string& reply);
    // Fills AccountInfo; a ban shows its panel, sends the screen back and
    // gives false.
    bool StoreRecord(const AccountRecord& record);

    StartupContext& context;
};

}  // namespace game
