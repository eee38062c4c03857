/*
 * Plays a subtitle's lines in one routine, with `index` as the current line. ShowSub stops the
 * previous routine and resets `index` before starting another, because two routines would advance
 * the same counter.
 */
#include "game/interface/SubtitleManager.h"

#include <algorithm>

#include "game/core/UIStuff.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Ref.h"
#include "platform/core/Time.h"

namespace game {

void SubtitleManager::OnCreate() {
    // A line without its time would never be shown for a set while; such a
    // subtitle shows only the lines that have one.
    for (const Subtitle& sub : subs)
        if (sub.wait.size() != sub.dialogue.size())
            GetLog().Error("Error: subtitle \"" + sub.name + "\" has " + std::to_string(sub.dialogue.size()) +
                           " lines but " + std::to_string(sub.wait.size()) + " times");
}

void SubtitleManager::OnEnable() {
    if (GetPrefs().GetInt("SubOFF") == 1) CanShowSubtitle = false;
}

void SubtitleManager::ShowSub(int subNum) {
    if (auto* text = dialogue.Get()) UIStuff::SetCorrectFontFor(*text, false);
    if (!CanShowSubtitle) return;
    if (subNum < 0 || subNum >= static_cast<int>(subs.size())) {
        GetLog().Error("Error: no subtitle " + std::to_string(subNum));
        return;
    }
    if (lineRoutine) StopRoutine(lineRoutine);
    index = 0;
    lineRoutine = StartRoutine(ShowLines(subNum));
}

// The counter moves on even when ShowSub returns early, so steps taken with subtitles off still
// count.
void SubtitleManager::GoToNextSub() {
    ShowSub(subIndex);
    ++subIndex;
}

plat::Routine SubtitleManager::ShowLines(int subNum) {
    const Subtitle& sub = subs[static_cast<std::size_t>(subNum)];
    // The shorter list sets the end: 3 lines with 2 times show 2 lines, and neither index runs
    // past its list.
    const std::size_t lines = std::min(sub.dialogue.size(), sub.wait.size());
    while (static_cast<std::size_t>(index) < lines) {
        if (auto* animation = dialogueAnimator.Get()) animation->Stop();
        co_await plat::NextFrame{};
        const plat::ui::LocalizedString& line = sub.dialogue[static_cast<std::size_t>(index)];
        if (auto* text = dialogue.Get()) text->SetText(line.key.empty() ? std::string() : line.Get(GetWorld()));
        if (auto* animation = dialogueAnimator.Get()) {
            animation->Stop();
            animation->Play();
        }
        co_await plat::WaitRealtime{sub.wait[static_cast<std::size_t>(index)]};
        ++index;
    }
    // Clearing the handle tells the next ShowSub that no routine is left to stop.
    lineRoutine = {};
}

void SubtitleManager::OnUpdate() {
    // Below normal time scale the animation is held and the text gets a fixed colour, while the
    // lines keep advancing in real time.
    if (GetTime().TimeScale() >= 1) return;
    if (auto* animation = dialogueAnimator.Get()) animation->Stop();
    if (auto* text = dialogue.Get()) text->color = subColor;
}

}  // namespace game
