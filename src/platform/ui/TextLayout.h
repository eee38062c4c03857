#pragma once
// Text layout: markup to styled runs, Arabic joining and bidi reordering
// with fribidi, measuring with the font's advances, greedy word wrapping.
// Runs of Arabic-script or Thai text are shaped with harfbuzz when the font
// has a face, so joining forms and marks come from the font's own tables;
// without a face (fallback metrics) nothing is shaped and the layout stays
// the same everywhere.
// Components keep the logical string; only this layout holds the visual
// order, line by line, for drawing and for preferred sizes.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/RichText.h"

namespace plat::ui {

enum class RtlMode { Off, Auto, Forced };  // base direction LTR, from the first strong character, RTL
constexpr auto EnumEntries(RtlMode*) {
    using enum RtlMode;
    return std::array<std::pair<std::string_view, RtlMode>, 3>{{{"Off", Off}, {"Auto", Auto}, {"Forced", Forced}}};
}

struct TextLayoutSettings {
    const Font* font = nullptr;  // null: fallback metrics
    TextStyle style;             // base colour, bold and size
    bool richText = true;
    RtlMode rtl = RtlMode::Off;
    float wrapWidth = 0;  // 0 or less: no wrapping
};

struct LaidOutRun {
    std::u32string glyphs;  // visual order, after Arabic shaping
    // Set for shaped runs (one direction each): the glyphs to draw instead
    // of `glyphs`, left to right.
    std::vector<ShapedGlyph> shaped;
    TextStyle style;
    float x = 0;  // from the line's left edge
    float width = 0;
};

struct LaidOutLine {
    std::vector<LaidOutRun> runs;  // left to right
    float width = 0;
    float height = 0;
};

struct TextLayout {
    std::vector<LaidOutLine> lines;
    float width = 0;           // widest line
    float height = 0;          // all lines
    bool rightToLeft = false;  // resolved base direction of the first paragraph
};

TextLayout LayoutText(std::string_view text, const TextLayoutSettings& settings);

}  // namespace plat::ui
