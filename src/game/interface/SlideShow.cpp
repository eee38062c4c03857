/*
 * Fades the current image in while the next one fades out, then swaps their roles and rests in a
 * routine until `fade` is set again.
 */
#include "game/interface/SlideShow.h"

#include <algorithm>

#include "game/interface/RandomDraw.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"

namespace game {

void SlideShow::OnUpdate() {
    auto* current = currentSlide.Get();
    auto* next = nextSlide.Get();
    if (!fade || !current || !next || slides.empty()) return;
    const float step = GetTime().DeltaTime();
    next->color.a = std::max(0.0f, next->color.a - step);
    current->color.a = std::min(1.0f, current->color.a + step);
    if (next->color.a > 0) return;
    fade = false;
    // NextPair first hands the visible texture to the next image; the alphas then flip to match,
    // so the swap changes nothing on screen.
    NextPair();
    current->color.a = 0;
    next->color.a = 1;
    StartRoutine(RestThenFade());
}

void SlideShow::NextPair() {
    const int count = static_cast<int>(slides.size());
    if (!random) {
        index = index + 1 >= count ? 0 : index + 1;
        nextSlide->texture = currentSlide->texture;
        currentSlide->texture = slides[static_cast<std::size_t>(index)];
        return;
    }
    randomIndex = std::clamp(randomIndex, 0, count - 1);
    nextSlide->texture = slides[static_cast<std::size_t>(randomIndex)];
    // Only the slide at `index` is barred from the draw, so no slide follows itself; a single
    // slide would leave nothing to draw.
    if (count > 1) {
        const int shown = index;
        randomIndex = static_cast<int>(
            *DrawAdmissible(GetRandom(), slides.size(), [&](std::size_t i) { return static_cast<int>(i) != shown; }));
    }
    currentSlide->texture = slides[static_cast<std::size_t>(randomIndex)];
    index = randomIndex;
}

plat::Routine SlideShow::RestThenFade() {
    co_await plat::WaitSeconds{waitTime};
    fade = true;
}

}  // namespace game
