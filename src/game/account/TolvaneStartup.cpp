/*
 * Takes the start-up scene from its checks through login to the network objects. OnStart starts
 * the check routine, whose outcome stops there, opens the login menu, accepts a debug version or
 * goes on to an automatic login. Button actions start further routines with a copy of the typed
 * text. A successful login or registration ends in Finish, which stores the authentication values
 * before it activates the network objects. Running routines are counted in one shared counter that
 * Busy reads, and screens change through triggers looked up in the scene's step table.
 */
#include "game/account/TolvaneStartup.h"

#include "game/account/AccountInputRules.h"
#include "game/account/BackendSettings.h"
#include "game/account/RunningScope.h"
#include "game/account/SaveAndLoad.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"

namespace game {

namespace {

constexpr const char* kAutoLoginCancelled = "Auto-login cancelled.";
constexpr const char* kDebugVersionValid = "Debug version is valid.";
constexpr const char* kLoggedIn = "Logged in successfully!";

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle, screens and small helpers

TolvaneStartup::TolvaneStartup() {
    // Lets code that holds the context move the screens without knowing this component.
    context.trigger = [this](std::string_view trigger) { Trigger(std::string(trigger)); };
}

// A count rather than a flag because scopes nest: AutoLogin opens its own inside RunStartChecks or
// RegisterStart, and the end of the inner one must not make the component look idle.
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
    // A bypassed start brings up the network objects at once, with no settings, checks or login.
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
        else GetLog().Info("Start-up checks skipped: no deployment settings were loaded.");
        return;
    }
    // Copied before the routine starts, because RunStartChecks passes the two links on to the
    // checks and Finish needs gameName.
    gameName = settings.values->gameName;
    gameVersionLink = settings.values->gameVersionLink;
    debugVersionPassLink = settings.values->debugVersionPassLink;
    StartRoutine(RunStartChecks());
}

void TolvaneStartup::OnUpdate() {
    const plat::GameObject* loading = UIStuff::Get().loadingPanel.Get();
    const bool loadingShown = loading && loading->ActiveSelf();
    const bool busy = Busy();
    for (const auto& ref : buttonsToActivate) {
        plat::ui::Button* button = ref.Get();
        if (!button) continue;
        // There are three cases: busy turns the button off, idle with no loading panel turns it
        // on, and idle with the panel still showing leaves it as it was.
        if (busy) button->interactable = false;
        else if (!loadingShown) button->interactable = true;
    }
}

