/*
 * Recolours texts and images in an endless routine that waits waitTime between steps. In list
 * order all of them share the colour at index j; at random each gets its own draw.
 */
#include "game/interface/ColorfulUI.h"

#include "game/interface/RandomDraw.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

namespace game {

bool SameColor(const plat::Color& a, const plat::Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

plat::Routine ColorfulUI::Cycle() {
    for (;;) {
        Step();
        if (waitInRealtime) co_await plat::WaitRealtime{waitTime};
        else co_await plat::WaitSeconds{waitTime};
    }
}

plat::Color ColorfulUI::DrawOtherThan(const plat::Color& previous) {
    plat::Random& random = GetRandom();
    auto other = DrawAdmissible(random, colors.size(), [&](std::size_t i) { return !SameColor(colors[i], previous); });
    // No other colour exists when the list has one entry or only equal ones; then any entry is
    // drawn.
    if (other) return colors[*other];
    return colors[static_cast<std::size_t>(random.RangeInt(0, static_cast<int>(colors.size()) - 1))];
}

void ColorfulUI::Step() {
    if (colors.empty()) return;  // scene content holds at least one colour
    if (!randomize) {
        // With three colours and j starting at 0, the steps show indexes 1, 2, 0. An index outside
        // the list restarts at 0.
        j = (j < 0 || j >= static_cast<int>(colors.size()) - 1) ? 0 : j + 1;
        const plat::Color& color = colors[static_cast<std::size_t>(j)];
        for (auto& text : texts)
            if (text) text->color = color;
        for (auto& image : images)
            if (image) image->color = color;
        return;
    }
    for (auto& text : texts) {
        if (!text) continue;
        // The previous colour carries over from text to text, so neighbours in the list differ
        // where the colours allow it.
        previousTextColor = DrawOtherThan(previousTextColor);
        text->color = previousTextColor;
    }
    for (auto& image : images) {
        if (!image) continue;
        previousImageColor = DrawOtherThan(previousImageColor);
        image->color = previousImageColor;
    }
}

}  // namespace game
