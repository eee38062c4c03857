#pragma once
// Cycles the colours of texts and images, in list order or at random, every
// `waitTime` seconds while enabled.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/math/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

class ColorfulUI : public plat::Component {
public:
    // ---- scene values ----
    std::vector<plat::Ref<plat::ui::Text>> texts;
    std::vector<plat::Ref<plat::ui::Image>> images;
    std::vector<plat::Color> colors;
    float waitTime = 1;
    bool waitInRealtime = false;
    bool randomize = false;

    // ---- state ----
    int j = 0;

    // One colour step.
    void Step();

    void OnEnable() override { StartRoutine(Cycle()); }
    void OnDisable() override { StopAllRoutines(); }

    static void Describe(auto& t) {
        t.Field("texts", &ColorfulUI::texts)
            .Field("images", &ColorfulUI::images)
            .Field("colors", &ColorfulUI::colors)
            .Field("waitTime", &ColorfulUI::waitTime)
            .Field("waitInRealtime", &ColorfulUI::waitInRealtime)
            .Field("randomize", &ColorfulUI::randomize);
    }

private:
    plat::Routine Cycle();
    // A colour of the list that differs from `previous`; the first draw when
    // none does.
    plat::Color DrawOtherThan(const plat::Color& previous);

    plat::Color previousTextColor;
    plat::Color previousImageColor;
};

// Equal when the squared difference of the four components is below 1e-10.
bool SameColor(const plat::Color& a, const plat::Color& b);

}  // namespace game
