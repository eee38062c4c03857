/*
 * Follows the first pointer that presses the widget and ignores others until it lifts or the
 * component is disabled.
 */
#include "platform/ui/Joystick.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"

namespace plat::ui {

void Joystick::OnPointerDown(const PointerEventData& e) {
    if (pointerId) return;  // one pointer at a time
    pointerId = e.pointerId;
    Follow(e);
}

void Joystick::OnDrag(const PointerEventData& e) {
    // An empty optional equals no int, so drags after a release do nothing.
    if (pointerId == e.pointerId) Follow(e);
}

void Joystick::OnPointerUp(const PointerEventData& e) {
    if (pointerId == e.pointerId) Release();
}

void Joystick::Follow(const PointerEventData& e) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    // A centre of (50, 50) and a pointer at (80, 50) give (30, 0).
    offset = rt->ScreenToLocal(e.position) - rt->GetRect().Center();
    if (auto* h = handle.Get()) h->anchoredPosition = offset;
}

void Joystick::Release() {
    pointerId.reset();
    offset = {};
    if (auto* h = handle.Get()) h->anchoredPosition = {};
}

}  // namespace plat::ui
