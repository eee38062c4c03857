/*
 * Keeps the registered canvases laid out, derives one back-to-front draw list from them and turns
 * input into calls on the components under the pointer. Raycasts walk that same draw list from its
 * end, so what is drawn on top is also hit first. A press looks up its handlers once and keeps
 * them in a Pointer entry; later moves and the release use that entry until Release erases it. The
 * selection is separate from the pointers and decides which input field receives text and keys.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace plat::ui {

namespace {

// Sibling indices from the scene root down: the hierarchy's draw order.
std::vector<size_t> HierarchyPath(const Transform& t) {
    std::vector<size_t> path;
    for (const Transform* at = &t; at; at = at->Parent()) path.push_back(at->SiblingIndex());
    // Ends up first after the reverse, so persistent objects sort after all others. Paths compare
    // element by element and a prefix is smaller: a parent {0, 2} comes before its child {0, 2,
    // 0}, which comes before the sibling {0, 3}.
    path.push_back(t.gameObject->Persistent() ? 1 : 0);
    std::reverse(path.begin(), path.end());
    return path;
}

PointerHandler* Deliverable(PointerHandler* h) { return h && h->IsInteractable() ? h : nullptr; }

Selectable* NearestSelectable(GameObject* from) {
    for (Transform* t = from ? &from->transform : nullptr; t; t = t->Parent())
        for (auto* s : t->gameObject->GetComponents<Selectable>())
            if (s->IsActiveAndEnabled()) return s;
    return nullptr;
}

InputField* FocusedField(GameObject* selected) {
    auto* field = selected ? selected->GetComponent<InputField>() : nullptr;
    return field && field->IsFocused() ? field : nullptr;
}

void CollectGraphics(GameObject& obj, Canvas& canvas, std::vector<DrawItem>& out) {
    if (!obj.ActiveInHierarchy()) return;
    for (auto* g : obj.GetComponents<Graphic>())
        if (g->IsActiveAndEnabled()) out.push_back({g, &canvas, g->EffectiveAlpha()});
    for (Transform* child : obj.transform.Children()) {
        auto* nested = child->gameObject->GetComponent<Canvas>();
        // A nested canvas with its own sorting is left to its own entry in the sorted list, and a
        // disabled one hides its whole subtree. Any other nested canvas is walked here, its
        // graphics still batched under the outer canvas.
        if (nested && (nested->overrideSorting || !nested->IsActiveAndEnabled())) continue;
        CollectGraphics(*child->gameObject, canvas, out);
    }
}

}  // namespace

UiSystem::UiSystem(World& w) : world(w) { world.AddSystem(this); }

// The world was given a plain pointer to this object, so it must be taken back before the object
// goes away.
UiSystem::~UiSystem() { world.RemoveSystem(this); }

// ---------------------------------------------------------------------------
// Canvases

void UiSystem::AddCanvas(Canvas& canvas) {
    // A canvas added twice is kept once; otherwise its graphics would be drawn twice.
    if (std::find(canvases.begin(), canvases.end(), &canvas) == canvases.end()) canvases.emplace_back(&canvas);
}

void UiSystem::RemoveCanvas(Canvas& canvas) { std::erase(canvases, &canvas); }

void UiSystem::RebuildLayout() {
    std::erase_if(canvases, [](const Ref<Canvas>& c) { return !c; });
    auto w = static_cast<float>(world.App().screenWidth), h = static_cast<float>(world.App().screenHeight);
    // Indexing with the size read on each pass stays valid if a layout update adds a canvas and
    // the vector reallocates.
    for (size_t i = 0; i < canvases.size(); ++i)
        if (Canvas* c = canvases[i].Get(); c && c->IsActiveAndEnabled() && c->RootCanvas() == c)
            UpdateCanvasLayout(*c, w, h);
}

std::vector<Canvas*> UiSystem::SortedCanvases() const {
    struct Entry {
        Canvas* canvas;
        std::vector<size_t> path;
    };
    std::vector<Entry> list;
    for (auto& ref : canvases)
        if (Canvas* c = ref.Get(); c && c->IsActiveAndEnabled() && c->IsSortingRoot())
            list.push_back({c, HierarchyPath(c->GetTransform())});
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        // The sorting order decides first and the hierarchy only breaks ties: order 1 draws over
        // order 0 wherever the two canvases sit in the scene.
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        return a.path < b.path;
    });
    std::vector<Canvas*> out;
    for (auto& e : list) out.push_back(e.canvas);
    return out;
}

std::vector<DrawItem> UiSystem::DrawList() const {
    std::vector<DrawItem> out;
    for (Canvas* c : SortedCanvases()) CollectGraphics(*c->gameObject, *c, out);
    return out;
}

GameObject* UiSystem::Raycast(Vector2 point) const {
    auto items = DrawList();
    // A graphic that fails one of the tests doesn't stop the search; the point falls through to
    // the graphics drawn below it.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Graphic* g = it->graphic;
        if (it->canvas->renderMode != RenderMode::ScreenOverlay || !g->raycastTarget) continue;
        auto* rt = g->GetRectTransform();
        if (!rt || !rt->ContainsScreenPoint(point)) continue;
        if (!GroupsBlockRaycasts(*g->gameObject) || !PassesMasks(*g->gameObject, point)) continue;
        return g->gameObject;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Pointers

UiSystem::Pointer* UiSystem::Find(int pointerId) {
    for (auto& p : pointers)
        if (p.id == pointerId) return &p;
    return nullptr;
}

bool UiSystem::PointerHeld(int pointerId) const {
    return std::any_of(pointers.begin(), pointers.end(), [&](const Pointer& p) { return p.id == pointerId; });
}

PointerEventData UiSystem::EventFor(const Pointer& p, Vector2 delta) const {
    PointerEventData e;
    e.pointerId = p.id;
    e.position = p.position;
    e.pressPosition = p.pressPosition;
    e.delta = delta;
    return e;
}

void UiSystem::PointerDown(int pointerId, Vector2 position) {
    if (Locked()) return;
    // A second down with the same id ends the earlier press without a click, so each id has at
    // most one entry.
    if (PointerHeld(pointerId)) PointerCancel(pointerId);
    GameObject* hit = Raycast(position);

    // Pressing a selectable selects it; pressing anything else clears the selection.
    Selectable* sel = NearestSelectable(hit);
    // Pressing a selectable that is not interactable clears the selection too, unless that object
    // is itself the selected one.
    if (sel && sel->IsInteractable()) Select(sel->gameObject);
    else if (Selected() != (sel ? sel->gameObject : nullptr)) Select(nullptr);

    Pointer p;
    p.id = pointerId;
    p.position = p.pressPosition = position;
    // Click and drag targets are fixed at the press, even if the pointer later leaves them. They
    // are stored without the interactable check, which is made at delivery.
    p.click.Reset(FindHandler(hit, PointerEventKind::Click));
    p.drag.Reset(FindHandler(hit, PointerEventKind::Drag));
    PointerHandler* down = Deliverable(FindHandler(hit, PointerEventKind::Down));
    p.down.Reset(down);
    // The entry is stored before the callback, so the handler sees the pointer as held. The
    // callback's event is built from the local copy, not from the vector.
    pointers.push_back(p);
    if (down) down->OnPointerDown(EventFor(p, {}));
}

void UiSystem::PointerMove(int pointerId, Vector2 position) {
    Pointer* p = Find(pointerId);
    if (!p || Locked()) return;
    Vector2 delta = position - p->position;
    if (delta == Vector2{}) return;
    p->position = position;
    PointerHandler* drag = Deliverable(p->drag.Get());
    // Without a drag handler the press stays eligible for a click, however far the pointer moves.
    if (!drag) return;
    PointerEventData e = EventFor(*p, delta);
    if (!p->dragging) {
        // The position was already updated above, so movement below the threshold is not delivered
        // later. Two moves of 6 and 5 pixels in one direction give a distance of 11, which starts
        // the drag, but OnDrag receives only the 5.
        if (drag->UseDragThreshold() && Distance(position, p->pressPosition) < kDragThreshold) return;
        p->dragging = true;
        // A drag taken by another handler (a scroll view under a button) ends the press.
        if (p->click.Get() != drag) p->eligibleForClick = false;
        if (PointerHandler* down = p->down.Get(); down && down != drag) {
            // Cleared before the call, so Release won't send this handler a second up. From here
            // on the code uses the event built earlier, not the entry, which a callback may have
            // moved or erased.
            p->down.Reset();
            down->OnPointerUp(e);
        }
        drag->OnBeginDrag(e);
    }
    drag->OnDrag(e);
}

void UiSystem::PointerUp(int pointerId, Vector2 position) {
    if (!PointerHeld(pointerId)) return;
    if (Locked()) {
        PointerCancel(pointerId);
        return;
    }
    // The last stretch of movement is delivered before the release, so a drag reaches its final
    // position and can still rule out the click.
    PointerMove(pointerId, position);
    Release(pointerId, position, true);
}

void UiSystem::PointerCancel(int pointerId) {
    if (Pointer* p = Find(pointerId)) Release(pointerId, p->position, false);
}

void UiSystem::Release(int pointerId, Vector2 position, bool allowClick) {
    auto it = std::find_if(pointers.begin(), pointers.end(), [&](const Pointer& x) { return x.id == pointerId; });
    if (it == pointers.end()) return;
    // Copied and erased before any callback, so handlers see the pointer as no longer held and a
    // nested release of the same id does nothing. The order is up, click, then end of drag.
    Pointer p = *it;
    pointers.erase(it);
    PointerEventData e = EventFor(p, {});
    if (auto* down = Deliverable(p.down.Get())) down->OnPointerUp(e);
    if (allowClick && p.eligibleForClick) {
        PointerHandler* at = FindHandler(Raycast(position), PointerEventKind::Click);
        // The click counts only if the release point resolves to the handler found at the press:
        // pressing one button and releasing over another clicks neither.
        if (PointerHandler* click = Deliverable(p.click.Get()); click && click == at) {
            lastClicked.Reset(click);
            ++clickCount;
            click->OnPointerClick(e);
        }
    }
    if (p.dragging)
        if (auto* drag = Deliverable(p.drag.Get())) drag->OnEndDrag(e);
}

void UiSystem::Scroll(Vector2 position, float delta) {
    if (Locked() || delta == 0) return;
    if (auto* h = Deliverable(FindHandler(Raycast(position), PointerEventKind::Scroll))) {
        PointerEventData e;
        e.pointerId = kMousePointer;
        e.position = e.pressPosition = position;
        e.scrollDelta = delta;
        h->OnScroll(e);
    }
}

// ---------------------------------------------------------------------------
// Selection and keyboard

void UiSystem::Select(GameObject* obj) {
    GameObject* old = selected.Get();
    // Calls to Select made from within OnDeselect or OnSelect are ignored, which prevents
    // recursion. OnDeselect still sees the old object as selected, OnSelect already the new one.
    if (old == obj || selecting) return;
    selecting = true;
    if (auto* s = old ? old->GetComponent<Selectable>() : nullptr) s->OnDeselect();
    selected.Reset(obj);
    if (auto* s = obj ? obj->GetComponent<Selectable>() : nullptr) s->OnSelect();
    selecting = false;
}

void UiSystem::TypeText(std::string_view utf8) {
    // Text typed while no input field has the focus is dropped.
    if (auto* field = FocusedField(Selected())) field->InsertText(utf8);
}

void UiSystem::KeyDown(KeyCode key) {
    if (auto* field = FocusedField(Selected())) {
        if (key == KeyCode::Return || key == KeyCode::KeypadEnter) field->Submit();
        else if (key == KeyCode::Backspace) field->Backspace();
    }
    keyDown.Invoke(key);
}

bool UiSystem::EventSystemPresent() const { return world.FindObjectOfType<EventSystem>() != nullptr; }

uint64_t UiSystem::EventFrame(World& w) {
    uint64_t frame = w.GetTime().FrameCount();
    // An event sent by a tool in the idle phase after frame 41 is counted for frame 42, so a
    // TouchPad polled during frame 42 still reports it.
    return w.Phase() == FramePhase::Idle ? frame + 1 : frame;
}

// ---------------------------------------------------------------------------
// The frame

void UiSystem::OnUiEventPhase() {
    // Raycasts test rectangles, so the layout must be current before any pointer event.
    RebuildLayout();
    Input& in = world.GetInput();
    Vector2 mouse = in.MousePosition();
    if (Locked()) {
        while (!pointers.empty()) PointerCancel(pointers.front().id);
    } else {
        // Move comes before down, so a new press starts at the current position without a drag.
        // Down comes before up, so a press and release within one frame can still click.
        if (mouse != lastMousePosition) PointerMove(kMousePointer, mouse);
        if (in.GetMouseButtonDown(0)) PointerDown(kMousePointer, mouse);
        if (in.GetMouseButtonUp(0)) PointerUp(kMousePointer, mouse);
        Scroll(mouse, in.ScrollDelta());
        for (const Touch& t : in.Touches()) {
            switch (t.phase) {
                case TouchPhase::Began: PointerDown(t.id, t.position); break;
                case TouchPhase::Moved: PointerMove(t.id, t.position); break;
                case TouchPhase::Ended: PointerUp(t.id, t.position); break;
                case TouchPhase::Canceled: PointerCancel(t.id); break;
                case TouchPhase::Stationary: break;
            }
        }
    }
    lastMousePosition = mouse;
    // Text and keys are delivered even while the cursor is locked. Text goes first, so characters
    // typed in the same frame as Return are in the field before it submits.
    if (!in.TextThisFrame().empty()) TypeText(in.TextThisFrame());
    for (KeyCode k : in.KeysDownThisFrame()) KeyDown(k);
}

bool UiSystem::Locked() const { return world.GetInput().LockState() == CursorLockMode::Locked; }

}  // namespace plat::ui
