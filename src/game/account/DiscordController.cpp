/*
 * Signs a player in through the Discord client running on the same machine. The button starts a
 * wait for a current-user update; GetUserInfo takes one, derives a login name and starts
 * AutoLogin. An unknown device leads on to RegisterStart, which creates the account and logs in
 * once more, while a good record ends in Finish, which activates the network objects. The
 * connection check is a side path that returns to the waiting step on success. The routines share
 * one channel plus user and gameName, so RegisterStart depends on GetUserInfo and AutoLogin having
 * filled those first.
 */
#include "game/account/DiscordController.h"

#include "game/account/AccountInputRules.h"
#include "game/account/AccountRecords.h"
#include "game/account/BackendIdentity.h"
#include "game/account/BackendSettings.h"
#include "game/account/LoginFlow.h"
#include "game/account/RunningScope.h"
#include "game/account/SaveAndLoad.h"
#include "game/account/StartupContext.h"
#include "game/account/TolvaneStartup.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/UIStuff.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/SceneGraph.h"
#include "platform/core/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Utf8.h"

namespace game {

namespace {

// The automatic login of the Discord flow answers a missing page with the
// English pair.
constexpr Endpoint kAutoLogin{paths::AutoLogin, true, RetryClass::Long, NotFoundPanel::English};

constexpr const char* kDiscordTrigger = "Discord";
constexpr const char* kRegistering = "Success! Registering with Discord...";
constexpr const char* kRegisterStatus = "Registering new account...";
constexpr const char* kLoggedIn = "Logged in successfully!";
// This text and the next are backend replies, compared exactly through ownErrors. Rewording one
// would stop the reply from matching and its branch from running.
constexpr const char* kNoDevice = "Device ID does not exist!";
constexpr const char* kWrongDevice = "Device ID is wrong!";
constexpr const char* kUnknownTitle = "Unknown Error";

std::string ContactAddress() {
    const BackendSettings& settings = BackendSettings::Get();
    return settings.values ? settings.values->contactAddress : std::string();
}

std::string GameNameSetting() {
    const BackendSettings& settings = BackendSettings::Get();
    return settings.values ? settings.values->gameName : std::string();
}

// A request of the Discord flows: its status on every attempt, the VPN line
// while retrying, and its own give-up notice and unknown-reply panel.
BackendRequest DiscordRequest(const Endpoint& endpoint, std::string status, std::string giveUp,
                              std::string unknownMessage) {
    BackendRequest r = StartupRequest(endpoint, std::move(status));
    r.giveUpNotice = std::move(giveUp);
    r.unexpectedTitle = kUnknownTitle;
    // The address is appended directly, so each message passed in has to end with a space. Without
    // settings the address is empty.
    r.unexpectedMessage = std::move(unknownMessage) + ContactAddress();
    return r;
}

void Activate(const plat::Ref<plat::GameObject>& object) {
    if (plat::GameObject* o = object.Get()) o->SetActive(true);
}

}  // namespace

// Builds the account name from the Discord name and the hashed device id. Characters outside the
// allowed alphabet, and anything beyond ASCII, become '_' one for one, so the length is kept; then
// '_' and the device's suffix are added.
std::string DiscordController::LoginName(std::string_view discordName, std::string_view hashedDeviceId) {
    std::u32string name = plat::ui::DecodeUtf8(discordName);
    // Counts code points, not bytes, and keeps the first 13 plus the last: "abcdefghijklmnop"
    // becomes "abcdefghijklmp", which is 14 long. Names of up to 14 stay whole.
    if (name.size() > 14) name = name.substr(0, 13) + name.back();
    const std::string_view alphabet = UsernameAlphabet();
    std::string out;
    for (char32_t c : name)
        out += c < 0x80 && alphabet.find(static_cast<char>(c)) != std::string_view::npos ? static_cast<char>(c) : '_';
    return out + "_" + NameSuffixOf(hashedDeviceId);
}

// ---------------------------------------------------------------------------
// The Discord client and the button

void DiscordController::OnEnable() {
    // A connection survives disabling, since OnDisable drops only the subscription and the waiting
    // flag, so enabling again must not connect twice.
    if (discord || App().device.isAndroid) return;
    const plat::discord::Result result =
        plat::discord::Connect(States(), clientID, plat::discord::CreateFlags::Default, discord);
    if (result != plat::discord::Result::Ok) {
        GetLog().Info("Discord is not available (" + std::string(plat::discord::ResultName(result)) + ").");
        return;
    }
    discord->GetActivityManager().UpdateActivity({"Still Testing", "Bigger Test"}, nullptr);
}

void DiscordController::OnStart() { ShowButtonAvailability(); }

void DiscordController::OnUpdate() {
    if (!discord) return;
    const bool wasRunning = clientRunning;
    // The Discord client delivers its events from inside this call, so the user update depends on
    // it running every frame. Only NotRunning counts as the client being gone; other results leave
    // clientRunning true.
    clientRunning = discord->RunCallbacks() != plat::discord::Result::NotRunning;
    if (clientRunning != wasRunning) ShowButtonAvailability();
}

void DiscordController::OnDisable() {
    userUpdates.Reset();
    waitingForUser = false;
}

void DiscordController::OnDestroy() {
    // The subscription and the raw userManager pointer both depend on the client object, so they
    // are dropped before it is destroyed.
    userUpdates.Reset();
    userManager = nullptr;
    discord.reset();
}

void DiscordController::ShowButtonAvailability() {
    plat::ui::Text* label = continueWithDiscordButtonText.Get();
    if (!label) return;
    const plat::Transform* parent = label->GetTransform().Parent();
    // The button is looked up on the label's parent. If there is none, only the text changes.
    plat::ui::Button* button = parent ? parent->gameObject->GetComponent<plat::ui::Button>() : nullptr;
    const bool available = ClientAvailable();
    // Before the component has started, an unchanged state does not return early, so an
    // unavailable client still gets its label and a disabled button on the first call.
    if (available == buttonShownAvailable && Started()) return;
    if (!available) {
        label->text = App().device.isAndroid ? kUnavailableOnAndroid : kNotRunning;
        if (button) button->interactable = false;
    } else if (!buttonShownAvailable) {
        label->text = "Continue with Discord";
        if (button) button->interactable = true;
    }
    buttonShownAvailable = available;
}

void DiscordController::Trigger(std::string_view trigger) {
    if (TolvaneStartup* screens = UIAnimator.Get()) screens->Trigger(std::string(trigger));
}

// ---------------------------------------------------------------------------
// Waiting for the Discord user

void DiscordController::ContinueWithDiscord() {
    if (!ClientAvailable() || Busy()) return;
    if (TolvaneStartup* screens = UIAnimator.Get(); screens && screens->Busy()) return;
    // Comes before WaitForUser because that method records the current screen as the one the wait
    // belongs to.
    Trigger(kDiscordTrigger);
    // The check is offered again on every visit; it hides while it runs.
    if (plat::GameObject* panel = checkDiscordPanel.Get()) panel->SetActive(true);
    WaitForUser();
}

void DiscordController::WaitForUser() {
    if (!discord) return;
    userManager = &discord->GetUserManager();
    plat::Ref<DiscordController> self(this);
    // The callback holds a Ref instead of this, so an update that arrives after the component is
    // gone finds nothing and does no work.
    userUpdates = userManager->OnCurrentUserUpdate([self] {
        if (DiscordController* controller = self.Get()) controller->GetUserInfo();
    });
    waitingForUser = true;
    // Ties the wait to the current screen: if the player has moved to another one,
    // StillWaitingHere drops the update. Without a screen controller the flag alone decides.
    const TolvaneStartup* screens = UIAnimator.Get();
    waitingScreen = screens ? screens->CurrentScreen() : std::string();
}

bool DiscordController::StillWaitingHere() const {
    if (!waitingForUser) return false;
    const TolvaneStartup* screens = UIAnimator.Get();
    return !screens || screens->CurrentScreen() == waitingScreen;
}

void DiscordController::GetUserInfo() {
    if (Busy() || !StillWaitingHere() || !userManager) return;
    plat::discord::User current;
    // An unreadable user or an id of zero or less keeps the wait open, so a later update can still
    // complete it.
    if (userManager->GetCurrentUser(current) != plat::discord::Result::Ok || current.id <= 0) return;
    // Ends the wait before anything is started, so one wait leads to at most one login. If the
    // device hash then fails, the player has to begin a new wait.
    waitingForUser = false;
    userUpdates.Reset();
    auto device = BackendIdentity::HashedDeviceId();
    if (!device) {
        BackendSettings::ShowConfigurationError();
        return;
    }
    UIStuff::ShowNotification(kRegistering);
    user = current;
    // Only the name is replaced. The id stays as Discord gave it, because RegisterStart derives
    // the password from it.
    user.username = LoginName(current.username, *device);
    Trigger(triggers::Go);
    StartRoutine(AutoLogin(false));
}

// ---------------------------------------------------------------------------
// The automatic login, the account creation and the hand-over

plat::Routine DiscordController::AutoLogin(bool afterRegistration) {
    RunningScope scope(running);
    gameName = GameNameSetting();
    BackendRequest request = DiscordRequest(kAutoLogin, LoginFlow::kAutoLoginStatus,
                                            "<color=red>ERROR</color>: Failed to auto log in after 10 tries!",
                                            "Failed to log in due to an unknown error! Try again with any VPN. If "
                                            "it didn't work, please contact the developer at ");
    request.ownErrors = {kNoDevice};
    // Copied before the request is moved into Run. The copy keeps the panel texts for replies that
    // Run does not report itself: an unreadable record, or a device still unknown after
    // registration.
    const BackendRequest unknownPanel = request;
    request.buildForm = [name = gameName](plat::web::Form& form) {
        // Runs again for each attempt. Returning false when no hash can be made ends the run as
        // NotSent.
        auto device = BackendIdentity::HashedDeviceId();
        if (!device) return false;
        form.Add("game_name", name);
        form.Add("device_id", *device);
        return true;
    };
    BackendReply reply = co_await channel.Run(std::move(request));
    switch (reply.kind) {
        case ReplyKind::Success: break;
        case ReplyKind::OwnError:
            Trigger(triggers::Go);
            // A device still unknown right after its account was made is the
            // backend's fault: say so rather than make another account.
            if (afterRegistration) ReportUnexpectedReply(unknownPanel, reply.text);
            else co_await RegisterStart();
            co_return;
        // Nothing was sent in this case, so the panel is closed here before the shared screen
        // change.
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::NotFound:
        case ReplyKind::GaveUp:
        case ReplyKind::Unexpected: Trigger(triggers::Go); co_return;
        default: co_return;  // aborted
    }
    // Fields 1 to 14 must read; 15 and 16 are taken when sent. An empty
    // avatar slot stays empty.
    auto record = ReadAccountRecord(reply.text, "", true);
    // A reply can count as a success and still not read as a record; nothing is stored then and
    // the unknown-reply panel is shown.
    if (!record) {
        Trigger(triggers::Go);
        ReportUnexpectedReply(unknownPanel, reply.text);
        co_return;
    }
    StoreAccountRecord(*record, AccountInfo::Get(), CommonVars::Get());
    // The record has already been stored by now, also for a banned account; the ban only stops the
    // flow before Finish.
    if (!record->ban.empty()) {
        Trigger(triggers::Go);
        ShowBan(record->ban);
        co_return;
    }
    co_await Finish();
}

void DiscordController::ShowBan(const std::string& reason) {
    // Only this exact reason in the Menu scene opens the appeal; the same reason in another scene
    // gets the plain panel.
    if (ActiveScene().name == "Menu" && reason == "Bad Username") {
        UIStuff::ShowBan(reason);  // the ban appeal
        return;
    }
    // The reason is escaped because the panel text carries markup: a tag inside the reason would
    // otherwise be able to change how the message is drawn.
    UIStuff::ShowError("You are Banned!", "Your account is banned for the following reason:\n<color=white>" +
                                              plat::ui::EscapeMarkup(reason) + "</color>");
}

plat::Routine DiscordController::Finish() {
    UIStuff::ShowLoading(kLoggedIn);
    co_await plat::WaitSeconds{1.5f};
    // The authentication values are stored, and the frame is allowed to end, before the network
    // objects become active. Keep this order, so that the values are in place when those objects
    // start.
    LoginFlow::StoreAuthValues(gameName);
    co_await plat::EndOfFrame{};
    Activate(netRunner);
    Activate(netManager);
}

plat::Routine DiscordController::RegisterStart() {
    RunningScope scope(running);
    BackendRequest request =
        DiscordRequest(endpoints::RegisterDiscord, kRegisterStatus,
                       "<color=red>ERROR</color>: Failed to register after 10 tries!",
                       "Failed to register due to an unknown error! Please contact the developer at ");
    // Asks for the whole reply to match, instead of the default rule that accepts a reply
    // containing the success text.
    request.success = SuccessRule::Equals;
    // Shared between the form builder, which is moved into the channel, and this routine, which
    // needs the device id after the reply. The builder overwrites it on each attempt, so it holds
    // the value sent last.
    auto sentDevice = std::make_shared<std::string>();
    request.buildForm = [discordUser = user, name = gameName, sentDevice](plat::web::Form& form) {
        const std::string& login = discordUser.username;
        const bool development = BackendIdentity::UsesDevelopmentIdentity();
        // A development identity is made from the login name, a normal one from the device. The
        // registration id follows the same split, while the password comes from the Discord id in
        // both cases.
        auto device = development ? BackendIdentity::DevelopmentIdentity(login) : BackendIdentity::HashedDeviceId();
        auto id = development ? BackendIdentity::DiscordDevelopmentRegistrationId(
                                    static_cast<uint64_t>(discordUser.id), login)
                              : BackendIdentity::RegistrationId(login);
        auto password = BackendIdentity::DiscordPassword(static_cast<uint64_t>(discordUser.id));
        if (!device || !id || !password) return false;
        *sentDevice = *device;
        form.Add("game_name", name);
        form.Add("id", *id);
        form.Add("username", login);
        form.Add("device_id", *device);
        form.Add("password", *password);
        form.Add("device_model", BackendIdentity::DeviceModel());
        return true;
    };
    GetLog().Error("Discord login name: " + user.username);
    BackendReply reply = co_await channel.Run(std::move(request));
    switch (reply.kind) {
        case ReplyKind::Success: break;
        // The channel has already reported the give-up. This case goes back, unlike the other
        // failures, which take the Go trigger.
        case ReplyKind::GaveUp: Trigger(triggers::Back); co_return;
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::NotFound:
        case ReplyKind::Unexpected: Trigger(triggers::Go); co_return;
        default: co_return;
    }
    UIStuff::ShowLoading(LoginFlow::kAutoLoginStatus);
    UIStuff::ShowNotification("Account created successfully :D");
    co_await plat::WaitSeconds{3.0f};
    UIStuff::HideLoading();
    GetLog().Info("Successfully linked Discord...");
    // The account was registered under an identity made from the login name, but AutoLogin sends
    // the hashed device id, so the flow stops here and leaves the login to the player.
    if (BackendIdentity::UsesDevelopmentIdentity()) {
        UIStuff::ShowNotification("Auto-login is disabled, log in manually...");
        Trigger(triggers::Go);
        co_return;
    }
    // Saves the device id that was actually sent, before the login is tried, so the saved choice
    // does not depend on that login succeeding.
    if (SaveAndLoad* file = GetComponent<SaveAndLoad>()) file->SaveAutoLoginInfo(true, *sentDevice);
    // Passing true breaks the cycle: if the device is still unknown, AutoLogin reports it instead
    // of calling RegisterStart again.
    co_await AutoLogin(true);
}

// ---------------------------------------------------------------------------
// The connection check

void DiscordController::CheckDiscordConnection() {
    if (!ClientAvailable() || Busy()) return;
    StartRoutine(CheckDiscordCodeStart());
    if (plat::GameObject* panel = checkDiscordPanel.Get()) panel->SetActive(false);
}

plat::Routine DiscordController::CheckDiscordCodeStart() {
    RunningScope scope(running);
    // Opened by hand because the request below has an empty status, which by the request's
    // convention leaves the loading panel alone.
    UIStuff::ShowLoading("");
    BackendRequest request = DiscordRequest(
        endpoints::CheckDiscordCode, "", "<color=red>ERROR</color>: Failed to check username after 10 tries!",
        "Failed to check username due to an unknown error! Try again with any VPN. If it didn't work, please "
        "contact the developer at ");
    request.ownErrors = {kWrongDevice};
    request.buildForm = [code = hexString](plat::web::Form& form) {
        // A non-empty hexString is sent in place of the device's own hash. It is captured by
        // value, so retries send the same code even if the field changes meanwhile.
        auto device = code.empty() ? BackendIdentity::HashedDeviceId() : std::optional<std::string>(code);
        if (!device) return false;
        form.Add("device_id", *device);
        return true;
    };
    BackendReply reply = co_await channel.Run(std::move(request));
    switch (reply.kind) {
        case ReplyKind::Success:
            UIStuff::ShowNotification(kRegistering);
            UIStuff::HideLoading();
            // Waits afresh and records the screen shown now, so the next user update is what leads
            // into AutoLogin.
            WaitForUser();
            break;
        case ReplyKind::OwnError:
            Trigger(triggers::Back);
            UIStuff::ShowError("Account Not Connected!",
                               "Your Discord account is not connected to Tolvane properly! Please try again.");
            break;
        case ReplyKind::NotFound: Trigger(triggers::Back); break;
        case ReplyKind::NotSent: UIStuff::HideLoading(); break;
        default: break;  // an unknown reply or a give-up moves no screen
    }
}

}  // namespace game
