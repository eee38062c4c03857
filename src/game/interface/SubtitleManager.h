#pragma once
// Localised subtitles: each subtitle is a list of lines shown one after the
// other, each for its own number of real-time seconds, with the dialogue
// animation played from the start for every line. The preference "SubOFF"
// set to 1 turns them off.
#include <string>
#include <vector>

#include "platform/anim/Animation.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/math/Color.h"
#include "platform/ui/Localization.h"
#include "platform/ui/Text.h"

namespace game {

struct Subtitle {
    std::string name;
    std::vector<plat::ui::LocalizedString> dialogue;
    std::vector<float> wait;  // seconds per line

    static void Describe(auto& s) {
        s.Field("name", &Subtitle::name).Field("dialogue", &Subtitle::dialogue).Field("wait", &Subtitle::wait);
    }
};

class SubtitleManager : public plat::Component {
public:
    // ---- scene values ----
    plat::Ref<plat::ui::Text> dialogue;
    plat::Ref<plat::Animation> dialogueAnimator;
    std::vector<Subtitle> subs;
    plat::Color subColor;
    int subIndex = 0;

    // ---- state ----
    int index = 0;
    bool CanShowSubtitle = true;

    void ShowSub(int subNum);
    void GoToNextSub();

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("dialogue", &SubtitleManager::dialogue)
            .Field("dialogueAnimator", &SubtitleManager::dialogueAnimator)
            .Field("subs", &SubtitleManager::subs)
            .Field("subColor", &SubtitleManager::subColor)
            .Field("subIndex", &SubtitleManager::subIndex);
        t.Method("ShowSub", &SubtitleManager::ShowSub).Method("GoToNextSub", &SubtitleManager::GoToNextSub);
    }

private:
    plat::Routine ShowLines(int subNum);

    plat::RoutineHandle lineRoutine;
};

}  // namespace game
