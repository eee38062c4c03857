/*
 * Buffers device events in queues and turns them into one frame's input state. The Queue methods
 * only record; BeginFrame clears the last frame's edges, applies due tap releases, then keys,
 * touches and focus, and empties the queues. The getters read that result, so key state holds
 * still between two BeginFrame calls. Axes map a name to key lists and are evaluated on demand
 * against the key state.
 */
#include "platform/core/Input.h"

#include <algorithm>

namespace plat {

namespace {
// Indexed by KeyCode value, so the order must match the enum; the assertion below checks only the
// number of entries.
constexpr std::string_view kKeyNames[] = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9",
    "KeypadEnter", "KeypadPlus", "KeypadMinus", "KeypadMultiply", "KeypadDivide", "KeypadPeriod",
    "Return", "Escape", "Space", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    "CapsLock",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Comma", "Period", "Slash", "Backslash", "Semicolon", "Quote", "LeftBracket", "RightBracket", "Minus",
    "Equals", "BackQuote",
    "Mouse0", "Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5", "Mouse6",
};
static_assert(std::size(kKeyNames) == static_cast<size_t>(KeyCode::Count));
}  // namespace

std::string_view KeyName(KeyCode key) {
    auto i = static_cast<size_t>(key);
    return i < std::size(kKeyNames) ? kKeyNames[i] : "None";
}

std::optional<KeyCode> ParseKeyName(std::string_view name) {
    for (size_t i = 0; i < std::size(kKeyNames); ++i)
        if (kKeyNames[i] == name) return static_cast<KeyCode>(i);
    return std::nullopt;
}

bool Input::AnyKey() const {
    // Slot 0 is KeyCode::None, where out-of-range codes also land, so it is skipped.
    return std::any_of(held.begin() + 1, held.end(), [](bool b) { return b; });
}

float Input::GetAxis(std::string_view name) const {
    if (name == "Mouse X") return mouseDelta.x * 0.1f;
    if (name == "Mouse Y") return mouseDelta.y * 0.1f;
    if (name == "Mouse ScrollWheel") return scroll;
    auto it = axes.find(name);
    if (it == axes.end()) return 0;
    float v = 0;
    for (KeyCode k : it->second.positive)
        if (GetKey(k)) v += 1;
    for (KeyCode k : it->second.negative)
        if (GetKey(k)) v -= 1;
    // Two positive keys held add up to 2 and are cut to 1; one positive and one negative cancel to
    // 0.
    return std::clamp(v, -1.0f, 1.0f);
}

bool Input::GetButton(std::string_view name) const {
    auto it = axes.find(name);
    if (it == axes.end()) return false;
    for (KeyCode k : it->second.positive)
        if (GetKey(k)) return true;
    return false;
}

bool Input::GetButtonDown(std::string_view name) const {
    auto it = axes.find(name);
    if (it == axes.end()) return false;
    for (KeyCode k : it->second.positive)
        if (GetKeyDown(k)) return true;
    return false;
}

bool Input::GetButtonUp(std::string_view name) const {
    auto it = axes.find(name);
    if (it == axes.end()) return false;
    for (KeyCode k : it->second.positive)
        if (GetKeyUp(k)) return true;
    return false;
}

void Input::QueueKey(KeyCode k, bool isDown) { queuedKeys.push_back({k, isDown}); }
void Input::QueueTap(KeyCode k) {
    queuedKeys.push_back({k, true});
    // The release takes two BeginFrame calls: the first applies the press and moves this entry to
    // releasesDue, the second lets the key go.
    pendingReleases.push_back(k);
}
void Input::QueueMouseMove(Vector2 position) { queuedMousePosition = position; }
void Input::QueueMouseDelta(Vector2 delta) {
    queuedMouseDelta.x += delta.x;
    queuedMouseDelta.y += delta.y;
}
void Input::QueueScroll(float dy) { queuedScroll += dy; }
void Input::QueueText(std::string utf8) { queuedText += utf8; }
void Input::QueueTouch(Touch t) { queuedTouches.push_back(t); }
void Input::QueueFocus(bool f) { queuedFocus = f; }

void Input::SetAxes(std::vector<InputAxis> list) {
    axes.clear();
    // The map key is copied from the name before the entry is moved; of two axes with one name,
    // the later wins.
    for (auto& a : list) axes[a.name] = std::move(a);
}

std::optional<bool> Input::BeginFrame() {
    down.fill(false);
    up.fill(false);
    downOrder.clear();
    anyDown = false;
    text = std::move(queuedText);
    queuedText.clear();
    mouseDelta = queuedMouseDelta;
    queuedMouseDelta = {0, 0};
    scroll = queuedScroll;
    queuedScroll = 0;
    if (queuedMousePosition) mousePosition = *std::exchange(queuedMousePosition, std::nullopt);

    // Taps queued last frame are released now, before this frame's events.
    auto releases = std::move(releasesDue);
    // Done after the old list was taken out; otherwise a new tap's release would run before its
    // press and the key would stay held.
    releasesDue = std::move(pendingReleases);
    pendingReleases.clear();
    for (KeyCode k : releases) {
        size_t i = Index(k);
        if (held[i]) {
            held[i] = false;
            up[i] = true;
        }
    }
    for (auto& e : queuedKeys) {
        size_t i = Index(e.key);
        if (i == 0) continue;
        // Only changes count, so a repeated down for a held key makes no new edge. A down and an
        // up queued together set both edge flags and leave held false.
        if (e.isDown && !held[i]) {
            held[i] = true;
            down[i] = true;
            downOrder.push_back(e.key);
            anyDown = true;
        } else if (!e.isDown && held[i]) {
            held[i] = false;
            up[i] = true;
        }
    }
    queuedKeys.clear();

    // Touches: ended ones from last frame go, new phases come in.
    std::erase_if(touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    // Must run after the ended touches are dropped, since it overwrites the phase that marks them.
    for (auto& t : touches) t.phase = TouchPhase::Stationary;
    for (auto& q : queuedTouches) {
        auto it = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.id == q.id; });
        if (q.phase == TouchPhase::Began) anyDown = true;
        // A later event for the same id replaces the earlier one, so only its last phase is seen,
        // though a Began still raises anyDown.
        if (it == touches.end()) touches.push_back(q);
        else *it = q;
    }
    queuedTouches.clear();

    std::optional<bool> focusChange;
    // Only the last queued value is compared, so losing and regaining focus between frames reports
    // nothing.
    if (queuedFocus && *queuedFocus != focused) {
        focused = *queuedFocus;
        focusChange = focused;
    }
    queuedFocus.reset();
    return focusChange;
}

}  // namespace plat
