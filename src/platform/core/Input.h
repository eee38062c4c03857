#pragma once
// Keyboard, mouse, touch and named axes. Devices (or tests) queue events;
// they become this frame's state in the input phase.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math/Vector.h"

namespace plat {

enum class KeyCode : int {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadEnter, KeypadPlus, KeypadMinus, KeypadMultiply, KeypadDivide, KeypadPeriod,
    Return, Escape, Space, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown, CapsLock,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Comma, Period, Slash, Backslash, Semicolon, Quote, LeftBracket, RightBracket, Minus, Equals, BackQuote,
    Mouse0, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
    Count
};

std::string_view KeyName(KeyCode key);
std::optional<KeyCode> ParseKeyName(std::string_view name);

enum class CursorLockMode { None, Locked };
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int id = 0;
    Vector2 position;
    TouchPhase phase = TouchPhase::Began;
};

// A named digital axis or button from the project's input settings.
struct InputAxis {
    std::string name;
    std::vector<KeyCode> positive;
    std::vector<KeyCode> negative;
};

class Input {
public:
    // ---- reading (game code) ----
    bool GetKey(KeyCode k) const { return held[Index(k)]; }
    bool GetKeyDown(KeyCode k) const { return down[Index(k)]; }
    bool GetKeyUp(KeyCode k) const { return up[Index(k)]; }
    bool AnyKeyDown() const { return anyDown; }
    bool AnyKey() const;
    // Keys that went down this frame, in order.
    const std::vector<KeyCode>& KeysDownThisFrame() const { return downOrder; }
    const std::string& TextThisFrame() const { return text; }

    bool GetMouseButton(int i) const { return i >= 0 && i < 7 && GetKey(MouseKey(i)); }
    bool GetMouseButtonDown(int i) const { return i >= 0 && i < 7 && GetKeyDown(MouseKey(i)); }
    bool GetMouseButtonUp(int i) const { return i >= 0 && i < 7 && GetKeyUp(MouseKey(i)); }
    Vector2 MousePosition() const { return mousePosition; }
    Vector2 MouseDelta() const { return mouseDelta; }
    float ScrollDelta() const { return scroll; }
    const std::vector<Touch>& Touches() const { return touches; }

    // Named axes: digital -1/0/1 with no smoothing; "Mouse X"/"Mouse Y" are the
    // mouse delta in pixels times 0.1.
    float GetAxis(std::string_view name) const;
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;
    bool HasAxis(std::string_view name) const { return axes.count(std::string(name)) > 0; }

    CursorLockMode LockState() const { return lockState; }
    void SetLockState(CursorLockMode m) { lockState = m; }
    bool CursorVisible() const { return cursorVisible; }
    void SetCursorVisible(bool v) { cursorVisible = v; }
    bool HasFocus() const { return focused; }

    // ---- feeding (devices and tests); applied in the next input phase ----
    void QueueKey(KeyCode k, bool isDown);
    void QueueTap(KeyCode k);  // down for exactly one frame
    void QueueMouseMove(Vector2 position);
    void QueueMouseDelta(Vector2 delta);
    void QueueScroll(float dy);
    void QueueText(std::string utf8);
    void QueueTouch(Touch t);
    void QueueFocus(bool focused);

    void SetAxes(std::vector<InputAxis> list);

    // Called by the world in the input phase. Returns a focus change, if any.
    std::optional<bool> BeginFrame();

private:
    static size_t Index(KeyCode k) {
        auto i = static_cast<size_t>(k);
        return i < kCount ? i : 0;
    }
    static KeyCode MouseKey(int i) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + i); }
    static constexpr size_t kCount = static_cast<size_t>(KeyCode::Count);

    struct KeyEvent {
        KeyCode key;
        bool isDown;
    };

    std::array<bool, kCount> held{}, down{}, up{};
    std::vector<KeyCode> downOrder;
    bool anyDown = false;
    std::string text;
    Vector2 mousePosition{0, 0};
    Vector2 mouseDelta{0, 0};
    float scroll = 0;
    std::vector<Touch> touches;
    CursorLockMode lockState = CursorLockMode::None;
    bool cursorVisible = true;
    bool focused = true;

    std::vector<KeyEvent> queuedKeys;
    std::vector<KeyCode> pendingReleases;  // taps queued since the last frame
    std::vector<KeyCode> releasesDue;      // taps to release in the next frame
    std::optional<Vector2> queuedMousePosition;
    Vector2 queuedMouseDelta{0, 0};
    float queuedScroll = 0;
    std::string queuedText;
    std::vector<Touch> queuedTouches;
    std::optional<bool> queuedFocus;

    std::map<std::string, InputAxis, std::less<>> axes;
};

}  // namespace plat
