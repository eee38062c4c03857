/*
 * Runs the two backend steps of a password reset and turns each outcome into a screen trigger and,
 * for some, a message. The static checks refuse bad input without sending anything. CheckEmail and
 * CheckResetCode each build a request, wait for the shared channel's reply and switch on its kind.
 * A valid code leaves the account id in AccountInfo.
 */
#include "game/account/PasswordResetFlow.h"

#include "game/account/AccountInputRules.h"
#include "game/account/ReplyText.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"

namespace game {

namespace {

constexpr const char* kEmailMismatch = "Email does not match!";
constexpr const char* kCodeAlreadySent = "A Code is already sent!";
constexpr const char* kEmailFailed = "Failed to send email!";
constexpr const char* kCodeMismatch = "Code does not match!";
constexpr const char* kCodeOld = "Code is more than 5 minutes old!";

}  // namespace

// The first broken rule decides the message, so the order matters: "a@b" is refused as too short
// before its at sign is looked at. A name outside the alphabet is refused last and with the Back
// trigger, while the other refusals use Forgor.
std::optional<InputRefusal> PasswordResetFlow::CheckEmailInput(std::string_view name, std::string_view email) {
    const LangStrings& s = LangStrings::Get();
    if (TextLength(name) < 3) return InputRefusal{s.errorUsernameTooShort, triggers::Forgor};
    if (TextLength(email) < 6) return InputRefusal{s.errorEmailTooShort, triggers::Forgor};
    if (email.find('@') == std::string_view::npos) return InputRefusal{s.errorEmailMustContainAnAtSign, triggers::Forgor};
    if (email.find('#') != std::string_view::npos)
        return InputRefusal{s.errorEmailContainsIllegalCharacters, triggers::Forgor};
    if (!UsesOnlyUsernameAlphabet(name)) return InputRefusal{s.errorIllegalUsername, triggers::Back};
    return std::nullopt;
}

std::optional<InputRefusal> PasswordResetFlow::CheckCodeInput(std::string_view code) {
    // Six or eight characters are refused alike; the characters themselves aren't checked here.
    if (TextLength(code) != 7) return InputRefusal{LangStrings::Get().errorCodeMustBeSevenCharacters, triggers::Back};
    return std::nullopt;
}

plat::Routine PasswordResetFlow::CheckEmail(std::string name, std::string email) {
    BackendRequest request = StartupRequest(endpoints::CheckEmail, kEmailStatus);
    // CheckEmail tells these texts apart in its OwnError case, where the last one is the plain
    // else. A text added here needs its own branch there, or it shows the sending error.
    request.ownErrors = {kNoUserReply, kEmailMismatch, kCodeAlreadySent, kEmailFailed};
    request.success = SuccessRule::Equals;
    // The form builder owns copies of both values, so it doesn't depend on the caller's strings
    // while the request runs.
    request.buildForm = [name, email](plat::web::Form& form) {
        form.Add("username", name);
        form.Add("email", email);
        return true;
    };
    BackendReply reply = co_await context.channel.Run(std::move(request));
    const LangStrings& s = LangStrings::Get();
    switch (reply.kind) {
        case ReplyKind::Success:
            context.Trigger(triggers::EmailMatch);
            UIStuff::ShowNotification(s.notifCodeSent);
            break;
        case ReplyKind::OwnError:
            // A code sent earlier can still be typed in, so this error moves on to the code screen
            // just as success does, with a different message.
            if (reply.ownError == kCodeAlreadySent) {
                context.Trigger(triggers::EmailMatch);
                UIStuff::ShowError(s.errorCodeAlreadySentTitle, s.errorCodeAlreadySentText);
                break;
            }
            context.Trigger(triggers::Forgor);
            if (reply.ownError == kNoUserReply) UIStuff::ShowNotification(s.errorUsernameDoesntExist);
            else if (reply.ownError == kEmailMismatch)
                UIStuff::ShowError(s.errorEmailDoesntMatchTitle, s.errorEmailDoesntMatchText);
            else UIStuff::ShowError(s.errorSendingEmailTitle, s.errorSendingEmailText);
            break;
        // NotSent is the one outcome here that takes the loading display down itself, then it
        // shares the return to the e-mail step.
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::NotFound:
        case ReplyKind::GaveUp:
        case ReplyKind::Unexpected: context.Trigger(triggers::Forgor); break;
        default: break;
    }
}

plat::Routine PasswordResetFlow::CheckResetCode(std::string name, std::string code) {
    BackendRequest request = StartupRequest(endpoints::CheckResetCode, kCodeStatus);
    request.ownErrors = {kNoUserReply, kCodeMismatch, kCodeOld, kEmailFailed};
    // The e-mail field carries the word "false" because this step has only the name and the code
    // to send.
    request.buildForm = [name, code](plat::web::Form& form) {
        form.Add("username", name);
        form.Add("code", code);
        form.Add("email", "false");
        return true;
    };
    BackendReply reply = co_await context.channel.Run(std::move(request));
    const LangStrings& s = LangStrings::Get();
    switch (reply.kind) {
        case ReplyKind::Success: {
            // The reply is split on "|" and the second piece is the id: "x|42" gives "42". A reply
            // without that piece, or with an empty one, is reported as unexpected and doesn't
            // count as success.
            ReplyFields fields(reply.text);
            if (fields[1].empty()) {
                context.Trigger(triggers::Back);
                ReportUnexpectedReply(BackendRequest{}, reply.text);
                break;
            }
            context.Trigger(triggers::Go);
            AccountInfo::Get().id = std::string(fields[1]);
            break;
        }
        case ReplyKind::OwnError:
            context.Trigger(triggers::Back);
            if (reply.ownError == kNoUserReply) UIStuff::ShowNotification(s.errorUsernameDoesntExist);
            else if (reply.ownError == kCodeMismatch) UIStuff::ShowNotification(s.errorWrongCode);
            else if (reply.ownError == kCodeOld) UIStuff::ShowError(s.errorCodeOldTitle, s.errorCodeOldText);
            else UIStuff::ShowError(s.errorSendingEmailTitle, s.errorSendingEmailText);
            break;
        // Giving up goes back by the Forgor trigger, while the other failures use Back.
        case ReplyKind::GaveUp: context.Trigger(triggers::Forgor); break;
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::NotFound:
        case ReplyKind::Unexpected: context.Trigger(triggers::Back); break;
        default: break;
    }
}

}  // namespace game
