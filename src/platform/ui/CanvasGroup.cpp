/*
 * Combines the settings of the CanvasGroups on an object and its ancestors, with one shared walk
 * feeding three small folds. With no enabled group the results are alpha 1 and true.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/GameObject.h"

namespace plat::ui {

namespace {
template <class F>
void ForEachGroup(const GameObject& obj, F&& f) {
    // Goes right up to the root; a disabled group is skipped without ending the walk.
    for (const Transform* t = &obj.transform; t; t = t->Parent())
        for (auto* g : t->gameObject->GetComponents<CanvasGroup>())
            if (g->Enabled()) f(*g);
}
}  // namespace

float GroupAlpha(const GameObject& obj) {
    float a = 1;
    // Alphas multiply, so 0.5 inside 0.5 gives 0.25.
    ForEachGroup(obj, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool GroupsInteractable(const GameObject& obj) {
    bool on = true;
    ForEachGroup(obj, [&](const CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool GroupsBlockRaycasts(const GameObject& obj) {
    bool on = true;
    ForEachGroup(obj, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

}  // namespace plat::ui
