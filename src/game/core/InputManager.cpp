/*
 * Fills the input flags once a frame from custom keys, named axes or the on-screen controls, and
 * keeps horn and jump marked until TakeActionsSeen collects them. OnStart loads the stored keys
 * and picks the input source; after that Poll writes the flags, unless a routine is forcing one,
 * and Latch records them. One binding table links an action to its key, label, flag and
 * preference, and serves start-up, custom-key polling and rebinding alike.
 */
#include "game/core/InputManager.h"

#include "game/core/CommonVars.h"
#include "game/core/InputData.h"
#include "game/core/LangStrings.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"

namespace game {

struct InputManager::Binding {
    const char* name;        // rebinding name
    const char* preference;  // where a custom key is stored
    plat::KeyCode InputManager::*key;
    plat::Ref<plat::ui::Text> InputManager::*label;
    bool InputManager::*flag;
    bool held;  // held every frame, or pressed for one frame
};

const std::vector<InputManager::Binding>& InputManager::Bindings() {
    using I = InputManager;
    static const std::vector<Binding> bindings = {
        {"forward", "CustomInput_Forward", &I::forwardKey, &I::forwardKeyName, &I::forward, true},
        {"backward", "CustomInput_Backward", &I::backwardKey, &I::backwardKeyName, &I::backward, true},
        {"left", "CustomInput_Left", &I::leftKey, &I::leftKeyName, &I::left, true},
        {"right", "CustomInput_Right", &I::rightKey, &I::rightKeyName, &I::right, true},
        {"run", "CustomInput_Run", &I::runKey, &I::runKeyName, &I::run, true},
        {"jump", "CustomInput_Jump", &I::jumpKey, &I::jumpKeyName, &I::jump, true},
        {"horn", "CustomInput_Horn", &I::hornKey, &I::hornKeyName, &I::horn, false},
        {"pause", "CustomInput_Pause", &I::pauseKey, &I::pauseKeyName, &I::pause, false},
        {"use", "CustomInput_Use", &I::useKey, &I::useKeyName, &I::use, false},
        {"switch", "CustomInput_Switch", &I::switchKey, &I::switchKeyName, &I::switchWeapons, false},
        {"chat", "CustomInput_Chat", &I::chatKey, &I::chatKeyName, &I::chat, false},
        {"inventory", "CustomInput_Inventory", &I::inventoryKey, &I::inventoryKeyName, &I::inventory, false},
    };
    return bindings;
}

bool InputManager::OnScreen() {
    const InputManager* input = CommonVars::Get().inputManager.Get();
    return input && input->onScreenInput;
}

// With the on-screen controls on and no pad found, the look is zero; it does not fall back to the
// mouse.
plat::Vector2 InputManager::LookAxes(plat::World& world, bool onScreenAllowed) {
    InputManager* input = CommonVars::Get().inputManager.Get();
    if (onScreenAllowed && input && input->onScreenInput) {
        constexpr std::string_view kPad = "Camera";
        plat::ui::TouchPad* pad = input->lookPad.Get();
        if (!pad || !pad->IsActiveAndEnabled() || pad->padName != kPad) {
            pad = plat::ui::TouchPad::Find(world, kPad);
            input->lookPad.Reset(pad);
        }
        return pad ? plat::Vector2{pad->Horizontal(), pad->Vertical()} : plat::Vector2{};
    }
    const plat::Input& in = world.GetInput();
    return {in.GetAxis("Mouse X"), in.GetAxis("Mouse Y")};
}

float InputManager::ViewSensitivity(plat::World& world) { return world.GetPrefs().GetFloat("ViewSensitivity", 0.5f); }

namespace {
void SetActiveAll(const std::vector<plat::Ref<plat::GameObject>>& list, bool on) {
    for (auto& r : list)
        if (auto* o = r.Get()) o->SetActive(on);
}
}  // namespace

void InputManager::OnEnable() {
    keyToken = State<plat::ui::UiSystem>().keyDown.Subscribe([this](plat::KeyCode key) {
        if (waitingForInput) SetThisCustomInput(key);
    });
}

void InputManager::OnDisable() { keyToken.Reset(); }

void InputManager::OnStart() {
    plat::World& world = GetWorld();
    plat::Prefs& prefs = world.GetPrefs();
    menu = world.ActiveScene().name == "Menu";

    // Stored bindings; a name that does not parse keeps the default.
    for (const Binding& b : Bindings()) {
        if (!prefs.HasKey(b.preference)) continue;
        std::string stored = prefs.GetString(b.preference);
        if (auto key = plat::ParseKeyName(stored)) this->*b.key = *key;
        else world.GetLog().Warn("Stored key '" + stored + "' for " + b.name + " is not a key; keeping the default");
    }
    // The first label stands for the whole set: without it no label is written, and with it the
    // others are still checked one by one.
    if (forwardKeyName)
        for (const Binding& b : Bindings())
            if (auto* label = (this->*b.label).Get()) label->SetText(std::string(plat::KeyName(this->*b.key)));
    // In the menu only the keys and labels are set up; the on-screen panels and
    // overrideDefaultInput stay untouched.
    if (menu) return;

    const plat::DeviceInfo& device = world.App().device;
    if (device.isWebBuild) {
        SetActiveAll(showWhenWebGL, true);
        SetActiveAll(hideWhenWebGL, false);
    }
    // A stored choice outranks the device: 1 turns the controls on, 0 turns them off, and another
    // stored value changes nothing, even on Android. The Android default applies only when nothing
    // is stored, and it switches at once instead of waiting in ScreenInput.
    if (prefs.HasKey("OnScreenInput")) {
        int v = prefs.GetInt("OnScreenInput", -1);
        if (v == 1) StartRoutine(ScreenInput(true));
        else if (v == 0) StartRoutine(ScreenInput(false));
    } else if (device.isAndroid) {
        onScreenInput = true;
        SetActiveAll(showWhenMobile, true);
        SetActiveAll(hideWhenMobile, false);
    }
    // Without this preference the stored keys are loaded, but Poll keeps reading the named axes
    // and buttons.
    if (prefs.GetInt("CustomInput", 0) == 1) overrideDefaultInput = true;
}

void InputManager::OnUpdate() {
    // Polling could overwrite the flag that KeepThisOnForAFrame holds up, so it pauses meanwhile.
    // Latch runs either way, and after Poll, so that it sees this frame's values.
    if (!overrideUsualInput) Poll();
    Latch();
}

// With the on-screen controls only the four directions are read here, and only on foot; run, jump
// and the one-frame flags then keep what other methods gave them.
void InputManager::Poll() {
    const plat::Input& in = DeviceInput();
    if (!onScreenInput) {
        if (overrideDefaultInput) {
            for (const Binding& b : Bindings())
                this->*b.flag = b.held ? in.GetKey(this->*b.key) : in.GetKeyDown(this->*b.key);
        } else {
            forward = in.GetAxis("Vertical") > 0.2f;
            backward = in.GetAxis("Vertical") < -0.2f;
            right = in.GetAxis("Horizontal") > 0.2f;
            left = in.GetAxis("Horizontal") < -0.2f;
            run = in.GetAxis("Run") > 0.2f;
            jump = in.GetButton("Jump");
            horn = in.GetButtonDown("Horn");
            pause = in.GetButtonDown("Cancel");
            use = in.GetButtonDown("Fire");
            switchWeapons = in.GetButtonDown("Switch Weapons");
            chat = in.GetButtonDown("Chat");
            inventory = in.GetButtonDown("Inventory");
        }
    } else if (onFootInput) {
        if (auto* stick = joystick.Get()) {
            forward = stick->Vertical() > 1;
            backward = stick->Vertical() < -1;
            right = stick->Horizontal() > 1;
            left = stick->Horizontal() < -1;
        }
    }
}

// Every frame that sees an action marks it for the next tick, so a press
// shorter than a tick is not lost and many frames between two ticks still
// count once.
void InputManager::Latch() {
    if (horn) actionsSeen |= HORN;
    if (jump) actionsSeen |= JUMP;
}

// Jump is a held key: a tick that finds it held sees it, even when no frame
// ran since the previous tick. The horn is a one-frame press and counts only
// for the frames that raised it.
uint32_t InputManager::TakeActionsSeen() { return std::exchange(actionsSeen, 0u) | (jump ? JUMP : 0u); }

// Packs the held flags into one word: forward with run gives 1 + 16 = 17. Opposite directions are
// not cancelled, so forward with backward gives 3.
uint32_t InputManager::HeldStates() const {
    return (forward ? FORWARD : 0u) | (backward ? BACKWARD : 0u) | (left ? LEFT : 0u) | (right ? RIGHT : 0u) |
           (run ? RUN : 0u);
}

// Waits until the first player under playersParent has started its game, then switches the
// controls. With no parent, no children or no Player component it goes on at once.
plat::Routine InputManager::ScreenInput(bool show) {
    CommonVars& vars = CommonVars::Get();
    if (plat::Transform* parent = vars.playersParent.Get(); parent && parent->ChildCount() > 0) {
        plat::Ref<Player> first(parent->GetChild(0)->gameObject->GetComponent<Player>());
        if (first && !first->gameStarted)
            co_await plat::Until{[first] { return !first || first->gameStarted; }};  // a despawned player ends the wait
    }
    onScreenInput = show;
    if (!showWhenMobile.empty())
        if (auto* o = showWhenMobile.front().Get()) o->SetActive(show);
    // A player already seated gets the vehicle controls straight away, and a passenger number
    // other than 0 means not driving. ourPlayer is read after the wait because it can change
    // meanwhile.
    if (Player* me = CommonVars::Get().ourPlayer.Get(); me && !me->inAVehicle.Raw().empty())
        ShowOrHideVehicleInput(true, me->myPassengerNum != 0);
}

void InputManager::ShowOrHideVehicleInput(bool show, bool passenger) {
    const bool level3 = ActiveScene().name == "Level 3";
    if (onScreenInput) {
        onFootInput = !show;
        if (auto* walk = walkInput.Get()) walk->SetActive(!show);
        plat::GameObject* vehiclePanel = level3 ? sleepInput.Get() : carInput.Get();
        if (vehiclePanel) vehiclePanel->SetActive(show);
        // The car panel's child order matters: child 0 is hidden from a passenger, while child 1
        // stays as it is and only its button stops responding.
        if (!level3 && vehiclePanel) {
            plat::Transform& panel = vehiclePanel->transform;
            if (auto* driving = panel.GetChild(0)) driving->gameObject->SetActive(!passenger);
            if (auto* second = panel.GetChild(1))
                if (auto* button = second->gameObject->GetComponent<plat::ui::Button>()) button->interactable = !passenger;
        }
    } else if (level3) {
        // Default input goes by named buttons, which give no key here, so fixed letters are shown;
        // custom input shows the bound keys.
        std::string k1 = overrideDefaultInput ? std::string(plat::KeyName(hornKey)) : "F";
        std::string k2 = overrideDefaultInput ? std::string(plat::KeyName(useKey)) : "E";
        if (auto* hint = UIStuff::Get().actionText.Get())
            hint->SetText("[" + k1 + "] " + LangStrings::Get().hintSleepInThisVehicle + "\n[" + k2 + "] " +
                          LangStrings::Get().hintGetOutOfTheVehicle);
    }
}

void InputManager::InputDownForAFrame(std::string which) { StartRoutine(KeepThisOnForAFrame(std::move(which))); }

plat::Routine InputManager::KeepThisOnForAFrame(std::string keepWhatOn) {
    overrideUsualInput = true;
    bool* flag = nullptr;
    if (keepWhatOn == "jump") flag = &jump;
    else if (keepWhatOn == "horn") flag = &horn;
    else if (keepWhatOn == "pause") flag = &pause;
    else if (keepWhatOn == "use") flag = &use;
    else if (keepWhatOn == "switch") flag = &switchWeapons;
    else if (keepWhatOn == "chat") flag = &chat;
    else if (keepWhatOn == "inventory") flag = &inventory;
    // An unknown name, which includes run and the four directions, must hand polling back before
    // leaving, or Poll would stay paused.
    if (!flag) {
        overrideUsualInput = false;
        co_return;
    }
    *flag = true;
    // The flag has to be dropped here, since Poll does not clear it while the on-screen controls
    // are on.
    co_await plat::EndOfFrame{};
    *flag = false;
    overrideUsualInput = false;
}

void InputManager::ForwardOrBackward(int input) {
    forward = input == 1;
    backward = input == -1;
}

void InputManager::RightOrLeft(int input) {
    right = input == 1;
    left = input == -1;
}

// Toggles, so one call starts running and the next stops it; without the on-screen controls Poll
// replaces the result on its next pass.
void InputManager::Run() { run = !run; }

void InputManager::Handbrake(int jumpOrNot) { jump = jumpOrNot == 1; }

// Arms the rebinding; the next key event, received through the OnEnable subscription, completes it
// in SetThisCustomInput. A name that matches no binding still waits, and the key is then dropped.
void InputManager::SetCustomInput(std::string input) {
    waitingForInput = true;
    inputToSet = input;
    for (const Binding& b : Bindings())
        if (input == b.name)
            if (auto* label = (this->*b.label).Get()) label->SetText("Waiting for input...");
}

// Ends the wait first, so one key press sets one binding. The key is stored as its KeyName text,
// which OnStart has to parse back.
void InputManager::SetThisCustomInput(plat::KeyCode what) {
    waitingForInput = false;
    for (const Binding& b : Bindings()) {
        if (inputToSet != b.name) continue;
        std::string name(plat::KeyName(what));
        if (auto* label = (this->*b.label).Get()) {
            label->SetText(name);
            // The button is looked for on the label's direct parent, so moving the label in the
            // hierarchy would leave the button as it was.
            if (plat::Transform* parent = label->GetTransform().Parent())
                if (auto* button = parent->gameObject->GetComponent<plat::ui::Button>()) button->interactable = true;
        }
        // Takes effect when an input manager next starts.
        GetPrefs().SetString(b.preference, name);
    }
}

}  // namespace game
