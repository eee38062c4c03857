#pragma once
// Headless clicking and reading for tests. Paths are scene paths from a
// root ("Canvas/ErrorPanel/Title"), inactive objects included; a bare name
// finds the first object of that name. Pointer calls go through the same
// raycast, blocking and interactable rules as a player's pointer, at the
// centre of the element's screen rect, and act at once (between frames
// their effects belong to the next frame).
#include <map>
#include <string>
#include <string_view>

#include "platform/core/Input.h"
#include "platform/math/Color.h"

namespace plat {
class World;
class GameObject;
}  // namespace plat

namespace plat::ui {

class UiSystem;

class Driver {
public:
    explicit Driver(World& world);

    GameObject* Find(std::string_view path) const;
    void SetScreenSize(int width, int height);

    // Pointer down and up at the element's centre. False when the click
    // reached no handler or another one than the element's (a modal panel
    // in front, a disabled button, a locked cursor).
    bool Click(std::string_view path);
    // Raises a button's onClick directly when it is interactable and active.
    bool InvokeClick(std::string_view path);

    // Focuses the input field and types (one change event per character),
    // ends the edit with Enter, or sets the text as code does.
    bool Type(std::string_view path, std::string_view text);
    bool PressEnter(std::string_view path);
    bool SetText(std::string_view path, std::string text);

    // Toggle, slider, dropdown or scrollbar through Set: events fire as for a player.
    bool Set(std::string_view path, bool on);
    bool Set(std::string_view path, int value);
    bool Set(std::string_view path, double value);

    // On-screen controls: the pointer stays down until PointerUp / ReleaseTouchPad.
    bool DragJoystick(std::string_view path, float horizontal, float vertical);
    bool TouchPad(std::string_view padName, float dx, float dy);
    void ReleaseTouchPad(std::string_view padName);
    bool PointerDown(std::string_view path);
    bool PointerUp(std::string_view path);

    // An interface key-down, as the event system delivers it.
    void KeyEvent(KeyCode key);

    // Reading. Text and PlainText read an input field's text, else the
    // element's Text, else the first Text below it.
    std::string Text(std::string_view path) const;
    std::string PlainText(std::string_view path) const;
    // Active in the hierarchy, every canvas above enabled, group alpha above
    // 0, and its graphic (if any) enabled.
    bool Visible(std::string_view path) const;
    bool Interactable(std::string_view path) const;
    float Fill(std::string_view path) const;
    std::string SpriteName(std::string_view path) const;
    plat::Color Color(std::string_view path) const;
    std::string FontName(std::string_view path) const;

private:
    int PointerFor(const std::string& key, bool& isNew);
    UiSystem& Ui() const;

    World& world;
    std::map<std::string, int, std::less<>> held;  // element or pad -> its pointer id
    std::map<int, Vector2> positions;              // where each held pointer is
    int nextPointerId = 1000;
};

}  // namespace plat::ui
