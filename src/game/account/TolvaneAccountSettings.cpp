/*
 * Runs the account settings panel, either in full or, with `startup` set, as the start-up scene's
 * new-password form. The controls check their input and the limiter, then start a routine that
 * sends one request through the panel's channel. Replies that carry an account record go through
 * StoreRecordOfSuccess into the shared AccountInfo, from which ShowInfo and RefreshCard redraw.
 * ShowInfo can itself start requests, by setting the remember-me toggle or finding an upgrade due,
 * so what it reads must be stored before it is called.
 */
#include "game/account/TolvaneAccountSettings.h"

#include "game/account/AccountInputRules.h"
#include "game/account/AccountRecords.h"
#include "game/account/BackendIdentity.h"
#include "game/account/BackendSettings.h"
#include "game/account/DisplayAccountInfo.h"
#include "game/account/SaveAndLoad.h"
#include "game/account/StartupContext.h"
#include "game/account/TolvaneStartup.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/core/Application.h"
#include "platform/core/SceneGraph.h"
#include "platform/net/NetworkRunner.h"

namespace game {

namespace {

// These texts are keys, not only messages: requests list them as their own errors, and the
// handlers compare the reply with them letter for letter. Changing one here breaks the match with
// the backend's reply.
constexpr const char* kEmailFailed = "Failed to send email!";
constexpr const char* kUsernameBanned = "Username was banned!";
constexpr const char* kCodeAlreadySent = "A Code is already sent!";
constexpr const char* kEmailExists = "Email already exists!";
constexpr const char* kEditCooldown = "Account edit cooldown!";
constexpr const char* kUsernameTaken = "Username already exists!";
constexpr const char* kCodeMismatch = "Code does not match!";
constexpr const char* kCodeOld = "Code is more than 5 minutes old!";

// Signs an e-mail address may not hold: they would break the backend's
// records and forms.
constexpr std::string_view kEmailIllegal = "#\"'\\&|";

void ShowBanOf(std::string_view reason) { UIStuff::ShowBan(reason); }

}  // namespace

// ---------------------------------------------------------------------------
// Rules

std::optional<std::string> TolvaneAccountSettings::CheckEdit(std::string_view username, std::string_view password,
                                                             std::string_view email) {
    // The order decides which single notice a form with several problems gets. An empty field
    // means no change, so the minimum lengths apply only to filled ones: the name "ab" is refused,
    // while an empty name passes if there is a password or an address. No value means the form may
    // be sent.
    const LangStrings& s = LangStrings::Get();
    if (!UsesOnlyUsernameAlphabet(username)) return s.errorIllegalUsername;
    if (username.empty() && password.empty() && email.empty()) return s.notifNothingToEdit;
    if (!username.empty() && TextLength(username) < 3) return s.errorUsernameTooShort;
    if (TextLength(username) > kMaximumNewUsernameLength) return std::string(kUsernameTooLong);
    if (!password.empty() && TextLength(password) < 9) return s.errorPasswordTooShort;
    if (!email.empty() && TextLength(email) < 7) return s.errorEmailTooShort;
    if (email.find_first_of(kEmailIllegal) != std::string_view::npos) return s.errorEmailContainsIllegalCharacters;
    return std::nullopt;
}

plat::AssetRef<plat::ui::Sprite> TolvaneAccountSettings::PictureAt(
    const std::vector<plat::AssetRef<plat::ui::Sprite>>& pictures, int32_t index) {
    // An index outside the list falls back to picture 1, then to picture 0 if that is the only
    // one, then to an empty reference. With five pictures both -1 and 7 give picture 1.
    if (index >= 0 && static_cast<size_t>(index) < pictures.size()) return pictures[static_cast<size_t>(index)];
    if (pictures.size() > 1) return pictures[1];
    return pictures.empty() ? plat::AssetRef<plat::ui::Sprite>{} : pictures[0];
}

// ---------------------------------------------------------------------------
// Start and the shown account

void TolvaneAccountSettings::OnStart() {
    // Must come before ShowInfo, which reads the saved login file through this reference.
    saveAndLoad.Reset(GetComponent<SaveAndLoad>());
    // Started in both modes, ahead of the return below, because Edit asks the limiter in the
    // start-up scene too and its count would otherwise not be reset.
    limiter.StartCooldown(*this);
    if (startup) return;
    // Only a request that the first showing itself starts stays silent.
    dontShowNotif = true;
    ShowInfo();
    // A busy channel means the showing has started a request; AutologinApplied then lowers the
    // flag once it has held back the notice. Otherwise it is lowered at once, so the player's
    // first own change is confirmed.
    if (!channel.Busy()) dontShowNotif = false;
}

void TolvaneAccountSettings::ShowInfo() {
    const AccountInfo& account = AccountInfo::Get();
    // 1. Remember-me as the saved login file says; a file that cannot be read
    // (one field) reads as off. Setting the toggle runs AutoLoginChanged when
    // the value changes.
    if (SaveAndLoad* file = saveAndLoad.Get()) {
        // Loading writes a default file when there is none, so merely showing the panel can write
        // to disk or open an error panel.
        const std::vector<std::string> fields = file->LoadLoginInfo();
        const bool remembered = fields.size() > 1 && fields[1] == "True";
        if (plat::ui::Toggle* toggle = autoLogin.Get()) toggle->Set(remembered);
    }
    SetText(displayUsername, account.username);
    if (!account.email.empty()) {
        SetText(displayEmail, account.email);
        StartRoutine(ShowEmailAgainAfterASecond());
        SetActive(emailAlert, false);
    }
    SetText(displayEditDate, account.edit_date);
    SetText(displayCreationDate, account.creation_date);
    if (plat::ui::Image* image = profilePictureImage.Get()) image->sprite = PictureAt(profilePics, account.profilePicture);
    // The upgrade stores "PRO" only once the backend has accepted it.
    if (!account.offlineMode && account.rank != "PRO" && account.rankRaw >= kProRankPoints && !channel.Busy())
        StartRoutine(UpgradeToPro());
}

// Reads the address again after the wait, so a change made within that second is what gets shown.
plat::Routine TolvaneAccountSettings::ShowEmailAgainAfterASecond() {
    co_await plat::WaitSeconds{1.0f};
    SetText(displayEmail, AccountInfo::Get().email);
}

void TolvaneAccountSettings::RefreshCard() {
    if (DisplayAccountInfo* card = FindObjectOfType<DisplayAccountInfo>(true)) card->UpdateInfo();
}

// ---------------------------------------------------------------------------
// Controls

void TolvaneAccountSettings::SetPFPIndexTo(int index) {
    // The choice is stored and shown before the backend answers. EditStart reads it from
    // AccountInfo as well, so a later edit sends the same picture.
    AccountInfo::Get().profilePicture = index;
    if (plat::ui::Image* image = profilePictureImage.Get()) image->sprite = PictureAt(profilePics, index);
    // Offline the picture is this machine's alone.
    if (AccountInfo::Get().offlineMode) return;
    StartRoutine(ApplyProfilePicture(index));
}

// The offline, ban and moderator refusals come before the limiter and use up none of its actions;
// a refused input comes after it and does. Once the loading panel is up, each refusal has to hide
// it again.
void TolvaneAccountSettings::Edit() {
    const AccountInfo& account = AccountInfo::Get();
    if (account.offlineMode) {
        UIStuff::ShowNotAvailableOffline();
        return;
    }
    if (!account.banned.empty()) {
        ShowBanOf(account.banned);
        return;
    }
    if (account.IsModerator()) {
        UIStuff::ShowError(kRestrictionTitle, kRestrictionMessage);
        return;
    }
    UIStuff::ShowLoading("Editing Account...");
    if (!limiter.AllowAction()) {
        UIStuff::HideLoading();
        return;
    }
    EditForm form{TextOf(newUsername), TextOf(newPassword), TextOf(newEmail)};
    std::optional<std::string> refusal;
    // In the start-up scene only the password is changed. The name and the address are emptied, so
    // the request carries them as empty fields whatever the scene's inputs hold.
    if (startup) {
        if (TextLength(form.password) < 8) refusal = LangStrings::Get().errorPasswordTooShort;
        form.username.clear();
        form.email.clear();
    } else {
        refusal = CheckEdit(form.username, form.password, form.email);
    }
    if (refusal) {
        UIStuff::ShowNotification(*refusal);
        UIStuff::HideLoading();
        return;
    }
    StartRoutine(EditStart(std::move(form)));
}

// Runs for the player's click and also when ShowInfo changes the toggle. Switching off is a full
// log-out: once the backend accepts it, Logout closes the game.
void TolvaneAccountSettings::AutoLoginChanged() {
    const plat::ui::Toggle* toggle = autoLogin.Get();
    // Offline there is no login to remember or to end.
    if (!toggle || AccountInfo::Get().offlineMode) return;
    // The file is written before the request starts. AutologinApplied calls ShowInfo, which sets
    // the toggle from this file; with the old value still in it the toggle would flip back and
    // start the opposite request.
    if (SaveAndLoad* file = saveAndLoad.Get()) {
        const std::optional<std::string> device = BackendIdentity::HashedDeviceId();
        file->SaveAutoLoginInfo(toggle->isOn, device.value_or(""));
    }
    if (toggle->isOn) StartRoutine(RememberMe());
    else StartRoutine(Logout());
}

void TolvaneAccountSettings::LogMeout() {
    const LangStrings& s = LangStrings::Get();
    // The answer may come after this panel is destroyed, so the callback holds a reference and
    // tests it instead of capturing `this`.
    plat::Ref<TolvaneAccountSettings> self(this);
    UIStuff::ShowYesNoPanel(s.promptLogoutTitle, s.promptLogoutText, [self] {
        if (TolvaneAccountSettings* panel = self.Get()) panel->StartRoutine(panel->Logout());
    });
}

void TolvaneAccountSettings::PasteIntoResetCode() {
    plat::ui::InputField* field = resetCode.Get();
    if (!field) return;
    std::string text = field->GetText();
    // The clipboard is added to what the field already holds, without its spaces: "AB" and a
    // clipboard of "C D" give "ABCD".
    for (char c : App().GetClipboard())
        if (c != ' ') text += c;
    field->SetText(text);
}

void TolvaneAccountSettings::MakeResetCodeAllCaps() {
    plat::ui::InputField* field = resetCode.Get();
    if (!field) return;
    const std::string upper = UpperAscii(field->GetText());
    // The field is set only when the text really changes, so calling this on a code already in
    // capitals does nothing.
    if (upper != field->GetText()) field->SetText(upper);
}

// Drops the spaces and writes the result back, so the player sees exactly what is sent. The
// limiter is asked before the length is tested, so a code of the wrong length also counts as an
// action.
void TolvaneAccountSettings::ResetCodeCheck() {
    std::string code;
    for (char c : TextOf(resetCode))
        if (c != ' ') code += c;
    if (plat::ui::InputField* field = resetCode.Get()) field->SetText(code);
    UIStuff::ShowLoading("Checking code...");
    if (!limiter.AllowAction()) {
        UIStuff::HideLoading();
        return;
    }
    // The length is taken without the spaces: "ABC DEFG" counts as 7 and passes.
    if (TextLength(code) != 7) {
        UIStuff::ShowNotification(LangStrings::Get().errorCodeMustBeSevenCharacters);
        UIStuff::HideLoading();
        return;
    }
    StartRoutine(ResetCodeCheckStart(std::move(code), TextOf(newEmail)));
}

// ---------------------------------------------------------------------------
// Requests

std::string TolvaneAccountSettings::GameName() const {
    // The name set on the component wins over the one in the settings. If the settings hold no
    // values either, the name is empty.
    if (!gameName.empty()) return gameName;
    const BackendSettings& settings = BackendSettings::Get();
    return settings.values ? settings.values->gameName : std::string();
}

BackendRequest TolvaneAccountSettings::AccountRequest(const Endpoint& endpoint, const char* status,
                                                      Action action) const {
    BackendRequest r;
    r.endpoint = endpoint;
    r.status = status;
    r.keepStatusOnRetry = true;
    // Only these three actions list errors of their own. Remember-me and log-out list none, which
    // is why AutologinApplied has no branch for them; the cooldown belongs to Edit alone.
    if (action == Action::Picture || action == Action::Edit || action == Action::Upgrade) {
        r.ownErrors = {kEmailFailed, kUsernameBanned, kCodeAlreadySent, kEmailExists, kUsernameTaken};
        if (action == Action::Edit) r.ownErrors.push_back(kEditCooldown);
    }
    return r;
}

// Covers the texts AccountRequest lists; any other text passes without a notice. A code that was
// already sent also opens the code panel, so the player can type in the one received earlier.
void TolvaneAccountSettings::HandleOwnError(const std::string& error) {
    const LangStrings& s = LangStrings::Get();
    if (error == kEmailFailed) UIStuff::ShowError(s.errorSendingEmailTitle, s.errorSendingEmailText);
    else if (error == kUsernameBanned) UIStuff::ShowNotification(s.errorUsernameBanned);
    else if (error == kEmailExists) UIStuff::ShowError(s.errorEmailExistsTitle, s.errorEmailExistsText);
    else if (error == kEditCooldown) UIStuff::ShowError(s.errorCooldownTitle, s.errorCooldownText);
    else if (error == kUsernameTaken) UIStuff::ShowNotification(s.errorUsernameTaken);
    else if (error == kCodeAlreadySent) {
        UIStuff::ShowError(s.errorCodeAlreadySentTitle, s.errorCodeAlreadySentText);
        SetActive(resetCodePanel, true);
    }
}

// True only for a readable record without a ban. An unreadable reply or a ban is reported here, so
// callers simply stop on false. The record is stored before the ban is tested, so a banned
// account's data is taken over as well.
bool TolvaneAccountSettings::StoreRecordOfSuccess(const BackendReply& reply) {
    const std::optional<ShortAccountRecord> record = ReadShortAccountRecord(reply.text);
    if (!record) {
        ReportUnexpectedReply(BackendRequest{}, reply.text);
        return false;
    }
    StoreShortAccountRecord(*record, AccountInfo::Get());
    if (record->ban.empty()) return true;
    ShowBanOf(record->ban);
    return false;
}

// Gives the fixed word "startup" in the start-up scene, otherwise the device hash. Empty means the
// hash failed, and the form builders that send this field then return false instead of filling in
// a form without a device.
std::string TolvaneAccountSettings::DeviceIdField() const {
    if (startup) return "startup";
    return BackendIdentity::HashedDeviceId().value_or("");
}

plat::Routine TolvaneAccountSettings::ApplyProfilePicture(int index) {
    BackendRequest request = AccountRequest(endpoints::EditPfp, "Submitting profile picture...", Action::Picture);
    const bool startupMode = startup;
    const std::string device = DeviceIdField();
    // The builder holds copies of the values, so it does not depend on the panel or on this
    // routine's locals. The account id is the exception: it is read when the form is built.
    request.buildForm = [index, startupMode, device](plat::web::Form& form) {
        if (device.empty()) return false;
        form.Add("id", AccountInfo::Get().id);
        form.Add("device_id", device);
        form.Add("profile_picture", startupMode ? std::string() : std::to_string(index));
        return true;
    };
    const BackendReply reply = co_await channel.Run(std::move(request));
    if (reply.kind == ReplyKind::OwnError) HandleOwnError(reply.ownError);
    // An own error has been shown by now; this line ends the routine for it and for every other
    // kind that is not a success, and for a success whose record is refused.
    if (reply.kind != ReplyKind::Success || !StoreRecordOfSuccess(reply)) co_return;
    RefreshCard();
    ShowInfo();
    UIStuff::ShowNotification(LangStrings::Get().notifChangesAppliedSuccessfully);
}

plat::Routine TolvaneAccountSettings::EditStart(EditForm typed) {
    BackendRequest request = AccountRequest(endpoints::Edit, "Submitting account changes...", Action::Edit);
    const std::string device = DeviceIdField();
    const std::string game = GameName();
    const bool startupMode = startup;
    const int32_t picture = AccountInfo::Get().profilePicture;
    // The password is hashed once, for every attempt of this action.
    std::optional<std::string> password;
    if (!typed.password.empty()) password = BackendIdentity::PasswordHash(typed.password);
    // True when there is no password to hash or the hashing worked. A failed hash thus blocks the
    // form; otherwise it would go out with an empty password, which looks the same as leaving the
    // password unchanged.
    const bool hashed = typed.password.empty() || password.has_value();
    // Everything typed is copied into the builder, so a repeated attempt sends the same values
    // even if the player has since edited the fields.
    request.buildForm = [=](plat::web::Form& form) {
        if (device.empty() || !hashed) return false;
        form.Add("id", AccountInfo::Get().id);
        form.Add("device_id", device);
        form.Add("username", typed.username);
        form.Add("profile_picture", startupMode ? std::string() : std::to_string(picture));
        form.Add("password", password.value_or(""));
        form.Add("email", typed.email);
        form.Add("game_name", game);
        return true;
    };
    const BackendReply reply = co_await channel.Run(std::move(request));
    if (reply.kind == ReplyKind::OwnError) HandleOwnError(reply.ownError);
    if (reply.kind != ReplyKind::Success || !StoreRecordOfSuccess(reply)) co_return;
    UIStuff::ShowNotification(LangStrings::Get().notifChangesAppliedSuccessfully);
    RefreshCard();
    // The start-up scene ends here, before ShowInfo, which OnStart skips in that mode too.
    if (startup) {
        // The start-up scene moves on to the login screen.
        if (TolvaneStartup* screens = FindObjectOfType<TolvaneStartup>(true)) screens->Trigger("Email Match");
        co_return;
    }
    ShowInfo();
    // A new address has to be confirmed with a code, so the code panel opens. ResetCodeCheck reads
    // the address from the same input field again.
    if (!typed.email.empty()) SetActive(resetCodePanel, true);
}

plat::Routine TolvaneAccountSettings::UpgradeToPro() {
    BackendRequest request = AccountRequest(endpoints::UpgradeToPro, "Upgrading account to Pro...", Action::Upgrade);
    const std::string device = DeviceIdField();
    const std::string game = GameName();
    request.buildForm = [device, game](plat::web::Form& form) {
        if (device.empty()) return false;
        form.Add("id", AccountInfo::Get().id);
        form.Add("device_id", device);
        form.Add("game_name", game);
        return true;
    };
    const BackendReply reply = co_await channel.Run(std::move(request));
    if (reply.kind == ReplyKind::OwnError) HandleOwnError(reply.ownError);
    if (reply.kind != ReplyKind::Success || !StoreRecordOfSuccess(reply)) co_return;
    // Has to be set before ShowInfo, which starts an upgrade for any account with enough points
    // whose rank is not yet "PRO". In the other order a free channel would get the same request
    // again.
    AccountInfo::Get().rank = "PRO";
    RefreshCard();
    ShowInfo();
    const LangStrings& s = LangStrings::Get();
    UIStuff::ShowError(s.proAccountTitle, s.proAccountText);
}

// The remember-me and log-out requests: the account and this device.
BackendRequest TolvaneAccountSettings::AutologinRequest(const Endpoint& endpoint, Action action) const {
    // Both requests share the status line and the form; only the endpoint and the action differ.
    // The device is worked out once here and copied into the builder.
    BackendRequest request = AccountRequest(endpoint, "Saving Autologin Preference...", action);
    const std::string device = DeviceIdField();
    request.buildForm = [device](plat::web::Form& form) {
        if (device.empty()) return false;
        form.Add("id", AccountInfo::Get().id);
        form.Add("device_id", device);
        return true;
    };
    return request;
}

// A successful reply's record is stored and shown, with the notice unless
// it is held back this once.
bool TolvaneAccountSettings::AutologinApplied(const BackendReply& reply) {
    if (reply.kind != ReplyKind::Success || !StoreRecordOfSuccess(reply)) return false;
    RefreshCard();
    // The toggle was saved before the request went out, so this redraw finds the same value in the
    // file and does not set off AutoLoginChanged again.
    ShowInfo();
    // The flag holds back one notice only and is lowered right after, so later changes are
    // confirmed.
    if (!dontShowNotif) UIStuff::ShowNotification("Autologin preference applied successfully.");
    dontShowNotif = false;
    return true;
}

plat::Routine TolvaneAccountSettings::RememberMe() {
    const BackendReply reply = co_await channel.Run(AutologinRequest(endpoints::RememberMe, Action::RememberMe));
    if (!AutologinApplied(reply)) co_return;
}

plat::Routine TolvaneAccountSettings::Logout() {
    // Offline nobody is logged in: the game only ends.
    if (!AccountInfo::Get().offlineMode) {
        const BackendReply reply = co_await channel.Run(AutologinRequest(endpoints::Logout, Action::Logout));
        // Online the game closes only after the backend has accepted the log-out. After a failure
        // or a ban in the reply it keeps running.
        if (!AutologinApplied(reply)) co_return;
    }
    CommonVars& vars = CommonVars::Get();
    // The network session is shut down and its reference dropped before the game quits, so nothing
    // finds the stopped runner through CommonVars in between.
    if (plat::net::NetworkRunner* runner = vars.netRunner.Get()) runner->Shutdown(plat::net::ShutdownReason::Ok, true);
    vars.netRunner.Reset();
    UIStuff::ShowLoading("Goodbye...");
    App().Quit();
}

plat::Routine TolvaneAccountSettings::ResetCodeCheckStart(std::string code, std::string email) {
    // Built without AccountRequest: the account is named by its username, no device is sent, and
    // the loading line is the one ResetCodeCheck has already shown.
    BackendRequest request;
    request.endpoint = endpoints::CheckResetCode;
    request.ownErrors = {kNoUserReply, kCodeMismatch, kCodeOld, kEmailFailed};
    request.buildForm = [code, email](plat::web::Form& form) {
        form.Add("username", AccountInfo::Get().username);
        form.Add("code", code);
        form.Add("email", email);
        return true;
    };
    const BackendReply reply = co_await channel.Run(std::move(request));
    const LangStrings& s = LangStrings::Get();
    if (reply.kind == ReplyKind::OwnError) {
        // Three of the four listed errors are tested by name; the last branch is left for the
        // failed e-mail.
        if (reply.ownError == kNoUserReply) UIStuff::ShowNotification(s.errorUsernameDoesntExist);
        else if (reply.ownError == kCodeMismatch) UIStuff::ShowNotification(s.errorWrongCode);
        else if (reply.ownError == kCodeOld) UIStuff::ShowError(s.errorCodeOldTitle, s.errorCodeOldText);
        else UIStuff::ShowError(s.errorSendingEmailTitle, s.errorSendingEmailText);
    }
    if (reply.kind != ReplyKind::Success) co_return;
    // The reply is not read as an account record, so the confirmed address is put into AccountInfo
    // by hand, before the card is refreshed. Where no account card exists this is skipped and only
    // the code panel closes.
    if (FindObjectOfType<DisplayAccountInfo>(true)) {
        AccountInfo::Get().email = email;
        RefreshCard();
        SetText(displayEmail, email);
        SetActive(emailAlert, false);
        UIStuff::ShowNotification(s.notifChangesAppliedSuccessfully);
    }
    SetActive(resetCodePanel, false);
}

}  // namespace game