void TolvaneStartup::Trigger(std::string trigger) {
    // The first pass takes steps from the current screen, the second those from "Any", so a
    // specific step wins even when listed later. With Any/Back to X listed before A/Back to Y,
    // Back on screen A leads to Y. Within a pass the first match in list order wins, and one call
    // makes one move.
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
    // The search does not stop at a match, so of two screens with the same name the last one is
    // shown. An unknown name leaves both the objects and currentScreen unchanged.
    for (const auto& screen : screens)
        if (screen.name == name) target = &screen;
    if (!target) {
        GetLog().Warn("Start-up screen '" + name + "' is not in the scene.");
        return;
    }
    auto inTarget = [&](const plat::GameObject* o) {
        for (const auto& ref : target->objects)
            if (ref.Get() == o) return true;
        return false;
    };
    // Objects the target shares with other screens are skipped here, so they are not switched off
    // and on again during the change. Objects listed in no screen are never touched.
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

// Copies the four fields at the moment of the action, so typing while the routine waits does not
// alter the request.
TypedAccount TolvaneStartup::TakeTyped() const {
    return TypedAccount{TextOf(loginUsername), TextOf(loginPassword), TextOf(registerUsername),
                        TextOf(registerPassword)};
}

bool TolvaneStartup::LimitedActionAllowed(std::string_view trigger) {
    if (limiter.AllowAction()) return true;
    // The cooldown callback set up in RunStartChecks turns this button on again.
    if (plat::ui::Button* restart = restartButton.Get()) restart->interactable = false;
    Trigger(std::string(trigger));
    return false;
}

void TolvaneStartup::Refuse(const InputRefusal& refusal) {
    // Callers show the loading panel before they check the input, so a refusal has to take it
    // down.
    UIStuff::HideLoading();
    UIStuff::ShowNotification(refusal.notification);
    Trigger(std::string(refusal.trigger));
}

// ---------------------------------------------------------------------------
// The start checks

plat::Routine TolvaneStartup::RunStartChecks() {
    // Held across every restart of the loop, so Busy stays true between one round of checks and
    // the next.
    RunningScope scope(running);
    while (true) {
        myAnimator = GetComponent<plat::Animator>();
        UIStuff::ShowLoading(StartupChecks::kDeviceInfoStatus);
        limiter.StartCooldown(*this, [this] {
            plat::ui::Button* restart = restartButton.Get();
            if (restart && !restart->interactable) restart->interactable = true;
        });
        // Built anew in each round, so a restart picks up the current text of the register name
        // field.
        StartCheckValues values{debugVersion, debugVersionPassword, gameVersionLink, debugVersionPassLink,
                                TextOf(registerUsername)};
        StartCheckResult result = co_await checks.Run(std::move(values));
        // A break leaves just the switch and reaches co_return; only StartOver, through continue,
        // runs the loop again.
        switch (result.outcome) {
            case StartCheckOutcome::StartOver: continue;
            case StartCheckOutcome::Stopped: break;
            case StartCheckOutcome::DebugVersionValid: AcceptDebugVersion(result.debugUsers); break;
            case StartCheckOutcome::AutoLoginCancelled:
                Trigger(std::string(triggers::Go));
                UIStuff::ShowNotification(kAutoLoginCancelled);
                break;
            case StartCheckOutcome::AutoLogin: co_await AutoLogin(); break;
            case StartCheckOutcome::NoAutoLogin: OpenLoginMenu(true); break;
        }
        co_return;
    }
}

void TolvaneStartup::AcceptDebugVersion(const std::vector<std::string>& users) {
    // Copies up to the shorter of the two lists and never resizes: with 20 slots and 3 fetched
    // names, slots 0 to 2 change and the other 17 keep their values.
    for (size_t i = 0; i < debugUsers.size() && i < users.size(); ++i) debugUsers[i] = users[i];
    for (const auto& ref : buttonsToDeactivate)
        if (plat::ui::Button* b = ref.Get()) b->interactable = false;
    UIStuff::ShowNotification(kDebugVersionValid);
    // Back is looked up from the screen that Go led to, so the order of the two matters.
    Trigger(std::string(triggers::Go));
    Trigger(std::string(triggers::Back));
    if (plat::AudioSource* m = music.Get()) m->Play();
}

void TolvaneStartup::OpenLoginMenu(bool offerLanguage) {
    Trigger(std::string(triggers::Go));
    if (plat::AudioSource* m = music.Get()) m->Play();
    // The language prompt appears only if the caller offers it and no language has been saved yet.
    // RunStartChecks offers it; AutoLogin, for an unknown device, does not.
    if (plat::GameObject* prompt = languagePrompt.Get();
        offerLanguage && prompt && !GetPrefs().HasKey("Language"))
        prompt->SetActive(true);
    UIStuff::ShowNotification(LangStrings::Get().notifNoAutologin);
}

// ---------------------------------------------------------------------------
// Login and the automatic login

void TolvaneStartup::Login() {
    if (Busy()) return;
    if (!LimitedActionAllowed(triggers::Back)) return;
    UIStuff::ShowLoading(LoginFlow::kLoginStatus);
    if (auto refusal = LoginFlow::CheckInput(TextOf(loginUsername), TextOf(loginPassword))) return Refuse(*refusal);
    // Tells AutoLoginPrompt which routine to start, so it must be set before that call; Register
    // sets it to false.
    loginAfterPrompt = true;
    AutoLoginPrompt(1);
}

void TolvaneStartup::AutoLoginPrompt(int yes) {
    if (Busy()) return;
    // The answers 1 and 2 both store yes and any other value, such as 0, stores no. The login or
    // registration goes ahead either way.
    context.StoreAutoLogin(yes == 1 || yes == 2);
    if (loginAfterPrompt) StartRoutine(LoginStart(TakeTyped()));
    else StartRoutine(RegisterStart(false, TakeTyped()));
}

plat::Routine TolvaneStartup::LoginStart(TypedAccount typed) {
    RunningScope scope(running);
    // Stays empty outside a debug version, so the login can tell "no tester list" from a list.
    std::optional<std::vector<std::string>> testers;
    if (debugVersion) testers = debugUsers;
    const bool loggedIn = co_await login.Login(std::move(typed), std::move(testers));
    if (loggedIn) co_await Finish(true);
}

plat::Routine TolvaneStartup::AutoLogin() {
    RunningScope scope(running);
    const AutoLoginOutcome outcome = co_await login.AutoLogin();
    // Outcomes other than these two end the routine with no further step here.
    if (outcome == AutoLoginOutcome::UnknownDevice) OpenLoginMenu(false);
    if (outcome == AutoLoginOutcome::LoggedIn) co_await Finish(false);
}

// Opens no scope of its own; LoginStart and AutoLogin await it inside theirs, so the menu stays
// busy until the network objects are active.
plat::Routine TolvaneStartup::Finish(bool logIt) {
    UIStuff::ShowLoading(kLoggedIn);
    if (logIt) GetLog().Info(kLoggedIn);
    co_await plat::WaitSeconds{0.1f};
    // Must come before the activation below, so the values exist when the network objects come up.
    LoginFlow::StoreAuthValues(gameName);
    co_await plat::EndOfFrame{};
    Activate(netRunner);
    Activate(netManager);
}

// ---------------------------------------------------------------------------
// Registration and guests

void TolvaneStartup::CheckUsername() {
    if (Busy()) return;
    if (!LimitedActionAllowed(triggers::Back)) return;
    UIStuff::ShowLoading(RegistrationFlow::kCheckUsernameStatus);
    std::string name = TextOf(registerUsername);
    if (auto refusal = RegistrationFlow::CheckNewName(name, triggers::Back)) return Refuse(*refusal);
    StartRoutine(CheckUsernameStart(std::move(name)));
}

// The name is taken by value because the routine can still be waiting after CheckUsername has
// returned.
plat::Routine TolvaneStartup::CheckUsernameStart(std::string name) {
    RunningScope scope(running);
    co_await registration.CheckUsername(std::move(name));
}

void TolvaneStartup::Register() {
    if (Busy()) return;
    if (!LimitedActionAllowed(triggers::Back)) return;
    UIStuff::ShowLoading(RegistrationFlow::kCheckPasswordStatus);
    if (auto refusal = RegistrationFlow::CheckNewAccount(TextOf(registerUsername), TextOf(registerPassword)))
        return Refuse(*refusal);
    loginAfterPrompt = false;
    // Moves the screen on before the routine starts, so triggers fired later are looked up from
    // the new screen.
    Trigger(std::string(triggers::Go));
    AutoLoginPrompt(1);
}

void TolvaneStartup::GuestRegister() {
    if (Busy()) return;
    // Each Go starts from the screen the previous one reached: with steps A to B, B to C and C to
    // D, the three calls lead from A to D. A Go without a matching step changes nothing.
    Trigger(std::string(triggers::Go));
    Trigger(std::string(triggers::Go));
    Trigger(std::string(triggers::Go));
    context.StoreAutoLogin(true);
    StartRoutine(RegisterStart(true, TakeTyped()));
}

plat::Routine TolvaneStartup::RegisterStart(bool guest, TypedAccount typed) {
    RunningScope scope(running);
    const bool created = co_await registration.Register(guest, std::move(typed));
    // A new account is logged in through the automatic login, so its outcomes apply here too,
    // including the login menu for an unknown device.
    if (created) co_await AutoLogin();
}

// ---------------------------------------------------------------------------
// Password reset

void TolvaneStartup::EmailCheckForResettingPassword() {
    if (Busy()) return;
    if (!LimitedActionAllowed(triggers::Forgor)) return;
    UIStuff::ShowLoading(PasswordResetFlow::kEmailStatus);
    // The reset takes the account name from the login form's field, here and again in
    // ResetCodeCheck.
    std::string name = TextOf(loginUsername);
    std::string email = TextOf(recoveryEmail);
    if (auto refusal = PasswordResetFlow::CheckEmailInput(name, email)) return Refuse(*refusal);
    StartRoutine(EmailCheckStart(std::move(name), std::move(email)));
}

plat::Routine TolvaneStartup::EmailCheckStart(std::string name, std::string email) {
    RunningScope scope(running);
    co_await passwordReset.CheckEmail(std::move(name), std::move(email));
}

void TolvaneStartup::ResetCodeCheck() {
    if (Busy()) return;
    if (!LimitedActionAllowed(triggers::Back)) return;
    UIStuff::ShowLoading(PasswordResetFlow::kCodeStatus);
    std::string code = TextOf(resetCode);
    if (auto refusal = PasswordResetFlow::CheckCodeInput(code)) return Refuse(*refusal);
    StartRoutine(ResetCodeCheckStart(TextOf(loginUsername), std::move(code)));
}

plat::Routine TolvaneStartup::ResetCodeCheckStart(std::string name, std::string code) {
    RunningScope scope(running);
    co_await passwordReset.CheckResetCode(std::move(name), std::move(code));
}

void TolvaneStartup::PasteIntoResetCode() {
    // The clipboard text goes in as it is; CheckCodeInput judges it when the code is submitted.
    if (plat::ui::InputField* f = resetCode.Get()) f->SetText(App().GetClipboard());
}

void TolvaneStartup::MakeResetCodeAllCaps() {
    plat::ui::InputField* f = resetCode.Get();
    if (!f) return;
    std::string upper = UpperAscii(f->GetText());
    // Writes back only on a change: "ab1" becomes "AB1", and a second call leaves the field alone.
    if (upper != f->GetText()) f->SetText(std::move(upper));
}

// ---------------------------------------------------------------------------
// Offline play

void TolvaneStartup::ConfirmOfflineMode() {
    if (Busy()) return;
    const LangStrings& s = LangStrings::Get();
    // The answer can come after the component is gone, so the callback keeps a Ref and does
    // nothing if it no longer resolves.
    plat::Ref<TolvaneStartup> self(this);
    UIStuff::ShowYesNoPanel(s.promptEnterOfflineModeTitle, s.promptEnterOfflineModeText, [self] {
        if (TolvaneStartup* startup = self.Get()) startup->EnterOfflineMode();
    });
}

void TolvaneStartup::EnterOfflineMode() {
    // Set before the activation, so code started by the network objects can already read it. This
    // path stores no authentication values.
    AccountInfo::Get().offlineMode = true;
    Activate(netRunner);
    Activate(netManager);
}

}  // namespace game
