#include "game/account/TolvaneStartup.h"

#include <limits>

#include "game/account/AccountInputRules.h"
#include "game/account/AccountRecords.h"
#include "game/account/BackendIdentity.h"
#include "game/account/BackendSettings.h"
#include "game/account/ReplyText.h"
#include "game/account/SaveAndLoad.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/core/Format.h"
#include "platform/core/World.h"
#include "platform/ui/RichText.h"

namespace game {

namespace {

// Loading statuses and fixed texts.
constexpr const char* kDeviceInfoStatus = "Checking your device info...";
constexpr const char* kMinimumVersionStatus = "Getting minimum required version...";
constexpr const char* kDebugVersionStatus = "Getting debug version info...";
constexpr const char* kConnected = "Connected to Krevik servers successfully!";
constexpr const char* kVersionAccepted = "Game version is equal or higher than the minimum required version.";
constexpr const char* kAutoLoginCancelled = "Auto-login cancelled.";
constexpr const char* kDebugVersionValid = "Debug version is valid.";
constexpr const char* kDebugInvalidTitle = "<color=yellow>Update The Game!</color>";
constexpr const char* kDebugInvalidMessage = "This debug version is no longer valid. Play the latest public version!";
constexpr const char* kDeviceBanReason = "Blocked access to all Tolvane games";
constexpr const char* kLoginStatus = "Checking username and password...";
constexpr const char* kLoggedIn = "Logged in successfully!";
constexpr const char* kNotATestUserTitle = "Not a Test User!";
constexpr const char* kNotATestUserMessage =
    "This account is not a part of Tolvane testing team! Please check the username and try again.";
constexpr const char* kAutoLoginStatus = "Auto logging in...";
constexpr const char* kCheckUsernameStatus = "Checking the username...";
constexpr const char* kCheckPasswordStatus = "Checking the password...";
constexpr const char* kRegisterStatus = "Registering new account...";
constexpr const char* kAutoLoginDisabled = "Auto-login is disabled, log in manually...";
constexpr const char* kEmailStatus = "Checking email...";
constexpr const char* kCodeStatus = "Checking code...";

// Backend replies.
constexpr const char* kPassLocked = "Account is pass locked!";
constexpr const char* kWrongPassword = "Password is incorrect!";
constexpr const char* kNoDevice = "Device ID does not exist!";
constexpr const char* kNameTaken = "Username already exists!";
constexpr const char* kNameBanned = "Username was banned!";
constexpr const char* kEmailMismatch = "Email does not match!";
constexpr const char* kCodeAlreadySent = "A Code is already sent!";
constexpr const char* kEmailFailed = "Failed to send email!";
constexpr const char* kCodeMismatch = "Code does not match!";
constexpr const char* kCodeOld = "Code is more than 5 minutes old!";

constexpr const char* kGo = "Go";
constexpr const char* kBack = "Back";
constexpr const char* kForgor = "Forgor";
constexpr const char* kEmailMatch = "Email Match";

std::string TextOf(const plat::Ref<plat::ui::InputField>& field) {
    const plat::ui::InputField* f = field.Get();
    return f ? f->GetText() : std::string();
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// value * 10 + digit, held at the int64 limits instead of overflowing.
int64_t SaturatingStep(int64_t value, int64_t digit) {
    int64_t out = 0;
    if (__builtin_mul_overflow(value, int64_t{10}, &out) || __builtin_add_overflow(out, digit, &out))
        return (value < 0 || (value == 0 && digit < 0)) ? std::numeric_limits<int64_t>::min()
                                                        : std::numeric_limits<int64_t>::max();
    return out;
}

// The part of a version text from `index` up to the next "." or the end;
// every character counts by its code minus that of "0".
int64_t ReadVersionPart(std::string_view text, size_t& index) {
    int64_t value = 0;
    for (; index < text.size() && text[index] != '.'; ++index)
        value = SaturatingStep(value, static_cast<int64_t>(static_cast<unsigned char>(text[index])) - 48);
    return value;
}

bool ChecksRelaxed() {
    const auto& device = plat::World::CurrentRef().App().device;
    return device.isEditor || device.isDebugBuild;
}

// Counts the actions and checks that run, for the one-request rule.
struct RunningScope {
    explicit RunningScope(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
    ~RunningScope() { --*count; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
    std::shared_ptr<int> count;
};

BackendRequest StartDownload(Endpoint endpoint, std::string link, std::string status) {
    BackendRequest r;
    // The start checks retry by starting over from the ban list, so the
    // channel sends each download once.
    endpoint.retry = RetryClass::None;
    r.endpoint = endpoint;
    r.link = std::move(link);
    r.status = std::move(status);
    r.success = SuccessRule::Any;
    return r;
}

BackendRequest AccountRequest(const Endpoint& endpoint, std::string status) {
    BackendRequest r;
    r.endpoint = endpoint;
    r.status = std::move(status);
    r.vpnHint = true;
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Version comparison

int TolvaneStartup::versionCompare(std::string_view first, std::string_view second) {
    first = Trim(first);
    second = Trim(second);
    size_t i = 0, j = 0;
    while (true) {
        int64_t a = 0;
        if (i < first.size()) a = ReadVersionPart(first, i);
        else if (j >= second.size()) return 0;
        const int64_t b = j < second.size() ? ReadVersionPart(second, j) : 0;
        if (b < a) return 1;
        if (b > a) return -1;
        ++i;
        ++j;
    }
}

// ---------------------------------------------------------------------------
// Lifecycle, screens and small helpers

bool TolvaneStartup::Busy() const { return *running > 0; }

void TolvaneStartup::OnEnable() {
    const std::string_view alphabet = UsernameAlphabet();
    allowedEnglishCharacters.assign(alphabet.begin(), alphabet.end());
    saveAndLoad = GetComponent<SaveAndLoad>();
    music = GetComponent<plat::AudioSource>();
}

void TolvaneStartup::OnStart() {
    myAnimator = GetComponent<plat::Animator>();
    if (!firstScreen.empty()) ShowScreen(firstScreen);
    if (bypass) {
        Activate(netRunner);
        Activate(netManager);
        return;
    }
    const BackendSettings& settings = BackendSettings::Get();
    if (!settings.Ready()) {
        // A settings file that failed to load is the player's to see; a
        // peer that never loaded one (a tool, or a test of something else) just
        // shows the screens.
        if (!settings.loadError.empty()) BackendSettings::ShowConfigurationError();
        else GetWorld().GetLog().Info("Start-up checks skipped: no deployment settings were loaded.");
        return;
    }
    gameName = settings.values->gameName;
    gameVersionLink = settings.values->gameVersionLink;
    debugVersionPassLink = settings.values->debugVersionPassLink;
    StartRoutine(StartupChecks());
}

void TolvaneStartup::OnUpdate() {
    const plat::GameObject* loading = UIStuff::Get().loadingPanel.Get();
    const bool loadingShown = loading && loading->ActiveSelf();
    const bool busy = Busy();
    for (const auto& ref : buttonsToActivate) {
        plat::ui::Button* button = ref.Get();
        if (!button) continue;
        if (busy) button->interactable = false;
        else if (!loadingShown) button->interactable = true;
    }
}

void TolvaneStartup::Trigger(std::string trigger) {
    for (const bool exact : {true, false}) {
        for (const auto& step : screenFlow) {
            if (step.trigger != trigger) continue;
            if (exact ? step.from == currentScreen : step.from == "Any") {
                ShowScreen(step.to);
                return;
            }
        }
    }
}

void TolvaneStartup::ShowScreen(const std::string& name) {
    const StartupScreen* target = nullptr;
    for (const auto& screen : screens)
        if (screen.name == name) target = &screen;
    if (!target) {
        GetWorld().GetLog().Warn("Start-up screen '" + name + "' is not in the scene.");
        return;
    }
    auto inTarget = [&](const plat::GameObject* o) {
        for (const auto& ref : target->objects)
            if (ref.Get() == o) return true;
        return false;
    };
    for (const auto& screen : screens)
        for (const auto& ref : screen.objects)
            if (plat::GameObject* o = ref.Get(); o && !inTarget(o)) o->SetActive(false);
    for (const auto& ref : target->objects)
        if (plat::GameObject* o = ref.Get()) o->SetActive(true);
    currentScreen = name;
    if (plat::Animator* animator = myAnimator.Get()) animator->Play(name);
}

void TolvaneStartup::Activate(const plat::Ref<plat::GameObject>& object) {
    if (plat::GameObject* o = object.Get()) o->SetActive(true);
}

TolvaneStartup::Typed TolvaneStartup::TakeTyped() const {
    return Typed{TextOf(loginUsername), TextOf(loginPassword), TextOf(registerUsername), TextOf(registerPassword)};
}

bool TolvaneStartup::LimitedActionAllowed(std::string_view trigger) {
    if (limiter.AllowAction()) return true;
    if (plat::ui::Button* restart = restartButton.Get()) restart->interactable = false;
    Trigger(std::string(trigger));
    return false;
}

void TolvaneStartup::Refuse(std::string_view notification, std::string_view trigger) {
    UIStuff::HideLoading();
    UIStuff::ShowNotification(notification);
    Trigger(std::string(trigger));
}

bool TolvaneStartup::NewUsernameAllowed(std::string_view name, std::string_view trigger) {
    const LangStrings& s = LangStrings::Get();
    if (TextLength(name) < 3) Refuse(s.errorUsernameTooShort, trigger);
    else if (!UsesOnlyUsernameAlphabet(name)) Refuse(s.errorIllegalUsername, trigger);
    else if (TextLength(name) > kMaximumNewUsernameLength) Refuse(kUsernameTooLong, trigger);
    else return true;
    return false;
}

void TolvaneStartup::StoreAutoLogin(bool autoLogin) {
    if (SaveAndLoad* file = saveAndLoad.Get())
        file->SaveAutoLoginInfo(autoLogin, BackendIdentity::HashedDeviceId().value_or(""));
}

void TolvaneStartup::ShowBan(const std::string& reason) {
    UIStuff::ShowBan(reason);
}

void TolvaneStartup::BuildAuthValues() {
    const AccountInfo& account = AccountInfo::Get();
    plat::net::AuthValues auth;
    auth.type = plat::net::AuthValues::Type::Custom;
    auth.Add("username", account.username);
    auth.Add("password", account.id);
    auth.Add("game_name", gameName);
    const BackendSettings& settings = BackendSettings::Get();
    auth.Add("token", settings.values ? settings.values->token : std::string());
    AccountInfo::Get().authValues = std::move(auth);
}

std::string TolvaneStartup::DefaultAvatarLink() const {
    const BackendSettings& settings = BackendSettings::Get();
    return settings.values ? settings.values->defaultAvatarLink : std::string();
}

// ---------------------------------------------------------------------------
// The start checks

plat::Routine TolvaneStartup::StartupChecks() {
    RunningScope scope(running);
    while (true) {
        myAnimator = GetComponent<plat::Animator>();
        UIStuff::ShowLoading(kDeviceInfoStatus);
        limiter.StartCooldown(*this, [this] {
            plat::ui::Button* restart = restartButton.Get();
            if (restart && !restart->interactable) restart->interactable = true;
        });

        // (Requests are named before the co_await: GCC 12 mishandles
        // temporaries that live across a suspension.)
        BackendRequest banRequest = StartDownload(endpoints::BannedDevices, "", kDeviceInfoStatus);
        BackendReply banList = co_await channel.Run(std::move(banRequest));
        if (banList.kind == ReplyKind::GaveUp) {
            if (co_await RetryStartChecks(banList.request)) continue;
            co_return;
        }
        if (banList.kind != ReplyKind::Success) {
            UIStuff::HideLoading();
            co_return;
        }

        auto hash = BackendIdentity::DeviceIdFor(TextOf(registerUsername));
        if (!hash) {
            UIStuff::ShowError(LangStrings::Get().errorUnknownTitle, LangStrings::Get().errorUnknownMessage);
            GetWorld().GetLog().Error("Error: the device identifier could not be hashed.");
            co_return;
        }
        if (banList.text.find(*hash) != std::string::npos) {
            AccountInfo::Get().banned = kDeviceBanReason;
            const LangStrings& s = LangStrings::Get();
            const size_t tail = hash->size() > 10 ? hash->size() - 10 : 0;
            UIStuff::ShowError(s.errorPermaBanTitle, s.errorPermaBanText + hash->substr(tail));
            co_return;
        }

        const char* status = debugVersion ? kDebugVersionStatus : kMinimumVersionStatus;
        if (plat::GameObject* errorPanel = UIStuff::Get().errorPanel.Get()) errorPanel->SetActive(false);
        BackendRequest versionRequest =
            debugVersion ? StartDownload(endpoints::DebugVersionFile, debugVersionPassLink, status)
                         : StartDownload(endpoints::GameVersionFile, gameVersionLink, status);
        BackendReply version = co_await channel.Run(std::move(versionRequest));
        if (version.kind == ReplyKind::GaveUp) {
            if (co_await RetryStartChecks(version.request)) continue;
            co_return;
        }
        if (version.kind != ReplyKind::Success) {
            UIStuff::HideLoading();
            co_return;
        }
        GetWorld().GetLog().Info(kConnected);

        const std::string& text = version.text;
        if (text.find("LOCK") != std::string::npos && !ChecksRelaxed()) {
            ReplyFields lock(text);
            if (lock.Count() < 3) ReportUnexpectedReply(BackendRequest{}, text);
            else UIStuff::ShowError(lock[1], lock[2]);
            co_return;
        }

        if (debugVersion) {
            ReplyFields fields(Trim(text));
            if (fields[0] != debugVersionPassword) {
                UIStuff::ShowError(kDebugInvalidTitle, kDebugInvalidMessage);
                co_return;
            }
            for (size_t i = 0; i < debugUsers.size() && fields.Has(i + 1); ++i)
                debugUsers[i] = std::string(fields[i + 1]);
            for (const auto& ref : buttonsToDeactivate)
                if (plat::ui::Button* b = ref.Get()) b->interactable = false;
            UIStuff::ShowNotification(kDebugVersionValid);
            Trigger(kGo);
            Trigger(kBack);
            if (plat::AudioSource* m = music.Get()) m->Play();
            co_return;
        }

        const bool acceptable =
            ChecksRelaxed() || versionCompare(text, GetWorld().App().device.version) <= 0;
        if (!acceptable) {
            const LangStrings& s = LangStrings::Get();
            UIStuff::ShowError(s.errorUpdateTheGameTitle, s.errorUpdateTheGameText);
            co_return;
        }
        GetWorld().GetLog().Info(kVersionAccepted);
        if (BackendIdentity::UsesDevelopmentIdentity()) {
            Trigger(kGo);
            UIStuff::ShowNotification(kAutoLoginCancelled);
            co_return;
        }
        std::vector<std::string> saved;
        if (SaveAndLoad* file = saveAndLoad.Get()) saved = file->LoadLoginInfo();
        if (saved.size() >= 3 && saved[1] == "True" && saved[2] == *hash) {
            co_await AutoLogin();
            co_return;
        }
        Trigger(kGo);
        if (plat::AudioSource* m = music.Get()) m->Play();
        if (plat::GameObject* prompt = languagePrompt.Get(); prompt && !GetWorld().GetPrefs().HasKey("Language"))
            prompt->SetActive(true);
        UIStuff::ShowNotification(LangStrings::Get().notifNoAutologin);
        co_return;
    }
}

plat::Task<bool> TolvaneStartup::RetryStartChecks(std::shared_ptr<plat::web::HttpRequest> failed) {
    if (RetriesAfter(RetryClass::Long, channel.Retries())) {
        channel.SetRetries(channel.Retries() + 1);
        UIStuff::ShowLoading(std::string(kRetryStatus) + kVpnHint);
        co_await plat::WaitSeconds{1.0f};
        co_return true;
    }
    UIStuff::ShowNotification(LangStrings::Get().errorFailedNetworkOperationAfterTenTries);
    UIStuff::HideLoading();
    if (failed) UIStuff::ReportUWRError(*failed);
    co_return false;
}

// ---------------------------------------------------------------------------
// Login and the automatic login

void TolvaneStartup::Login() {
    if (Busy()) return;
    if (!LimitedActionAllowed(kBack)) return;
    UIStuff::ShowLoading(kLoginStatus);
    const LangStrings& s = LangStrings::Get();
    const std::string name = TextOf(loginUsername);
    if (TextLength(name) < 2) return Refuse(s.errorUsernameTooShort, kBack);
    if (TextLength(TextOf(loginPassword)) < 8) return Refuse(s.errorPasswordTooShort, kBack);
    if (!UsesOnlyUsernameAlphabet(name)) return Refuse(s.errorIllegalUsername, kBack);
    loginAfterPrompt = true;
    AutoLoginPrompt(1);
}

void TolvaneStartup::AutoLoginPrompt(int yes) {
    if (Busy()) return;
    if (SaveAndLoad* file = saveAndLoad.Get())
        file->SaveAutoLoginInfo(yes == 1 || yes == 2, BackendIdentity::HashedDeviceId().value_or(""));
    if (loginAfterPrompt) StartRoutine(LoginStart(TakeTyped()));
    else StartRoutine(RegisterStart(false, TakeTyped()));
}

plat::Routine TolvaneStartup::LoginStart(Typed typed) {
    RunningScope scope(running);
    BackendRequest request = AccountRequest(endpoints::Login, kLoginStatus);
    request.ownErrors = {kNoUserReply, kPassLocked};
    request.ownErrorsContaining = {kWrongPassword};
    request.buildForm = [typed, name = gameName](plat::web::Form& form) {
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
    BackendReply reply = co_await channel.Run(std::move(request));
    const LangStrings& s = LangStrings::Get();
    switch (reply.kind) {
        case ReplyKind::Success: break;
        case ReplyKind::NotFound:
            StoreAutoLogin(false);
            Trigger(kBack);
            co_return;
        case ReplyKind::OwnError:
            if (reply.ownError == kNoUserReply) {
                Trigger(kBack);
                StoreAutoLogin(false);
                UIStuff::ShowNotification(s.errorUsernameDoesntExist);
            } else if (reply.ownError == kPassLocked) {
                StoreAutoLogin(false);
                Trigger(kBack);
                UIStuff::ShowError(s.errorAccountLockedTitle, s.errorAccountLockedText);
            } else {
                // "Password is incorrect!:" and the count of failed attempts.
                const std::string marker = std::string(kWrongPassword) + ":";
                const size_t at = reply.text.find(marker);
                auto failures =
                    at == std::string::npos ? std::nullopt
                                            : plat::ParseInt32(std::string_view(reply.text).substr(at + marker.size()));
                if (!failures) {
                    Trigger(kBack);
                    ReportUnexpectedReply(BackendRequest{}, reply.text);
                    co_return;
                }
                StoreAutoLogin(false);
                Trigger(kBack);
                UIStuff::ShowNotification(s.errorPasswordIsWrong + " " + plat::FormatInt(int64_t{8} - *failures) +
                                          " " + (*failures == 7 ? s.errorTryLeft : s.errorTriesLeft));
            }
            co_return;
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::GaveUp:
        case ReplyKind::Unexpected: Trigger(kBack); co_return;
        default: co_return;  // aborted, or another action's request
    }

    auto record = ReadAccountRecord(reply.text, DefaultAvatarLink());
    if (!record) {
        Trigger(kBack);
        ReportUnexpectedReply(BackendRequest{}, reply.text);
        co_return;
    }
    Trigger(kGo);
    StoreAccountRecord(*record, AccountInfo::Get(), CommonVars::Get());
    if (!record->ban.empty()) {
        Trigger(kBack);
        ShowBan(record->ban);
        StoreAutoLogin(false);
        co_return;
    }
    if (debugVersion) {
        bool tester = false;
        for (const auto& user : debugUsers) tester = tester || (!user.empty() && user == typed.loginName);
        if (!tester) {
            UIStuff::ShowError(kNotATestUserTitle, kNotATestUserMessage);
            Trigger(kBack);
            co_return;
        }
    }
    co_await Finish(true);
}

plat::Routine TolvaneStartup::AutoLogin() {
    RunningScope scope(running);
    BackendRequest request = AccountRequest(endpoints::AutoLogin, kAutoLoginStatus);
    request.ownErrors = {kNoDevice};
    request.buildForm = [name = gameName](plat::web::Form& form) {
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
            Trigger(kGo);
            if (plat::AudioSource* m = music.Get()) m->Play();
            UIStuff::ShowNotification(LangStrings::Get().notifNoAutologin);
            co_return;
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::NotFound:
        case ReplyKind::GaveUp:
        case ReplyKind::Unexpected: Trigger(kBack); co_return;
        default: co_return;
    }
    auto record = ReadAccountRecord(reply.text, DefaultAvatarLink());
    if (!record) {
        Trigger(kBack);
        ReportUnexpectedReply(BackendRequest{}, reply.text);
        co_return;
    }
    StoreAccountRecord(*record, AccountInfo::Get(), CommonVars::Get());
    if (!record->ban.empty()) {
        Trigger(kBack);
        ShowBan(record->ban);
        co_return;
    }
    co_await Finish(false);
}

plat::Routine TolvaneStartup::Finish(bool logIt) {
    UIStuff::ShowLoading(kLoggedIn);
    if (logIt) GetWorld().GetLog().Info(kLoggedIn);
    co_await plat::WaitSeconds{0.1f};
    BuildAuthValues();
    co_await plat::EndOfFrame{};
    Activate(netRunner);
    Activate(netManager);
}

// ---------------------------------------------------------------------------
// Registration

void TolvaneStartup::CheckUsername() {
    if (Busy()) return;
    if (!LimitedActionAllowed(kBack)) return;
    UIStuff::ShowLoading(kCheckUsernameStatus);
    std::string name = TextOf(registerUsername);
    if (!NewUsernameAllowed(name, kBack)) return;
    StartRoutine(CheckUsernameStart(std::move(name)));
}

plat::Routine TolvaneStartup::CheckUsernameStart(std::string name) {
    RunningScope scope(running);
    BackendRequest request = AccountRequest(endpoints::CheckUsername, kCheckUsernameStatus);
    request.ownErrors = {kNameTaken, kNameBanned};
    request.success = SuccessRule::Equals;
    request.buildForm = [name](plat::web::Form& form) {
        form.Add("username", name);
        return true;
    };
    BackendReply reply = co_await channel.Run(std::move(request));
    const LangStrings& s = LangStrings::Get();
    switch (reply.kind) {
        case ReplyKind::Success: Trigger(kGo); break;
        case ReplyKind::OwnError:
            Trigger(kBack);
            UIStuff::ShowNotification(reply.ownError == kNameTaken ? s.errorUsernameTaken : s.errorUsernameBanned);
            break;
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::NotFound:
        case ReplyKind::GaveUp: Trigger(kBack); break;
        default: break;  // an unexpected reply moves no screen
    }
}

void TolvaneStartup::Register() {
    if (Busy()) return;
    if (!LimitedActionAllowed(kBack)) return;
    UIStuff::ShowLoading(kCheckPasswordStatus);
    if (!NewUsernameAllowed(TextOf(registerUsername), kBack)) return;
    if (TextLength(TextOf(registerPassword)) < 8) return Refuse(LangStrings::Get().errorPasswordTooShort, kBack);
    loginAfterPrompt = false;
    Trigger(kGo);
    AutoLoginPrompt(1);
}

void TolvaneStartup::GuestRegister() {
    if (Busy()) return;
    Trigger(kGo);
    Trigger(kGo);
    Trigger(kGo);
    StoreAutoLogin(true);
    StartRoutine(RegisterStart(true, TakeTyped()));
}

plat::Routine TolvaneStartup::RegisterStart(bool guest, Typed typed) {
    RunningScope scope(running);
    BackendRequest request = AccountRequest(endpoints::Register, kRegisterStatus);
    request.success = SuccessRule::Equals;
    // Built anew for every attempt: a guest's name follows the clock.
    request.buildForm = [guest, typed, name = gameName](plat::web::Form& form) {
        const bool development = BackendIdentity::UsesDevelopmentIdentity();
        auto device = development ? BackendIdentity::DevelopmentIdentity(typed.registerName)
                                  : BackendIdentity::HashedDeviceId();
        if (!device) return false;
        const std::string username =
            guest ? "Lazy-" + NameSuffixOf(*device) + LocalDateDigits(plat::World::CurrentRef().GetTime())
                  : typed.registerName;
        auto id = development ? BackendIdentity::DevelopmentRegistrationId(typed.registerPassword, typed.registerName)
                              : BackendIdentity::RegistrationId(username);
        if (!id) return false;
        std::optional<std::string> password;
        if (guest) password = BackendIdentity::GuestPassword(*device, *id);
        else password = BackendIdentity::PasswordHash(typed.registerPassword);
        if (!password) return false;
        form.Add("game_name", name);
        form.Add("id", *id);
        form.Add("username", username);
        form.Add("device_id", *device);
        form.Add("password", *password);
        form.Add("device_model", BackendIdentity::DeviceModel());
        form.Add("platform", BackendIdentity::PlatformName());
        return true;
    };
    BackendReply reply = co_await channel.Run(std::move(request));
    switch (reply.kind) {
        case ReplyKind::Success: break;
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::NotFound:
        case ReplyKind::GaveUp:
        case ReplyKind::Unexpected: Trigger(kBack); co_return;
        default: co_return;
    }
    Trigger(kGo);
    UIStuff::ShowLoading(kAutoLoginStatus);
    UIStuff::ShowNotification(LangStrings::Get().notifAccountCreatedSuccessfully);
    co_await plat::WaitSeconds{3.0f};
    UIStuff::HideLoading();
    if (BackendIdentity::UsesDevelopmentIdentity()) {
        UIStuff::ShowNotification(kAutoLoginDisabled);
        Trigger(kForgor);
        co_return;
    }
    co_await AutoLogin();
}

// ---------------------------------------------------------------------------
// Password reset

void TolvaneStartup::EmailCheckForResettingPassword() {
    if (Busy()) return;
    if (!LimitedActionAllowed(kForgor)) return;
    UIStuff::ShowLoading(kEmailStatus);
    const LangStrings& s = LangStrings::Get();
    std::string name = TextOf(loginUsername);
    std::string email = TextOf(recoveryEmail);
    if (TextLength(name) < 3) return Refuse(s.errorUsernameTooShort, kForgor);
    if (TextLength(email) < 6) return Refuse(s.errorEmailTooShort, kForgor);
    if (email.find('@') == std::string::npos) return Refuse(s.errorEmailMustContainAnAtSign, kForgor);
    if (email.find('#') != std::string::npos) return Refuse(s.errorEmailContainsIllegalCharacters, kForgor);
    if (!UsesOnlyUsernameAlphabet(name)) return Refuse(s.errorIllegalUsername, kBack);
    StartRoutine(EmailCheckStart(std::move(name), std::move(email)));
}

plat::Routine TolvaneStartup::EmailCheckStart(std::string name, std::string email) {
    RunningScope scope(running);
    BackendRequest request = AccountRequest(endpoints::CheckEmail, kEmailStatus);
    request.ownErrors = {kNoUserReply, kEmailMismatch, kCodeAlreadySent, kEmailFailed};
    request.success = SuccessRule::Equals;
    request.buildForm = [name, email](plat::web::Form& form) {
        form.Add("username", name);
        form.Add("email", email);
        return true;
    };
    BackendReply reply = co_await channel.Run(std::move(request));
    const LangStrings& s = LangStrings::Get();
    switch (reply.kind) {
        case ReplyKind::Success:
            Trigger(kEmailMatch);
            UIStuff::ShowNotification(s.notifCodeSent);
            break;
        case ReplyKind::OwnError:
            if (reply.ownError == kCodeAlreadySent) {
                Trigger(kEmailMatch);
                UIStuff::ShowError(s.errorCodeAlreadySentTitle, s.errorCodeAlreadySentText);
                break;
            }
            Trigger(kForgor);
            if (reply.ownError == kNoUserReply) UIStuff::ShowNotification(s.errorUsernameDoesntExist);
            else if (reply.ownError == kEmailMismatch)
                UIStuff::ShowError(s.errorEmailDoesntMatchTitle, s.errorEmailDoesntMatchText);
            else UIStuff::ShowError(s.errorSendingEmailTitle, s.errorSendingEmailText);
            break;
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::NotFound:
        case ReplyKind::GaveUp:
        case ReplyKind::Unexpected: Trigger(kForgor); break;
        default: break;
    }
}

void TolvaneStartup::ResetCodeCheck() {
    if (Busy()) return;
    if (!LimitedActionAllowed(kBack)) return;
    UIStuff::ShowLoading(kCodeStatus);
    std::string code = TextOf(resetCode);
    if (TextLength(code) != 7) return Refuse(LangStrings::Get().errorCodeMustBeSevenCharacters, kBack);
    StartRoutine(ResetCodeCheckStart(TextOf(loginUsername), std::move(code)));
}

plat::Routine TolvaneStartup::ResetCodeCheckStart(std::string name, std::string code) {
    RunningScope scope(running);
    BackendRequest request = AccountRequest(endpoints::CheckResetCode, kCodeStatus);
    request.ownErrors = {kNoUserReply, kCodeMismatch, kCodeOld, kEmailFailed};
    request.buildForm = [name, code](plat::web::Form& form) {
        form.Add("username", name);
        form.Add("code", code);
        form.Add("email", "false");
        return true;
    };
    BackendReply reply = co_await channel.Run(std::move(request));
    const LangStrings& s = LangStrings::Get();
    switch (reply.kind) {
        case ReplyKind::Success: {
            ReplyFields fields(reply.text);
            if (fields[1].empty()) {
                Trigger(kBack);
                ReportUnexpectedReply(BackendRequest{}, reply.text);
                break;
            }
            Trigger(kGo);
            AccountInfo::Get().id = std::string(fields[1]);
            break;
        }
        case ReplyKind::OwnError:
            Trigger(kBack);
            if (reply.ownError == kNoUserReply) UIStuff::ShowNotification(s.errorUsernameDoesntExist);
            else if (reply.ownError == kCodeMismatch) UIStuff::ShowNotification(s.errorWrongCode);
            else if (reply.ownError == kCodeOld) UIStuff::ShowError(s.errorCodeOldTitle, s.errorCodeOldText);
            else UIStuff::ShowError(s.errorSendingEmailTitle, s.errorSendingEmailText);
            break;
        case ReplyKind::GaveUp: Trigger(kForgor); break;
        case ReplyKind::NotSent: UIStuff::HideLoading(); [[fallthrough]];
        case ReplyKind::NotFound:
        case ReplyKind::Unexpected: Trigger(kBack); break;
        default: break;
    }
}

void TolvaneStartup::PasteIntoResetCode() {
    if (plat::ui::InputField* f = resetCode.Get()) f->SetText(GetWorld().App().GetClipboard());
}

void TolvaneStartup::MakeResetCodeAllCaps() {
    plat::ui::InputField* f = resetCode.Get();
    if (!f) return;
    std::string upper = UpperAscii(f->GetText());
    if (upper != f->GetText()) f->SetText(std::move(upper));
}

// ---------------------------------------------------------------------------
// Offline play

void TolvaneStartup::ConfirmOfflineMode() {
    if (Busy()) return;
    const LangStrings& s = LangStrings::Get();
    plat::Ref<TolvaneStartup> self(this);
    UIStuff::ShowYesNoPanel(s.promptEnterOfflineModeTitle, s.promptEnterOfflineModeText, [self] {
        if (TolvaneStartup* startup = self.Get()) startup->EnterOfflineMode();
    });
}

void TolvaneStartup::EnterOfflineMode() {
    AccountInfo::Get().offlineMode = true;
    Activate(netRunner);
    Activate(netManager);
}

}  // namespace game
