/*
 * Resizes an element under its current anchors and converts points between its local rect and the
 * space of canvasMatrix. Resizing updates sizeDelta and rect at once but leaves the matrix and the
 * children as they were.
 */
#include "platform/ui/RectTransform.h"

namespace plat::ui {

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    // Anchors 0 and 1 in a parent 800 wide with size 700 give 700 - 800 = -100.
    sizeDelta[axis] = size - (anchorMax[axis] - anchorMin[axis]) * parentSize[axis];
    // The pivot stays at the local origin: pivot 0.5 and size 200 span -100 to 100.
    if (axis == 0) rect = {-pivot.x * size, rect.y, size, rect.height};
    else rect = {rect.x, -pivot.y * size, rect.width, size};
}

void RectTransform::SetSize(float width, float height) {
    SetSizeWithCurrentAnchors(0, width);
    SetSizeWithCurrentAnchors(1, height);
}

Rect RectTransform::ScreenRect() const {
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    // Rotation can make any corner the outermost one, so all four are transformed.
    for (Vector2 c : {rect.Min(), rect.Max(), Vector2{rect.XMin(), rect.YMax()}, Vector2{rect.XMax(), rect.YMin()}}) {
        Vector3 p = canvasMatrix.MultiplyPoint3x4({c.x, c.y, 0});
        lo = Min(lo, {p.x, p.y});
        hi = Max(hi, {p.x, p.y});
    }
    return Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
}

Vector2 RectTransform::ScreenCenter() const {
    Vector3 p = canvasMatrix.MultiplyPoint3x4({rect.Center().x, rect.Center().y, 0});
    return {p.x, p.y};
}

Vector2 RectTransform::ScreenToLocal(Vector2 screenPoint) const {
    Vector3 p = canvasMatrix.Inverse().MultiplyPoint3x4({screenPoint.x, screenPoint.y, 0});
    return {p.x, p.y};
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const { return rect.Contains(ScreenToLocal(screenPoint)); }

}  // namespace plat::ui
