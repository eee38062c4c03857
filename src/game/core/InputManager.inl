// The scene fields and bound methods of InputManager.
#pragma once

namespace game {

void InputManager::Describe(auto& t) {
    using I = InputManager;
    t.Field("joystick", &I::joystick);
    t.Field("showWhenMobile", &I::showWhenMobile).Field("hideWhenMobile", &I::hideWhenMobile);
    t.Field("showWhenWebGL", &I::showWhenWebGL).Field("hideWhenWebGL", &I::hideWhenWebGL);
    t.Field("walkInput", &I::walkInput).Field("carInput", &I::carInput).Field("sleepInput", &I::sleepInput);
    t.Field("forwardKeyName", &I::forwardKeyName).Field("backwardKeyName", &I::backwardKeyName);
    t.Field("leftKeyName", &I::leftKeyName).Field("rightKeyName", &I::rightKeyName);
    t.Field("runKeyName", &I::runKeyName).Field("jumpKeyName", &I::jumpKeyName);
    t.Field("hornKeyName", &I::hornKeyName).Field("pauseKeyName", &I::pauseKeyName);
    t.Field("useKeyName", &I::useKeyName).Field("switchKeyName", &I::switchKeyName);
    t.Field("chatKeyName", &I::chatKeyName).Field("inventoryKeyName", &I::inventoryKeyName);
    t.Method("InputDownForAFrame", &I::InputDownForAFrame);
    t.Method("ForwardOrBackward", &I::ForwardOrBackward).Method("RightOrLeft", &I::RightOrLeft);
    t.Method("Run", &I::Run).Method("Handbrake", &I::Handbrake);
    t.Method("SetCustomInput", &I::SetCustomInput);
    t.Method("ScreenInput", &I::StartScreenInput);
}

}  // namespace game
