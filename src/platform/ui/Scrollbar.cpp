/*
 * Turns pointer positions into a value from 0 to 1 and the value into handle anchors. Set drops
 * unchanged values and notifies listeners; the other setters just move the handle.
 */
#include "platform/ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"

namespace plat::ui {

namespace {
// std::clamp would let NaN through, and NaN differs from itself, so Set could not see it as
// unchanged.
float Clamp01(float v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

void Scrollbar::Set(float v) {
    v = Clamp01(v);
    if (v == value) return;
    SetWithoutNotify(v);
    onValueChanged.Invoke(value);
}

void Scrollbar::SetWithoutNotify(float v) {
    value = Clamp01(v);
    UpdateVisuals();
}

void Scrollbar::SetHandleSize(float s) {
    size = Clamp01(s);
    UpdateVisuals();
}

void Scrollbar::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    SetFromPointer(e.position);
}

// The handle's centre goes to the pointer.
void Scrollbar::SetFromPointer(Vector2 screenPoint) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    int axis = Axis();
    const Rect& r = rt->GetRect();
    float length = axis == 0 ? r.width : r.height;
    float travel = length * (1 - Clamp01(size));
    if (travel <= 0) return;
    float at = rt->ScreenToLocal(screenPoint)[axis] - (axis == 0 ? r.XMin() : r.YMin());
    // On a bar 100 long with size 0.2, travel is 80 and a pointer at 50 gives (50 - 10) / 80 =
    // 0.5.
    Set((at - length * Clamp01(size) * 0.5f) / travel);
}

void Scrollbar::UpdateVisuals() {
    auto* handle = handleRect.Get();
    if (!handle) return;
    int axis = Axis();
    float s = Clamp01(size);
    // Value 0.5 and size 0.2 span 0.4 to 0.6 of the bar.
    float start = value * (1 - s);
    handle->anchorMin[axis] = start;
    handle->anchorMax[axis] = start + s;
    handle->anchorMin[1 - axis] = 0;
    handle->anchorMax[1 - axis] = 1;
}

}  // namespace plat::ui
