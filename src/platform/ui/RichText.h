#pragma once
// Text markup: <color=name|#RRGGBB|#RRGGBBAA>, <b>, <size=N> and <noparse>.
// A closing tag pops the nearest open tag of its kind, so mis-nested markup
// such as "<b><color=white>x</b></color>" still styles "x" as meant. An
// unmatched closing tag is dropped; an unknown or malformed tag is literal.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"

namespace plat::ui {

struct TextStyle {
    Color color = Color::White();
    bool bold = false;
    float size = 14;
    bool operator==(const TextStyle&) const = default;
};

struct StyledRun {
    std::string text;  // literal UTF-8, markup removed
    TextStyle style;
};

// Runs of literal text in order; neighbours with the same style are merged.
std::vector<StyledRun> ParseRichText(std::string_view markup, const TextStyle& base);

// The text with its markup removed; escaped parts stay literal.
std::string PlainText(std::string_view markup);

// Makes outside text (names, chat, backend strings) show literally inside
// rich text: wraps it in <noparse> and breaks up any "</noparse>" inside.
std::string EscapeMarkup(std::string_view text);

}  // namespace plat::ui
