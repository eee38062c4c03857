/*
 * Scrolls content by measuring and moving it in screen pixels. Drag, wheel, scrollbar and code all
 * end in MoveContent, which clamps the move, writes the content's anchoredPosition and then
 * updates the scrollbar. The layout is rebuilt before the rects are measured, so that the numbers
 * are current. The scrollbar is updated without notification, so the two don't call each other in
 * a loop.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Layout.h"

namespace plat::ui {

namespace {

// Screen pixels per unit of the content's parent along an axis.
float ParentScale(const RectTransform& content, int axis) {
    Transform* parent = content.GetTransform().Parent();
    auto* prt = parent ? parent->gameObject->GetComponent<RectTransform>() : nullptr;
    if (!prt) return 1;
    Vector4 col = prt->CanvasMatrix().GetColumn(axis);
    // The column's length is the scale even when the canvas is rotated in its plane.
    float s = std::sqrt(col.x * col.x + col.y * col.y);
    return s > 0 ? s : 1;
}

}  // namespace

RectTransform* ScrollView::View() const {
    if (auto* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

bool ScrollView::Extents(int axis, float& cMin, float& cSize, float& vMin, float& vSize) const {
    auto* c = content.Get();
    auto* v = View();
    if (!c || !v) return false;
    Rect cr = c->ScreenRect(), vr = v->ScreenRect();
    cMin = cr.Min()[axis];
    cSize = cr.Size()[axis];
    vMin = vr.Min()[axis];
    vSize = vr.Size()[axis];
    return true;
}

float ScrollView::VerticalNormalizedPosition() {
    if (auto* rt = GetComponent<RectTransform>()) RebuildLayoutNow(*rt);
    float cMin, cSize, vMin, vSize;
    if (!Extents(1, cMin, cSize, vMin, vSize)) return 0;
    // Content that fits has no range to divide by, so the answer is one of the two ends.
    if (cSize <= vSize) return vMin > cMin ? 1 : 0;
    return (vMin - cMin) / (cSize - vSize);
}

void ScrollView::SetVerticalNormalizedPosition(float position) {
    if (auto* rt = GetComponent<RectTransform>()) RebuildLayoutNow(*rt);
    float cMin, cSize, vMin, vSize;
    if (!Extents(1, cMin, cSize, vMin, vSize)) return;
    float p = std::isnan(position) ? 0 : std::clamp(position, 0.0f, 1.0f);
    // With a view from 0 to 100 and content 300 high, 1 gives -200, which puts the content's top
    // at 100, and 0 gives 0, which lines up the bottoms.
    float target = vMin - p * (cSize - vSize);
    MoveContent({0, target - cMin});
}

void ScrollView::MoveContent(Vector2 screenDelta) {
    auto* c = content.Get();
    auto* rt = GetComponent<RectTransform>();
    if (!c || !rt) return;
    RebuildLayoutNow(*rt);
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) continue;
        float cMin, cSize, vMin, vSize;
        if (!Extents(axis, cMin, cSize, vMin, vSize)) return;
        // The content's low edge stays between the view's low edge and the
        // place where its high edge meets the view's high edge.
        float a = vMin, b = vMin + vSize - cSize;
        // Content smaller than the view makes b larger than a, and std::clamp needs its low bound
        // first.
        float target = std::clamp(cMin + screenDelta[axis], std::min(a, b), std::max(a, b));
        // anchoredPosition is in the parent's units, so the screen distance is divided by its
        // scale.
        c->anchoredPosition[axis] += (target - cMin) / ParentScale(*c, axis);
    }
    RebuildLayoutNow(*rt);
    SyncScrollbar();
}

void ScrollView::SyncScrollbar() {
    auto* bar = verticalScrollbar.Get();
    float cMin, cSize, vMin, vSize;
    if (!bar || !Extents(1, cMin, cSize, vMin, vSize)) return;
    bar->SetHandleSize(cSize > 0 ? std::min(1.0f, vSize / cSize) : 1);
    bar->SetWithoutNotify(cSize <= vSize ? 1 : (vMin - cMin) / (cSize - vSize));
}

void ScrollView::OnDrag(const PointerEventData& e) { MoveContent(e.delta); }

void ScrollView::OnScroll(const PointerEventData& e) {
    auto* c = content.Get();
    if (!c) return;
    // MoveContent divides by the same scale, so a wheel step covers the same canvas distance
    // whatever the screen scale.
    MoveContent({0, -e.scrollDelta * scrollSensitivity * ParentScale(*c, 1)});
}

void ScrollView::OnEnable() {
    auto* bar = verticalScrollbar.Get();
    // The flag stays set through a disable, so enabling again doesn't add a second listener.
    if (!bar || linkedScrollbar) return;
    linkedScrollbar = true;
    bar->onValueChanged.AddListener([self = Ref<ScrollView>(this)](float v) {
        if (auto* view = self.Get(); view && view->IsActiveAndEnabled()) view->SetVerticalNormalizedPosition(v);
    });
}

}  // namespace plat::ui
