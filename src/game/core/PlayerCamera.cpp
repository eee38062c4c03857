/*
 * Eases this object toward a followed transform each frame and, while there is none, looks for one
 * among the children of playersParent, which Step also walks to switch the view.
 */
#include "game/core/PlayerCamera.h"

#include <algorithm>

#include "game/core/CommonVars.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneGraph.h"
#include "platform/core/Time.h"
#include "platform/net/NetworkObject.h"

namespace game {

void PlayerCamera::OnUpdate() {
    if (const plat::Transform* target = cameraTarget.Get()) {
        plat::Transform& me = GetTransform();
        // Capped at 1 so a long frame lands on the target, not past it: with followPower 5, 0.3 s
        // gives 1.5, cut to 1.
        const float k = std::clamp(GetTime().DeltaTime() * followPower, 0.0f, 1.0f);
        me.SetPosition(me.Position() + (target->Position() - me.Position()) * k);
        return;
    }
    if (ActiveScene().name == "Menu") return;
    const plat::Transform* players = CommonVars::Get().playersParent.Get();
    if (!players) return;
    // Reached only without a target, so a change of died alone doesn't move the camera off a
    // player it still follows.
    if (!CommonVars::Get().died) {
        for (plat::Transform* child : players->Children()) {
            const auto* obj = child->gameObject->GetComponent<plat::net::NetworkObject>();
            if (obj && obj->HasInputAuthority()) {
                cameraTarget.Reset(child);
                return;
            }
        }
    } else if (players->ChildCount() > 0) {
        cameraTarget.Reset(players->GetChild(0));
    }
}

void PlayerCamera::Step(int by) {
    const plat::Transform* players = CommonVars::Get().playersParent.Get();
    const plat::Transform* target = cameraTarget.Get();
    if (!players || !target || players->ChildCount() == 0) return;
    const auto& children = players->Children();
    auto it = std::find(children.begin(), children.end(), target);
    if (it == children.end()) return;  // the followed object is no player
    const auto n = static_cast<long>(children.size());
    // In C++ % keeps the sign, so n is added first: from index 0 of 4, by = -1 gives 3, the last
    // child.
    const long i = ((it - children.begin()) + by + n) % n;
    cameraTarget.Reset(children[static_cast<size_t>(i)]);
}

void PlayerCamera::NextPlayer() { Step(1); }
void PlayerCamera::PreviousPlayer() { Step(-1); }

}  // namespace game
