#pragma once
// The rules panel: the accept button unlocks after a 10-second countdown,
// and accepting marks the rules as read.
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace game {

class RulesPanel : public plat::Component {
public:
    bool repeatedReading = false;
    plat::Ref<plat::ui::Button> acceptButton;
    plat::Ref<plat::Animator> actualPanel;
    plat::Ref<plat::ui::Text> acceptButtonText;
    float timer = -2;

    static constexpr float kReadingSeconds = 10;

    void ReadingAgain(bool again) { repeatedReading = again; }
    void SetAnimatorBasedOnRepeatedReading();

    void OnEnable() override;
    void OnUpdate() override;

    static void Describe(auto& t) {
        using R = RulesPanel;
        t.Field("repeatedReading", &R::repeatedReading).Field("acceptButton", &R::acceptButton);
        t.Field("actualPanel", &R::actualPanel);
        t.Method("ReadingAgain", &R::ReadingAgain);
        t.Method("SetAnimatorBasedOnRepeatedReading", &R::SetAnimatorBasedOnRepeatedReading);
    }

private:
    bool counting = false;  // a countdown runs and has not unlocked yet
};

}  // namespace game
