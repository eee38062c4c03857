/*
 * Keeps the accept button locked while a reading countdown runs. Enabling the component restarts
 * the countdown, each update takes the frame time off it, and the first update that finds it used
 * up unlocks the button and records the rules as read in AccountInfo.
 */
#include "game/account/RulesPanel.h"

#include <cmath>
#include <string>

#include "game/core/AccountInfo.h"
#include "platform/core/Format.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace game {

void RulesPanel::OnEnable() {
    // The label is looked up on the button's first child. Without one the countdown still runs and
    // unlocks, only without text.
    acceptButtonText.Reset();
    if (plat::ui::Button* button = acceptButton.Get())
        if (plat::Transform* first = button->GetTransform().GetChild(0))
            acceptButtonText.Reset(first->gameObject->GetComponent<plat::ui::Text>());
    if (plat::ui::Button* button = acceptButton.Get()) button->interactable = false;
    // Each enable begins with the full time, so reopening the panel midway does not shorten the
    // wait.
    timer = kReadingSeconds;
    counting = true;
}

void RulesPanel::SetAnimatorBasedOnRepeatedReading() {
    if (repeatedReading) return;
    if (plat::Animator* animator = actualPanel.Get()) animator->SetTrigger("Wake Up");
}

void RulesPanel::OnUpdate() {
    if (!counting) return;
    if (timer > 0) {
        timer -= GetTime().DeltaTime();
        if (plat::ui::Text* text = acceptButtonText.Get())
            text->SetText("^ Please read " + plat::FormatN0(std::max(timer, 0.0f)));
        return;
    }
    // The first frame at or past zero unlocks, however long that frame was.
    counting = false;
    timer = -2;
    if (plat::ui::Text* text = acceptButtonText.Get()) text->SetText("I Agree");
    if (plat::ui::Button* button = acceptButton.Get()) button->interactable = true;
    AccountInfo::Get().read_rules = true;
}

}  // namespace game
