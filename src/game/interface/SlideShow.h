#pragma once
// Two stacked images cross-fade through a list of slides, in order or at
// random, resting `waitTime` seconds on each.
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Sprite.h"

namespace game {

class SlideShow : public plat::Component {
public:
    // ---- scene values ----
    float waitTime = 3;
    std::vector<plat::AssetRef<plat::ui::Sprite>> slides;
    plat::Ref<plat::ui::RawImage> currentSlide;
    plat::Ref<plat::ui::RawImage> nextSlide;
    bool random = false;

    // ---- state ----
    int index = 0;
    int randomIndex = 0;
    bool fade = false;

    void OnEnable() override { fade = true; }
    void OnUpdate() override;

    static void Describe(auto& t) {
        t.Field("waitTime", &SlideShow::waitTime)
            .Field("slides", &SlideShow::slides)
            .Field("currentSlide", &SlideShow::currentSlide)
            .Field("nextSlide", &SlideShow::nextSlide)
            .Field("random", &SlideShow::random);
    }

private:
    void NextPair();
    plat::Routine RestThenFade();
};

}  // namespace game
