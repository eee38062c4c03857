/*
 * Walks from an object up through its parents and applies each enabled mask to a point test or a
 * clip rectangle. A mask counts only if its object also has a RectTransform.
 */
#include "platform/ui/RectMask.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace plat::ui {

namespace {
template <class F>
void ForEachMask(const GameObject& obj, F&& f) {
    for (const Transform* t = &obj.transform; t; t = t->Parent()) {
        auto* mask = t->gameObject->GetComponent<RectMask>();
        auto* rt = t->gameObject->GetComponent<RectTransform>();
        if (mask && rt && mask->IsActiveAndEnabled()) f(*rt);
    }
}
}  // namespace

// With no mask on the way up, every point passes.
bool PassesMasks(const GameObject& obj, Vector2 screenPoint) {
    bool inside = true;
    ForEachMask(obj, [&](const RectTransform& rt) { inside = inside && rt.ContainsScreenPoint(screenPoint); });
    return inside;
}

// Leaves clip untouched when it returns false, so check the result before using it. Masks spanning
// x 0 to 100 and 40 to 160 leave 40 to 100.
bool MaskClip(const GameObject& obj, Rect& clip) {
    bool any = false;
    ForEachMask(obj, [&](const RectTransform& rt) {
        Rect r = rt.ScreenRect();
        if (!any) clip = r;
        else
            clip = Rect::MinMaxRect(std::max(clip.XMin(), r.XMin()), std::max(clip.YMin(), r.YMin()),
                                    std::min(clip.XMax(), r.XMax()), std::min(clip.YMax(), r.YMax()));
        any = true;
    });
    return any;
}

}  // namespace plat::ui
