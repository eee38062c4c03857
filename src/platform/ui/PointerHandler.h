#pragma once
// Base of every component that takes pointer events. The event system sends
// each event to the nearest object at or above the hit graphic that has an
// active handler for that kind, and only while that handler is interactable.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace plat::ui {

enum class PointerEventKind : uint32_t {
    Down = 1 << 0,
    Up = 1 << 1,
    Click = 1 << 2,
    BeginDrag = 1 << 3,
    Drag = 1 << 4,
    EndDrag = 1 << 5,
    Scroll = 1 << 6,
};
constexpr uint32_t operator|(PointerEventKind a, PointerEventKind b) {
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b);
}
constexpr uint32_t operator|(uint32_t a, PointerEventKind b) { return a | static_cast<uint32_t>(b); }

// Positions in screen pixels, origin at the bottom-left corner, y up.
struct PointerEventData {
    int pointerId = 0;
    Vector2 position;
    Vector2 pressPosition;
    Vector2 delta;  // since the last event of this pointer
    float scrollDelta = 0;
};

class PointerHandler : public Component {
public:
    virtual uint32_t HandledEvents() const = 0;
    bool Handles(PointerEventKind kind) const { return (HandledEvents() & static_cast<uint32_t>(kind)) != 0; }
    virtual bool IsInteractable() const { return IsActiveAndEnabled(); }
    // Drags start only after a few pixels of movement unless this is false.
    virtual bool UseDragThreshold() const { return true; }

    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnEndDrag(const PointerEventData&) {}
    virtual void OnScroll(const PointerEventData&) {}
};

// The handler of `kind` at or above the object, or null.
PointerHandler* FindHandler(GameObject* from, PointerEventKind kind);

}  // namespace plat::ui
