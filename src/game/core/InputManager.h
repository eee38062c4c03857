#pragma once
// The scene's input poller: turns the keyboard, the named axes or the
// on-screen controls into twelve flags each frame, switches the on-screen
// panels and lets the player rebind keys.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Input.h"
#include "platform/math/Vector.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchPad.h"

namespace game {

class InputManager : public plat::Component {
public:
    // Held this frame.
    bool forward = false, backward = false, left = false, right = false, run = false, jump = false;
    // Pressed this frame.
    bool horn = false, pause = false, use = false, switchWeapons = false, chat = false, inventory = false;

    plat::KeyCode forwardKey = plat::KeyCode::W, backwardKey = plat::KeyCode::S, leftKey = plat::KeyCode::A,
                  rightKey = plat::KeyCode::D, runKey = plat::KeyCode::LeftShift, jumpKey = plat::KeyCode::Space,
                  hornKey = plat::KeyCode::Q, pauseKey = plat::KeyCode::Escape, useKey = plat::KeyCode::E,
                  switchKey = plat::KeyCode::Tab, chatKey = plat::KeyCode::T, inventoryKey = plat::KeyCode::F;

    bool overrideDefaultInput = false;
    bool onScreenInput = false;
    bool onFootInput = true;
    bool menu = false;
    bool waitingForInput = false;
    std::string inputToSet;
    bool overrideUsualInput = false;

    // Scene values.
    plat::Ref<plat::ui::Joystick> joystick;
    std::vector<plat::Ref<plat::GameObject>> showWhenMobile, hideWhenMobile, showWhenWebGL, hideWhenWebGL;
    plat::Ref<plat::GameObject> walkInput, carInput, sleepInput;
    plat::Ref<plat::ui::Text> forwardKeyName, backwardKeyName, leftKeyName, rightKeyName, runKeyName, jumpKeyName,
        hornKeyName, pauseKeyName, useKeyName, switchKeyName, chatKeyName, inventoryKeyName;

    plat::Routine ScreenInput(bool show);
    void ShowOrHideVehicleInput(bool show, bool passenger);
    void InputDownForAFrame(std::string which);
    void ForwardOrBackward(int input);
    void RightOrLeft(int input);
    void Run();
    void Handbrake(int jumpOrNot);
    void SetCustomInput(std::string input);
    void SetThisCustomInput(plat::KeyCode what);
    void StartScreenInput(bool show) { StartRoutine(ScreenInput(show)); }

    // For the input record of each tick: the actions seen since the last
    // call (jump held now or in any frame since, a horn frame since), each
    // counted once however many frames saw it; and the states held now.
    uint32_t TakeActionsSeen();
    uint32_t HeldStates() const;

    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    static void Describe(auto& t);

    // Whether this peer plays with the on-screen controls.
    static bool OnScreen();
    // This frame's look axes: the "Camera" pad's while the on-screen controls
    // are on (when `onScreenAllowed`), else "Mouse X" and "Mouse Y".
    static plat::Vector2 LookAxes(plat::World& world, bool onScreenAllowed = true);
    // The stored view sensitivity, 0.5 when unset.
    static float ViewSensitivity(plat::World& world);

private:
    struct Binding;
    static const std::vector<Binding>& Bindings();
    plat::Routine KeepThisOnForAFrame(std::string keepWhatOn);
    void Poll();
    void Latch();

    plat::Ref<plat::ui::TouchPad> lookPad;  // found again only once it is gone or off
    uint32_t actionsSeen = 0;  // since the last tick took them
    plat::Subscription keyToken;
};

}  // namespace game

#include "game/core/InputManager.inl"
