#pragma once
// Alpha, interactability and raycast blocking for a subtree; each is
// combined with every CanvasGroup above.
#include "platform/core/Component.h"

namespace plat::ui {

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    static void Describe(auto& t) {
        t.Field("alpha", &CanvasGroup::alpha);
        t.Field("interactable", &CanvasGroup::interactable);
        t.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    }
};

// Over the enabled groups at and above the object.
float GroupAlpha(const GameObject& obj);
bool GroupsInteractable(const GameObject& obj);
bool GroupsBlockRaycasts(const GameObject& obj);

}  // namespace plat::ui
