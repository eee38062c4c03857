#pragma once
// The start-up scene's component. When the scene starts it checks the
// device-ban list and the minimum-version file (or the debug version file),
// then logs in automatically from the saved login file or opens the login
// menu. Its menu actions log in, register in three steps, register a guest,
// reset a password by e-mailed code and choose offline play. A successful
// login fills AccountInfo, builds the session authentication values and
// activates the network runner and NetManager objects.
//
// The requests and their replies live in plain classes over the component's
// backend channel (StartupChecks, LoginFlow, RegistrationFlow,
// PasswordResetFlow); the component keeps the scene's values, reads the
// typed fields, runs the flows' routines and owns the screens.
//
// The screens follow an explicit state machine: `screens` names each
// screen's objects, `screenFlow` says which screen a trigger leads to from
// which ("Any" for every screen), and a trigger with no step from the
// current screen changes nothing. The object's animator is kept on the
// machine's screen. Scene buttons fire their own triggers through Trigger.
//
// One request at a time: while an action or the start checks run, further
// actions are ignored and the buttons in `buttonsToActivate` are off.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/account/BackendRequest.h"
#include "game/account/LoginFlow.h"
#include "game/account/PasswordResetFlow.h"
#include "game/account/RegistrationFlow.h"
#include "game/account/RequestLimiter.h"
#include "game/account/StartupChecks.h"
#include "game/account/StartupContext.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

namespace game {

class SaveAndLoad;

struct StartupScreen {
    std::string name;
    std::vector<plat::Ref<plat::GameObject>> objects;
    static void Describe(auto& s) {
        s.Field("name", &StartupScreen::name);
        s.Field("objects", &StartupScreen::objects);
    }
};

struct ScreenStep {
    std::string from;  // a screen, or "Any"
    std::string trigger;
    std::string to;
    static void Describe(auto& s) {
        s.Field("from", &ScreenStep::from);
        s.Field("trigger", &ScreenStep::trigger);
        s.Field("to", &ScreenStep::to);
    }
};

class TolvaneStartup : public plat::Component {
public:
    // ---- scene values ----
    bool bypass = false;
    bool debugVersion = false;
    std::string debugVersionPassword;
    std::vector<plat::Ref<plat::ui::Button>> buttonsToDeactivate;
    std::vector<plat::Ref<plat::ui::Button>> buttonsToActivate;
    plat::Ref<plat::GameObject> netRunner, netManager;
    plat::Ref<plat::ui::InputField> registerUsername, registerPassword;
    plat::Ref<plat::ui::InputField> loginUsername, loginPassword, recoveryEmail, resetCode;
    plat::Ref<plat::ui::Button> restartButton;
    plat::Ref<plat::GameObject> languagePrompt;
    std::vector<std::string> debugUsers = std::vector<std::string>(20);
    std::vector<StartupScreen> screens;
    std::vector<ScreenStep> screenFlow;
    std::string firstScreen;

    // ---- from the deployment settings, taken when the start checks begin ----
    std::string gameVersionLink, debugVersionPassLink, gameName;

    // ---- state ----
    RequestLimiter limiter;  // requestNumber, maximumNumberOfRequests
    std::vector<char> allowedEnglishCharacters;
    plat::Ref<plat::Animator> myAnimator;
    BackendChannel channel;  // currentWebRequest, currentForm, retries
    plat::Ref<SaveAndLoad> saveAndLoad;
    bool loginAfterPrompt = false;
    plat::Ref<plat::AudioSource> music;

    TolvaneStartup();

    // 1 when the first text is the higher version, -1 when the second is,
    // 0 when equal (StartupChecks::VersionCompare).
    static int versionCompare(std::string_view first, std::string_view second) {
        return StartupChecks::VersionCompare(first, second);
    }

    // ---- bound to the menu's buttons and fields ----
    void Login();
    void Register();
    void CheckUsername();
    void GuestRegister();
    void EmailCheckForResettingPassword();
    void ResetCodeCheck();
    void AutoLoginPrompt(int yes);
    void PasteIntoResetCode();
    void MakeResetCodeAllCaps();
    void ConfirmOfflineMode();
    void EnterOfflineMode();
    // Moves the screens by a trigger ("Go", "Back", "Forgor", "Email Match",
    // or a scene button's own).
    void Trigger(std::string trigger);

