#pragma once
// Placement of a UI element inside its parent's rectangle. The layout pass
// (Layout.h) computes `rect` and the element's matrix from the anchors,
// pivot, anchored position and size delta, and writes the pivot's place
// into the object's transform; a move made through the transform is folded
// back into `anchoredPosition`. The transform's local rotation and scale
// apply to the element and everything below it.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/math/Geometry.h"
#include "platform/math/Matrix4.h"
#include "platform/math/Vector.h"

namespace plat::ui {

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};

    // Computed by the layout: the rectangle in local units around the pivot.
    const Rect& GetRect() const { return rect; }
    // Local rect space to screen pixels (screen-overlay canvases) or to the
    // root canvas's own space (world canvases).
    const Matrix4& CanvasMatrix() const { return canvasMatrix; }
    // The preferred size the last layout pass found (text, groups, sprites).
    Vector2 PreferredSize() const { return preferred; }

    // Sets sizeDelta so that the rect gets this size under the current anchors.
    void SetSize(float width, float height);
    void SetSizeWithCurrentAnchors(int axis, float size);

    Rect ScreenRect() const;  // bounding box of the four corners
    Vector2 ScreenCenter() const;
    bool ContainsScreenPoint(Vector2 screenPoint) const;
    // A screen point in local rect space.
    Vector2 ScreenToLocal(Vector2 screenPoint) const;

    static void Describe(auto& t) {
        t.Field("anchorMin", &RectTransform::anchorMin);
        t.Field("anchorMax", &RectTransform::anchorMax);
        t.Field("pivot", &RectTransform::pivot);
        t.Field("anchoredPosition", &RectTransform::anchoredPosition);
        t.Field("sizeDelta", &RectTransform::sizeDelta);
    }

private:
    friend struct LayoutSolver;
    Rect rect{-50, -50, 100, 100};
    Vector2 parentSize;
    Vector2 preferred;
    Matrix4 canvasMatrix;
    Vector3 writtenLocalPosition;
    bool placed = false;
    uint64_t solvedBy = 0;  // the layout pass that last computed this element
};

}  // namespace plat::ui
