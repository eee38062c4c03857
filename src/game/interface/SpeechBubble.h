#pragma once
// The latest chat line of a player, over the avatar's head for seven
// seconds; a new line replaces it and starts the seven seconds again.
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/ui/Text.h"

namespace game {

class SpeechBubble : public plat::Component {
public:
    // ---- scene values ----
    plat::Ref<plat::GameObject> speechBubble;
    plat::Ref<plat::ui::Text> speech;

    static constexpr float kShowSeconds = 7.0f;

    void OnStart() override;
    void Say(std::string what);

    static void Describe(auto& t) {
        t.Field("speechBubble", &SpeechBubble::speechBubble).Field("speech", &SpeechBubble::speech);
        t.Method("Say", &SpeechBubble::Say);
    }

private:
    plat::Routine Show(std::string what);

    std::optional<plat::WaitSeconds> wait;
    plat::RoutineHandle running;
};

}  // namespace game
