/*
 * Lets the player replace a refused user name and quits the game once the backend has accepted the
 * new one. DoAppeal checks the typed name and opens a yes/no panel, whose confirmation leads
 * through StartIt to the StartAppeal routine. The request runs over the panel's own channel, which
 * handles retries and general errors.
 */
#include "game/account/Appeal.h"

#include "game/account/AccountInputRules.h"
#include "game/account/BackendIdentity.h"
#include "game/account/StartupContext.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/core/Application.h"

namespace game {

namespace {
// Both texts are compared with the backend's whole reply, so they must match it character for
// character.
constexpr const char* kUsernameTaken = "Username already exists!";
constexpr const char* kUsernameBanned = "Username was banned!";
}  // namespace

std::optional<std::string> Appeal::CheckNewName(std::string_view name) {
    const LangStrings& s = LangStrings::Get();
    // The alphabet comes first: a two-letter name with a forbidden character is reported as
    // illegal, not as too short.
    if (!UsesOnlyUsernameAlphabet(name)) return s.errorIllegalUsername;
    if (TextLength(name) < 3) return s.errorUsernameTooShort;
    if (TextLength(name) > kMaximumNewUsernameLength) return std::string(kUsernameTooLong);
    return std::nullopt;
}

void Appeal::DoAppeal() {
    if (const std::optional<std::string> refusal = CheckNewName(TextOf(appeal))) {
        UIStuff::ShowNotification(*refusal);
        UIStuff::HideLoading();
        return;
    }
    const LangStrings& s = LangStrings::Get();
    // The answer may come after the panel is gone, so the callback holds a Ref and tests it
    // instead of capturing this.
    plat::Ref<Appeal> self(this);
    UIStuff::ShowYesNoPanel(s.banAppealTitle, s.banAppealMessage, [self] {
        if (Appeal* panel = self.Get()) panel->StartIt();
    });
}

void Appeal::StartIt() { StartRoutine(StartAppeal(TextOf(appeal))); }

plat::Routine Appeal::StartAppeal(std::string newName) {
    BackendRequest request;
    request.endpoint = endpoints::AppealStart;
    request.status = kStatus;
    request.keepStatusOnRetry = true;
    request.ownErrors = {kUsernameTaken, kUsernameBanned};
    request.buildForm = [newName](plat::web::Form& form) {
        const AccountInfo& account = AccountInfo::Get();
        const std::optional<std::string> device = BackendIdentity::DeviceIdFor(account.username);
        // Returning false makes the channel end with NotSent, so no appeal leaves without a device
        // identity.
        if (!device) return false;
        form.Add("id", account.id);
        form.Add("device_id", *device);
        form.Add("username", newName);
        form.Add("old_username", account.username);
        return true;
    };
    const BackendReply reply = co_await channel.Run(std::move(request));
    const LangStrings& s = LangStrings::Get();
    if (reply.kind == ReplyKind::OwnError) {
        UIStuff::ShowNotification(reply.ownError == kUsernameTaken ? s.errorUsernameTaken : s.errorUsernameBanned);
        co_return;
    }
    if (reply.kind != ReplyKind::Success) co_return;
    UIStuff::ShowNotification(s.notifAutoExiting);
    co_await plat::WaitSeconds{5.0f};
    UIStuff::ShowLoading(kStatus);
    App().Quit();
}

}  // namespace game
