#pragma once
// The per-world UI service (world.State<UiSystem>(), made by the first
// canvas): the layout pass, draw order, pointer raycasts and events, the
// selection and keyboard delivery. In the UI-event phase it turns the mouse
// (button 0) and touches into pointer events and hands typed text and key
// downs to the focused input field and the key listeners. While the cursor
// is locked there are no pointer events.
//
// Screen positions are pixels from the bottom-left corner, y up.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Input.h"
#include "platform/core/Ref.h"
#include "platform/core/WorldSystem.h"
#include "platform/ui/PointerHandler.h"

namespace plat::ui {

class Canvas;
class Graphic;

struct DrawItem {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;  // the canvas batch it draws in
    float alpha = 1;           // colour alpha times group alpha
};

class UiSystem : public WorldSystem {
public:
    static constexpr int kMousePointer = -1;
    static constexpr float kDragThreshold = 10;  // pixels

    explicit UiSystem(World& world);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // ---- canvases ----
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    void RebuildLayout();
    // Every enabled graphic on an active, enabled canvas, back to front.
    std::vector<DrawItem> DrawList() const;
    // The topmost raycast-target graphic of a screen-overlay canvas under
    // the point whose canvas groups all block raycasts, inside its masks.
    GameObject* Raycast(Vector2 screenPoint) const;

    // ---- pointers (the frame feeds them from Input; tools call them directly) ----
    void PointerDown(int pointerId, Vector2 position);
    void PointerMove(int pointerId, Vector2 position);
    void PointerUp(int pointerId, Vector2 position);
    void PointerCancel(int pointerId);  // up without a click
    void Scroll(Vector2 position, float delta);
    bool PointerHeld(int pointerId) const;
    // The handler that took the latest click, and the number of clicks so far.
    PointerHandler* LastClicked() const { return lastClicked.Get(); }
    uint64_t ClickCount() const { return clickCount; }

    // ---- selection and keyboard ----
    GameObject* Selected() const { return selected.Get(); }
    void Select(GameObject* obj);
    void TypeText(std::string_view utf8);
    void KeyDown(KeyCode key);
    Event<KeyCode> keyDown;  // every key-down, in order, after the focused field
    bool EventSystemPresent() const;

    // The frame whose events a pointer change belongs to: between frames
    // it is the next one.
    static uint64_t EventFrame(World& world);

    void OnUiEventPhase() override;
    void OnRenderPhase() override { RebuildLayout(); }

private:
    struct Pointer {
        int id = 0;
        Vector2 position, pressPosition;
        Ref<PointerHandler> down, click, drag;
        bool dragging = false;
        bool eligibleForClick = true;
    };
    Pointer* Find(int pointerId);
    PointerEventData EventFor(const Pointer& p, Vector2 delta) const;
    void Release(int pointerId, Vector2 position, bool allowClick);
    bool Locked() const;
    std::vector<Canvas*> SortedCanvases() const;

    World& world;
    std::vector<Ref<Canvas>> canvases;
    std::vector<Pointer> pointers;
    Ref<GameObject> selected;
    bool selecting = false;
    Ref<PointerHandler> lastClicked;
    uint64_t clickCount = 0;
    Vector2 lastMousePosition;
};

}  // namespace plat::ui
