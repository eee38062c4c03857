#include "game/core/LookAtMe.h"

#include <cstdint>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace game {

namespace {

// One search for the tagged camera a frame, shared by every billboard of the peer.
struct MainCameraOfFrame {
    uint64_t frame = UINT64_MAX;
    plat::Ref<plat::Transform> camera;
};

plat::Transform* MainCamera(const plat::Component& asking) {
    MainCameraOfFrame& found = asking.State<MainCameraOfFrame>();
    if (const uint64_t frame = asking.GetTime().FrameCount(); found.frame != frame) {
        found.frame = frame;
        plat::GameObject* main = asking.FindWithTag("MainCamera");
        found.camera.Reset(main ? &main->transform : nullptr);
    }
    return found.camera.Get();
}

}  // namespace

void LookAtMe::OnLateUpdate() {
    if (!ready) return;
    if (const plat::Transform* cam = theCamera.Get(); cam && cam->gameObject->ActiveInHierarchy()) {
        GetTransform().SetForward(cam->Forward());
        return;
    }
    // Used from the next frame on.
    theCamera.Reset(MainCamera(*this));
}

}  // namespace game
