/*
 * Say stops the running routine before it starts Show, so an earlier line's timer cannot hide a
 * newer bubble.
 */
#include "game/interface/SpeechBubble.h"

#include "platform/ui/RichText.h"

namespace game {

namespace {
plat::Routine Nothing() { co_return; }
}  // namespace

void SpeechBubble::OnStart() {
    wait = plat::WaitSeconds{kShowSeconds};
    running = StartRoutine(Nothing());
}

void SpeechBubble::Say(std::string what) {
    StopRoutine(running);
    running = StartRoutine(Show(std::move(what)));
}

plat::Routine SpeechBubble::Show(std::string what) {
    // Escaping makes tags typed in chat appear as plain text instead of styling the bubble.
    if (auto* text = speech.Get()) text->SetText(plat::ui::EscapeMarkup(what));
    if (auto* bubble = speechBubble.Get()) bubble->SetActive(true);
    co_await wait.value_or(plat::WaitSeconds{kShowSeconds});
    if (auto* bubble = speechBubble.Get()) bubble->SetActive(false);
}

}  // namespace game
