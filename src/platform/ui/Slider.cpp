/*
 * Keeps a value within its range and maps it to and from a share of the slider's width. Pointer
 * input goes through Set, which clamps, compares, moves the visuals and then notifies.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"

namespace plat::ui {

float Slider::Clamped(float v) const {
    // Accepts a range given in reverse, since std::clamp needs its low bound first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::NormalizedValue() const {
    // An empty range would divide by zero. A reversed one works: from 10 to 0, value 7 gives 0.3.
    if (maxValue == minValue) return 0;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::Set(float v) {
    v = Clamped(v);
    if (v == value) return;
    SetWithoutNotify(v);
    onValueChanged.Invoke(value);
}

void Slider::SetWithoutNotify(float v) {
    value = Clamped(v);
    UpdateVisuals();
}

void Slider::OnEnable() {
    // The stored value may lie outside the range, so it is corrected here without notifying.
    value = Clamped(value);
    UpdateVisuals();
}

void Slider::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    SetFromPointer(e.position);
}

void Slider::SetFromPointer(Vector2 screenPoint) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt || rt->GetRect().width <= 0) return;
    float t = (rt->ScreenToLocal(screenPoint).x - rt->GetRect().XMin()) / rt->GetRect().width;
    Set(minValue + std::clamp(t, 0.0f, 1.0f) * (maxValue - minValue));
}

void Slider::UpdateVisuals() {
    float t = NormalizedValue();
    if (auto* fill = fillRect.Get()) {
        fill->anchorMin = {0, 0};
        fill->anchorMax = {t, 1};
    }
    if (auto* handle = handleRect.Get()) {
        handle->anchorMin = {t, 0};
        handle->anchorMax = {t, 1};
    }
}

}  // namespace plat::ui
