/*
 * Finds canvases by walking up the parent chain and ties each canvas's enabled time to its
 * registration with UiSystem. The nearest canvas decides sorting roots, while the topmost one
 * supplies the scale factor.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UiSystem.h"

namespace plat::ui {

Canvas* CanvasOf(const GameObject& obj) {
    for (const Transform* t = &obj.transform; t; t = t->Parent())
        if (auto* c = t->gameObject->GetComponent<Canvas>()) return c;
    return nullptr;
}

bool Canvas::IsSortingRoot() const {
    const Transform* parent = GetTransform().Parent();
    // The search starts at the parent, since starting here would find this canvas itself.
    return overrideSorting || !parent || !CanvasOf(*parent->gameObject);
}

float Canvas::ScaleFactor() const {
    const Canvas* root = this;
    // Keeps overwriting root on the way up, so the topmost canvas wins.
    for (const Transform* t = GetTransform().Parent(); t; t = t->Parent())
        if (auto* c = t->gameObject->GetComponent<Canvas>()) root = c;
    return root->scaleFactor;
}

Canvas* Canvas::RootCanvas() {
    Canvas* root = this;
    for (Transform* t = GetTransform().Parent(); t; t = t->Parent())
        if (auto* c = t->gameObject->GetComponent<Canvas>()) root = c;
    return root;
}

void Canvas::ForceUpdateCanvases() { RebuildLayout(GetWorld()); }

// The UI service starts with the first canvas.
void Canvas::OnEnable() { State<UiSystem>().AddCanvas(*this); }

void Canvas::OnDisable() {
    // FindState may give null, in which case there is nothing to unregister from.
    if (auto* ui = FindState<UiSystem>()) ui->RemoveCanvas(*this);
}

}  // namespace plat::ui
