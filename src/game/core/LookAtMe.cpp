#include "game/core/LookAtMe.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace game {

void LookAtMe::OnLateUpdate() {
    if (!ready) return;
    if (const plat::Transform* cam = theCamera.Get(); cam && cam->gameObject->ActiveInHierarchy()) {
        GetTransform().SetForward(cam->Forward());
        return;
    }
    // Used from the next frame on.
    plat::GameObject* main = GetWorld().FindWithTag("MainCamera");
    theCamera.Reset(main ? &main->transform : nullptr);
}

}  // namespace game
