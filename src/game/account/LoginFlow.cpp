/*
 * Runs the two ways of logging in and turns each reply into a screen trigger, a message and a
 * result for the caller. Login and AutoLogin both build a request, await it on the context's
 * channel, then pass a success through ReadRecord and StoreRecord, which fill the shared
 * AccountInfo. StoreAuthValues reads that same AccountInfo, so it belongs after a login that
 * succeeded. Failures that need the screen to go back trigger it here, so callers need not do it
 * again.
 */
#include "game/account/LoginFlow.h"

#include "game/account/AccountInputRules.h"
#include "game/account/AccountRecords.h"
#include "game/account/BackendIdentity.h"
#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/core/Format.h"

namespace game {

namespace {

constexpr const char* kPassLocked = "Account is pass locked!";
constexpr const char* kWrongPassword = "Password is incorrect!";
constexpr const char* kNoDevice = "Device ID does not exist!";
constexpr const char* kNotATestUserTitle = "Not a Test User!";
constexpr const char* kNotATestUserMessage =
    "This account is not a part of Tolvane testing team! Please check the username and try again.";

std::string DefaultAvatarLink() {
    const BackendSettings& settings = BackendSettings::Get();
    return settings.values ? settings.values->defaultAvatarLink : std::string();
}

bool IsTester(const std::vector<std::string>& testers, std::string_view name) {
    // Names must match exactly, including case. Blank list entries are skipped so that they cannot
    // match an empty name.
    for (const auto& user : testers)
        if (!user.empty() && user == name) return true;
    return false;
}

}  // namespace

// Reports only the first broken rule: the name "?" is refused as too short before its characters
// are looked at. An empty result means the input may be sent.
std::optional<InputRefusal> LoginFlow::CheckInput(std::string_view name, std::string_view password) {
    const LangStrings& s = LangStrings::Get();
    if (TextLength(name) < 2) return InputRefusal{s.errorUsernameTooShort, triggers::Back};
    if (TextLength(password) < 8) return InputRefusal{s.errorPasswordTooShort, triggers::Back};
    if (!UsesOnlyUsernameAlphabet(name)) return InputRefusal{s.errorIllegalUsername, triggers::Back};
    return std::nullopt;
}

plat::Task<bool> LoginFlow::Login(TypedAccount typed, std::optional<std::vector<std::string>> testers) {
    BackendRequest request = StartupRequest(endpoints::Login, kLoginStatus);
    request.ownErrors = {kNoUserReply, kPassLocked};
    // This reply carries a count behind the text, so it is matched as a part of the reply; the two
    // above are matched as they stand.
    request.ownErrorsContaining = {kWrongPassword};
    // Captures copies, since the form is built after this statement and must not depend on the
    // caller's variables. It returns false when the device identifier or password hash is not
    // available, so no form goes out with a value lacking.
    request.buildForm = [typed, name = context.gameName](plat::web::Form& form) {
        auto device = BackendIdentity::DeviceIdFor(typed.loginName);
        auto password = BackendIdentity::PasswordHash(typed.loginPassword);
        if (!device || !password) return false;
        form.Add("game_name", name);
        form.Add("username", typed.loginName);
        form.Add("device_id", *device);
        form.Add("password", *password);
        form.Add("device_model", BackendIdentity::DeviceModel());
        form.Add("platform", BackendIdentity::PlatformName());
        return true;
    };
    BackendReply reply = co_await context.channel.Run(std::move(request));
    const LangStrings& s = LangStrings::Get();
    switch (reply.kind) {
        case ReplyKind::Success: break;
        case ReplyKind::NotFound:
            context.StoreAutoLogin(false);
            context.Trigger(triggers::Back);
            co_return false;
        case ReplyKind::OwnError:
            if (reply.ownError == kNoUserReply) {
                context.Trigger(triggers::Back);
                context.StoreAutoLogin(false);
                UIStuff::ShowNotification(s.errorUsernameDoesntExist);
            } else if (reply.ownError == kPassLocked) {
                context.StoreAutoLogin(false);
                context.Trigger(triggers::Back);
                UIStuff::ShowError(s.errorAccountLockedTitle, s.errorAccountLockedText);
            } else {
                ShowWrongPassword(reply.text);
            }
            co_return false;
        // Only this case has to hide the loading display itself before it goes back like the two
        // below.
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::GaveUp:
        case ReplyKind::Unexpected: context.Trigger(triggers::Back); co_return false;
        default: co_return false;  // aborted, or another action's request
    }

    auto record = ReadRecord(reply.text);
    if (!record) co_return false;
    // Comes after ReadRecord, which has already sent the screen back if the reply did not read. A
    // ban or a failed tester check below still triggers "Back" after this "Go".
    context.Trigger(triggers::Go);
    if (!StoreRecord(*record)) {
        context.StoreAutoLogin(false);
        co_return false;
    }
    // Without a list the check is skipped, while an empty list lets nobody in. AccountInfo is
    // already filled at this point, so callers must go by the returned value and not by its
    // contents.
    if (testers && !IsTester(*testers, typed.loginName)) {
        UIStuff::ShowError(kNotATestUserTitle, kNotATestUserMessage);
        context.Trigger(triggers::Back);
        co_return false;
    }
    co_return true;
}

plat::Task<AutoLoginOutcome> LoginFlow::AutoLogin() {
    BackendRequest request = StartupRequest(endpoints::AutoLogin, kAutoLoginStatus);
    request.ownErrors = {kNoDevice};
    request.buildForm = [name = context.gameName](plat::web::Form& form) {
        auto device = BackendIdentity::HashedDeviceId();
        if (!device) return false;
        form.Add("game_name", name);
        form.Add("device_id", *device);
        return true;
    };
    BackendReply reply = co_await context.channel.Run(std::move(request));
    switch (reply.kind) {
        case ReplyKind::Success: break;
        // kNoDevice is the only own error set on this request, so no text needs comparing. The
        // screen is not sent back, because the caller decides what follows for an unknown device.
        case ReplyKind::OwnError: co_return AutoLoginOutcome::UnknownDevice;
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::NotFound:
        case ReplyKind::GaveUp:
        case ReplyKind::Unexpected: context.Trigger(triggers::Back); co_return AutoLoginOutcome::Failed;
        default: co_return AutoLoginOutcome::Failed;
    }
    auto record = ReadRecord(reply.text);
    // Either helper has already triggered "Back" when it fails. Unlike Login, a success triggers
    // nothing here.
    if (!record || !StoreRecord(*record)) co_return AutoLoginOutcome::Failed;
    co_return AutoLoginOutcome::LoggedIn;
}

void LoginFlow::StoreAuthValues(std::string_view gameName) {
    AccountInfo& account = AccountInfo::Get();
    plat::net::AuthValues auth;
    auth.type = plat::net::AuthValues::Type::Custom;
    auth.Add("username", account.username);
    // The entry named "password" holds the account's id, not what the player typed.
    auth.Add("password", account.id);
    auth.Add("game_name", std::string(gameName));
    const BackendSettings& settings = BackendSettings::Get();
    auth.Add("token", settings.values ? settings.values->token : std::string());
    account.authValues = std::move(auth);
}

void LoginFlow::ShowWrongPassword(const std::string& reply) {
    const std::string marker = std::string(kWrongPassword) + ":";
    const size_t at = reply.find(marker);
    // The number is read from right behind the colon: "Password is incorrect!:3" gives 3. No
    // marker or no number leaves this empty, and the reply is then reported as unexpected.
    auto failures =
        at == std::string::npos ? std::nullopt : plat::ParseInt32(std::string_view(reply).substr(at + marker.size()));
    if (!failures) {
        context.Trigger(triggers::Back);
        ReportUnexpectedReply(BackendRequest{}, reply);
        return;
    }
    context.StoreAutoLogin(false);
    context.Trigger(triggers::Back);
    const LangStrings& s = LangStrings::Get();
    // Counts down from 8: 3 failures give "5" with the plural text, 7 give "1" with the singular.
    // The 64-bit subtraction cannot overflow, whatever 32-bit number the reply held.
    UIStuff::ShowNotification(s.errorPasswordIsWrong + " " + plat::FormatInt(int64_t{8} - *failures) + " " +
                              (*failures == 7 ? s.errorTryLeft : s.errorTriesLeft));
}

std::optional<AccountRecord> LoginFlow::ReadRecord(const std::string& reply) {
    auto record = ReadAccountRecord(reply, DefaultAvatarLink());
    if (!record) {
        context.Trigger(triggers::Back);
        ReportUnexpectedReply(BackendRequest{}, reply);
    }
    return record;
}

// The record is stored before the ban is looked at, so AccountInfo is filled for a banned account
// too; only the returned false tells the caller to stop.
bool LoginFlow::StoreRecord(const AccountRecord& record) {
    StoreAccountRecord(record, AccountInfo::Get(), CommonVars::Get());
    if (record.ban.empty()) return true;
    context.Trigger(triggers::Back);
    UIStuff::ShowBan(record.ban);
    return false;
}

}  // namespace game
