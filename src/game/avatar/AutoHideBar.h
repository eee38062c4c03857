#pragma once
// A bar that slides into view when its fill changes and slides away again
// when it has not changed for a while. It waits and slides on real time, so
// it also hides while the game is paused.
#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace game {

class AutoHideBar : public plat::Component {
public:
    plat::Ref<plat::ui::Image> bar;
    float hideAfter = 10;
    float height = 20;
    float slideTime = 0.25f;

    // Run-time.
    plat::Ref<plat::ui::RectTransform> rect;
    float lastFill = 0;

    void Show() { SlideTo(height); }
    void Hide() { SlideTo(0); }
    void RestartHideTimer();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("bar", &AutoHideBar::bar).Field("hideAfter", &AutoHideBar::hideAfter);
        t.Field("height", &AutoHideBar::height).Field("slideTime", &AutoHideBar::slideTime);
        t.Method("Show", &AutoHideBar::Show).Method("Hide", &AutoHideBar::Hide);
        t.Method("RestartHideTimer", &AutoHideBar::RestartHideTimer);
    }

private:
    void SlideTo(float target);
    plat::Routine Slide(float target);
    plat::Routine HideLater();
    plat::RoutineHandle slide, pendingHide;
};

}  // namespace game
