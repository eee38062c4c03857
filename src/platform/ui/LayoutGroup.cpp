/*
 * Measures and positions the children of a layout group, one axis per call. PreferredSize sums
 * child sizes along the main axis and takes the largest across it, while Arrange writes each
 * child's anchors, size and position. Both read child sizes through ChildSize, so on a controlled
 * axis the children's preferred sizes must be found first, and Arrange also needs the group's own
 * rect solved on that axis.
 */
#include "platform/ui/LayoutGroup.h"

#include <algorithm>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace plat::ui {

namespace {

std::vector<RectTransform*> LaidOutChildren(const RectTransform& self) {
    std::vector<RectTransform*> out;
    for (Transform* c : self.GetTransform().Children())
        if (c->gameObject->ActiveInHierarchy())
            if (auto* rt = c->gameObject->GetComponent<RectTransform>()) out.push_back(rt);
    return out;
}

float PaddingStart(const RectOffset& p, int axis) { return axis == 0 ? p.left : p.top; }
float PaddingSum(const RectOffset& p, int axis) { return axis == 0 ? p.left + p.right : p.top + p.bottom; }

// Puts a child at `pos` from the parent's left (x) or top (y) edge.
void Place(RectTransform& child, int axis, float pos, float size) {
    float anchor = axis == 0 ? 0.0f : 1.0f;
    child.anchorMin[axis] = anchor;
    child.anchorMax[axis] = anchor;
    child.sizeDelta[axis] = size;
    // Anchored y grows upward, so a distance from the top turns negative: pos 10, size 40 and
    // pivot.y 0.5 give -(10 + 20) = -30.
    child.anchoredPosition[axis] = axis == 0 ? pos + child.pivot.x * size : -(pos + (1 - child.pivot.y) * size);
}

}  // namespace

float LayoutGroup::ChildSize(const RectTransform& child, int axis) const {
    return Controls(axis) ? child.PreferredSize()[axis] : child.GetRect().Size()[axis];
}

float LayoutGroup::PreferredSize(const RectTransform& self, int axis) const {
    auto children = LaidOutChildren(self);
    float total = 0;
    for (auto* c : children)
        total = axis == MainAxis() ? total + ChildSize(*c, axis) : std::max(total, ChildSize(*c, axis));
    // Gaps lie only between children; without the size check an empty group would wrap the
    // unsigned 0 - 1.
    if (axis == MainAxis() && children.size() > 1) total += spacing * static_cast<float>(children.size() - 1);
    return PaddingSum(padding, axis) + total;
}

void LayoutGroup::Arrange(RectTransform& self, int axis) const {
    auto children = LaidOutChildren(self);
    if (children.empty()) return;
    float available = self.GetRect().Size()[axis] - PaddingSum(padding, axis);
    float start = PaddingStart(padding, axis);
    if (axis != MainAxis()) {
        for (auto* c : children) {
            float size = Controls(axis) && Expands(axis) ? available : ChildSize(*c, axis);
            Place(*c, axis, start, size);
        }
        return;
    }
    float used = spacing * static_cast<float>(children.size() - 1);
    for (auto* c : children) used += ChildSize(*c, axis);
    // With 300 available, 240 used and three children, each slot grows by 20; overfull groups get
    // 0, so children never shrink.
    float extra = Expands(axis) ? std::max(0.0f, available - used) / static_cast<float>(children.size()) : 0;
    float pos = start;
    for (auto* c : children) {
        float size = ChildSize(*c, axis);
        // An uncontrolled child keeps its size, yet its slot still widens by extra.
        Place(*c, axis, pos, Controls(axis) ? size + extra : size);
        pos += size + extra + spacing;
    }
}

}  // namespace plat::ui
