/*
 * Walks from an object up through its parents to the first active handler taking the event kind; a
 * null start gives null.
 */
#include "platform/ui/PointerHandler.h"

#include "platform/core/GameObject.h"

namespace plat::ui {

PointerHandler* FindHandler(GameObject* from, PointerEventKind kind) {
    for (Transform* t = from ? &from->transform : nullptr; t; t = t->Parent())
        for (auto* h : t->gameObject->GetComponents<PointerHandler>())
            if (h->IsActiveAndEnabled() && h->Handles(kind)) return h;
    return nullptr;
}

}  // namespace plat::ui
