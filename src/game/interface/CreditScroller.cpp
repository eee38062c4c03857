/*
 * Moves the scrollbar from 1 towards 0 at 0.04 a second, about 25 s for the whole way. Wait gates
 * the motion and release holds the pending delayed start.
 */
#include "game/interface/CreditScroller.h"

#include "platform/core/Time.h"

namespace game {

void CreditScroller::OnEnable() {
    if (auto* bar = MyScroll.Get()) bar->SetWithoutNotify(1);
    Wait = true;
    if (release) StopRoutine(release);
    release = InvokeAfter(2, [this] {
        Wait = false;
        release = {};
    });
}

void CreditScroller::OnUpdate() {
    if (Wait) return;
    if (auto* bar = MyScroll.Get()) bar->SetWithoutNotify(bar->Value() - 0.04f * GetTime().DeltaTime());
}

void CreditScroller::Drag() {
    Wait = true;
    // A start still pending would otherwise clear Wait and scroll on after the drag.
    if (release) StopRoutine(release);
    release = {};
}

}  // namespace game