    const std::string& CurrentScreen() const { return currentScreen; }
    // An action or the start checks are running.
    bool Busy() const;

    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("bypass", &TolvaneStartup::bypass);
        t.Field("debugVersion", &TolvaneStartup::debugVersion);
        t.Field("debugVersionPassword", &TolvaneStartup::debugVersionPassword);
        t.Field("buttonsToDeactivate", &TolvaneStartup::buttonsToDeactivate);
        t.Field("buttonsToActivate", &TolvaneStartup::buttonsToActivate);
        t.Field("netRunner", &TolvaneStartup::netRunner);
        t.Field("netManager", &TolvaneStartup::netManager);
        t.Field("registerUsername", &TolvaneStartup::registerUsername);
        t.Field("registerPassword", &TolvaneStartup::registerPassword);
        t.Field("loginUsername", &TolvaneStartup::loginUsername);
        t.Field("loginPassword", &TolvaneStartup::loginPassword);
        t.Field("recoveryEmail", &TolvaneStartup::recoveryEmail);
        t.Field("resetCode", &TolvaneStartup::resetCode);
        t.Field("restartButton", &TolvaneStartup::restartButton);
        t.Field("languagePrompt", &TolvaneStartup::languagePrompt);
        t.Field("debugUsers", &TolvaneStartup::debugUsers);
        t.Field("screens", &TolvaneStartup::screens);
        t.Field("screenFlow", &TolvaneStartup::screenFlow);
        t.Field("firstScreen", &TolvaneStartup::firstScreen);
        t.Method("Login", &TolvaneStartup::Login);
        t.Method("Register", &TolvaneStartup::Register);
        t.Method("CheckUsername", &TolvaneStartup::CheckUsername);
        t.Method("GuestRegister", &TolvaneStartup::GuestRegister);
        t.Method("EmailCheckForResettingPassword", &TolvaneStartup::EmailCheckForResettingPassword);
        t.Method("ResetCodeCheck", &TolvaneStartup::ResetCodeCheck);
        t.Method("AutoLoginPrompt", &TolvaneStartup::AutoLoginPrompt);
        t.Method("PasteIntoResetCode", &TolvaneStartup::PasteIntoResetCode);
        t.Method("MakeResetCodeAllCaps", &TolvaneStartup::MakeResetCodeAllCaps);
        t.Method("ConfirmOfflineMode", &TolvaneStartup::ConfirmOfflineMode);
        t.Method("EnterOfflineMode", &TolvaneStartup::EnterOfflineMode);
        t.Method("Trigger", &TolvaneStartup::Trigger);
    }

private:
    TypedAccount TakeTyped() const;
    void ShowScreen(const std::string& name);
    void Activate(const plat::Ref<plat::GameObject>& object);
    // The limiter's check for an account action; a refusal disables the
    // restart button and fires `trigger`.
    bool LimitedActionAllowed(std::string_view trigger);
    // An input rule refused: loading panel off, the notification, the trigger.
    void Refuse(const InputRefusal& refusal);
    void AcceptDebugVersion(const std::vector<std::string>& users);
    // The login menu opens without an automatic login.
    void OpenLoginMenu(bool offerLanguage);

    plat::Routine RunStartChecks();
    plat::Routine LoginStart(TypedAccount typed);
    plat::Routine AutoLogin();
    plat::Routine RegisterStart(bool guest, TypedAccount typed);
    plat::Routine CheckUsernameStart(std::string name);
    plat::Routine EmailCheckStart(std::string name, std::string email);
    plat::Routine ResetCodeCheckStart(std::string name, std::string code);
    plat::Routine Finish(bool logIt);

    StartupContext context{channel, saveAndLoad, gameName};
    StartupChecks checks{context};
    LoginFlow login{context};
    RegistrationFlow registration{context};
    PasswordResetFlow passwordReset{context};

    // How many actions and checks are running; shared with their routines,
    // which may outlive the component by a moment when it is destroyed.
    std::shared_ptr<int> running = std::make_shared<int>(0);
    std::string currentScreen;
};

}  // namespace game
