/*
 * Checks new names and passwords, asks the backend whether a name is free, and creates typed or
 * guest accounts. The static checks return a refusal or nothing, and send no request.
 * CheckUsername and Register wait on the shared channel and move the screens by the kind of reply.
 * Register also tells its caller whether an automatic login should follow.
 */
#include "game/account/RegistrationFlow.h"

#include "game/account/AccountInputRules.h"
#include "game/account/BackendIdentity.h"
#include "game/account/LoginFlow.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/core/World.h"

namespace game {

namespace {

constexpr const char* kNameTaken = "Username already exists!";
constexpr const char* kNameBanned = "Username was banned!";
constexpr const char* kRegisterStatus = "Registering new account...";
constexpr const char* kAutoLoginDisabled = "Auto-login is disabled, log in manually...";

// The registration form, built anew for every attempt: a guest's name
// follows the clock.
bool BuildRegisterForm(plat::web::Form& form, bool guest, const TypedAccount& typed, const std::string& gameName) {
    // This choice decides where both the device and the id come from, so the two stay of the same
    // kind within one form.
    const bool development = BackendIdentity::UsesDevelopmentIdentity();
    auto device =
        development ? BackendIdentity::DevelopmentIdentity(typed.registerName) : BackendIdentity::HashedDeviceId();
    // Returning false means the form couldn't be completed. Each derived value is checked before
    // it is used, and no field is added until all of them exist.
    if (!device) return false;
    // A guest's name is "Lazy-", a suffix taken from the device and digits of the local date, so a
    // later attempt can get another name. A typed account keeps its name.
    const std::string username =
        guest ? "Lazy-" + NameSuffixOf(*device) + LocalDateDigits(plat::World::CurrentRef().GetTime())
              : typed.registerName;
    auto id = development ? BackendIdentity::DevelopmentRegistrationId(typed.registerPassword, typed.registerName)
                          : BackendIdentity::RegistrationId(username);
    if (!id) return false;
    std::optional<std::string> password;
    // The guest password is derived from the device and the id, so the id must be worked out
    // first. A typed password is sent as its hash.
    if (guest) password = BackendIdentity::GuestPassword(*device, *id);
    else password = BackendIdentity::PasswordHash(typed.registerPassword);
    if (!password) return false;
    form.Add("game_name", gameName);
    form.Add("id", *id);
    form.Add("username", username);
    form.Add("device_id", *device);
    form.Add("password", *password);
    form.Add("device_model", BackendIdentity::DeviceModel());
    form.Add("platform", BackendIdentity::PlatformName());
    return true;
}

}  // namespace

// The caller picks the trigger because more than one screen uses these rules. A two-letter name
// with an illegal sign gets the length message, since length is tested first.
std::optional<InputRefusal> RegistrationFlow::CheckNewName(std::string_view name, std::string_view trigger) {
    const LangStrings& s = LangStrings::Get();
    if (TextLength(name) < 3) return InputRefusal{s.errorUsernameTooShort, trigger};
    if (!UsesOnlyUsernameAlphabet(name)) return InputRefusal{s.errorIllegalUsername, trigger};
    if (TextLength(name) > kMaximumNewUsernameLength) return InputRefusal{kUsernameTooLong, trigger};
    return std::nullopt;
}

// The name is checked again before the password. Seven characters are refused and eight pass.
std::optional<InputRefusal> RegistrationFlow::CheckNewAccount(std::string_view name, std::string_view password) {
    if (auto refusal = CheckNewName(name, triggers::Back)) return refusal;
    if (TextLength(password) < 8) return InputRefusal{LangStrings::Get().errorPasswordTooShort, triggers::Back};
    return std::nullopt;
}

plat::Routine RegistrationFlow::CheckUsername(std::string name) {
    BackendRequest request = StartupRequest(endpoints::CheckUsername, kCheckUsernameStatus);
    request.ownErrors = {kNameTaken, kNameBanned};
    request.success = SuccessRule::Equals;
    request.buildForm = [name](plat::web::Form& form) {
        form.Add("username", name);
        return true;
    };
    BackendReply reply = co_await context.channel.Run(std::move(request));
    const LangStrings& s = LangStrings::Get();
    switch (reply.kind) {
        case ReplyKind::Success: context.Trigger(triggers::Go); break;
        case ReplyKind::OwnError:
            context.Trigger(triggers::Back);
            // Just two own errors are listed for this request, so whatever isn't "taken" is
            // "banned". A third text would need its own branch.
            UIStuff::ShowNotification(reply.ownError == kNameTaken ? s.errorUsernameTaken : s.errorUsernameBanned);
            break;
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::NotFound:
        case ReplyKind::GaveUp: context.Trigger(triggers::Back); break;
        default: break;  // an unexpected reply moves no screen
    }
}

plat::Task<bool> RegistrationFlow::Register(bool guest, TypedAccount typed) {
    BackendRequest request = StartupRequest(endpoints::Register, kRegisterStatus);
    request.success = SuccessRule::Equals;
    // The game name is copied when the request is made, while the form itself is built from these
    // copies on each call.
    request.buildForm = [guest, typed, name = context.gameName](plat::web::Form& form) {
        return BuildRegisterForm(form, guest, typed, name);
    };
    BackendReply reply = co_await context.channel.Run(std::move(request));
    switch (reply.kind) {
        case ReplyKind::Success: break;
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::NotFound:
        case ReplyKind::GaveUp:
        // Unlike the username check, an unexpected reply here also goes back, and the caller
        // learns that no login may follow.
        case ReplyKind::Unexpected: context.Trigger(triggers::Back); co_return false;
        default: co_return false;
    }
    context.Trigger(triggers::Go);
    UIStuff::ShowLoading(LoginFlow::kAutoLoginStatus);
    UIStuff::ShowNotification(LangStrings::Get().notifAccountCreatedSuccessfully);
    // The success notice and the login status stay up for three seconds before the routine goes
    // on.
    co_await plat::WaitSeconds{3.0f};
    UIStuff::HideLoading();
    // The account exists by now, so false here means that no automatic login follows, not that
    // registration failed.
    if (BackendIdentity::UsesDevelopmentIdentity()) {
        UIStuff::ShowNotification(kAutoLoginDisabled);
        context.Trigger(triggers::Forgor);
        co_return false;
    }
    co_return true;
}

}  // namespace game
