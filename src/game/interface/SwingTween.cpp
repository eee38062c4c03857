/*
 * Adds delta time to `elapsed` and places x at -max plus 2 * max times the folded phase: with max
 * 10, phase 0.75 gives 5.
 */
#include "game/interface/SwingTween.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"

namespace game {

float PingPong01(float t) {
    // The fold has period 2: t = 1.5 gives phase 1.5 and returns 0.5, t = 2.25 returns 0.25.
    const float phase = std::fmod(std::fabs(t), 2.0f);
    return phase <= 1 ? phase : 2 - phase;
}

void SwingTween::OnStart() {
    if (auto* rect = gameObject->GetComponent<plat::ui::RectTransform>()) {
        from = {-max, rect->anchoredPosition.y, 0};
    } else {
        const plat::Vector3 p = GetTransform().Position();
        from = {-max, p.y, p.z};
    }
}

void SwingTween::OnUpdate() {
    elapsed += GetTime().DeltaTime();
    const plat::Vector3 at = from + plat::Vector3{2 * max, 0, 0} * PingPong01(elapsed * speed);
    if (auto* rect = gameObject->GetComponent<plat::ui::RectTransform>()) rect->anchoredPosition = {at.x, at.y};
    else GetTransform().SetPosition(at);
}

}  // namespace game
