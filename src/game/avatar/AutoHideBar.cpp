/*
 * Watches the fill of an image and animates this object's height. Two routines share the work: one
 * waits to hide, the other slides, and each is stopped before its successor starts, so one timer
 * and one slide run at a time.
 */
#include "game/avatar/AutoHideBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Time.h"

namespace game {

namespace {
// Equal within a millionth of the larger magnitude, or eight times the
// smallest positive float near zero.
bool Approximately(float a, float b) {
    // The floor keeps the tolerance above zero: for two zeros the strict comparison would
    // otherwise be 0 < 0 and call them different.
    const float tolerance = std::max(1e-6f * std::max(std::abs(a), std::abs(b)),
                                     std::numeric_limits<float>::denorm_min() * 8);
    return std::abs(b - a) < tolerance;
}
}  // namespace

void AutoHideBar::OnCreate() {
    rect.Reset(GetComponent<plat::ui::RectTransform>());
    // Taken as the starting value so the first update does not mistake the initial fill for a
    // change.
    if (plat::ui::Image* image = bar.Get()) lastFill = image->FillAmount();
}

void AutoHideBar::OnEnable() {
    Show();
    RestartHideTimer();
}

void AutoHideBar::OnDisable() {
    StopRoutine(pendingHide);
    StopRoutine(slide);
    pendingHide = {};
    slide = {};
}

// The bar redraws every frame; a changed fill shows it again.
void AutoHideBar::OnUpdate() {
    plat::ui::Image* image = bar.Get();
    if (!image || Approximately(image->FillAmount(), lastFill)) return;
    lastFill = image->FillAmount();
    Show();
    RestartHideTimer();
}

void AutoHideBar::RestartHideTimer() {
    StopRoutine(pendingHide);
    pendingHide = StartRoutine(HideLater());
}

plat::Routine AutoHideBar::HideLater() {
    co_await plat::WaitRealtime{hideAfter};
    Hide();
}

void AutoHideBar::SlideTo(float target) {
    StopRoutine(slide);
    slide = StartRoutine(Slide(target));
}

plat::Routine AutoHideBar::Slide(float target) {
    plat::ui::RectTransform* r = rect.Get();
    if (!r) co_return;
    // Starts from the present height, so a slide that interrupts another goes on without a jump.
    // From 0 to 20 in 0.25 seconds, the height is 8 after 0.1.
    const float start = r->sizeDelta.y;
    float elapsed = 0;
    while (elapsed < slideTime) {
        elapsed += GetTime().UnscaledDeltaTime();
        if (plat::ui::RectTransform* now = rect.Get())
            now->sizeDelta.y = start + (target - start) * std::min(1.0f, elapsed / slideTime);
        co_await plat::NextFrame{};
    }
    // Lands exactly on the target, also when slideTime is 0 and the loop never runs.
    if (plat::ui::RectTransform* now = rect.Get()) now->sizeDelta.y = target;
}

}  // namespace game
