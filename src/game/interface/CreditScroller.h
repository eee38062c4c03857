#pragma once
// The credits scroll down by themselves 2 s after they open, until the player
// drags the scrollbar.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/ui/Scrollbar.h"

namespace game {

class CreditScroller : public plat::Component {
public:
    plat::Ref<plat::ui::Scrollbar> MyScroll;
    bool Wait = true;

    void Drag();

    void OnEnable() override;
    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("MyScroll", &CreditScroller::MyScroll);
        t.Method("Drag", &CreditScroller::Drag);
    }

private:
    plat::RoutineHandle release;
};

}  // namespace game
