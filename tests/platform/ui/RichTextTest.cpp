/*
 * Checks the markup parser, the plain-text conversion and the escaping as pure functions, with no
 * world or font. Describe flattens the parsed runs into one string, so expected results can be
 * written as a table and compared in a single step. The last test feeds escaped strings back
 * through the parser to show that they cannot change the styling around them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/RichText.h"

using namespace plat;
using namespace plat::ui;

namespace {

// Runs as "text{b,#RRGGBB,size}" with only what differs from the base style.
std::string Describe(const std::vector<StyledRun>& runs) {
    // The parser is called with {} as its style below, so this default matches it and only changes
    // made by tags are printed.
    const TextStyle base;
    std::string out;
    for (auto& r : runs) {
        if (!out.empty()) out += "|";
        out += r.text;
        std::string style;
        if (r.style.bold) style += "b";
        // Colours are written with their alpha, so red is #FF0000FF. A comma is added only when
        // something precedes, as in "b,#FFFF00FF".
        if (r.style.color != base.color) style += (style.empty() ? "#" : ",#") + r.style.color.ToHexRGBA();
        if (r.style.size != base.size)
            style += (style.empty() ? "" : ",") + std::to_string(static_cast<int>(r.style.size));
        if (!style.empty()) out += "{" + style + "}";
    }
    return out;
}

struct MarkupCase {
    const char* markup;
    const char* runs;
};

TEST(RichText, ParsesTagsByTheNestingRules) {
    // In "<color=yellow><b>x</color>y</b>z" the closing colour tag removes the colour although
    // bold was opened later, so y stays bold and z is plain. In "<color=nope>x</color>" the
    // opening tag is literal and opens nothing, so the closing one is unmatched and vanishes.
    const MarkupCase cases[] = {
        {"plain", "plain"},
        {"<b>bold</b> rest", "bold{b}| rest"},
        {"<color=red>r</color>", "r{#FF0000FF}"},
        {"<color=#00FF0080>g</color>", "g{#00FF0080}"},
        {"<size=20>big</size>", "big{20}"},
        // A closing tag pops the nearest open tag of its kind.
        {"<b><color=white>x</b></color>y", "x{b}|y"},
        {"<color=yellow><b>x</color>y</b>z", "x{b,#FFFF00FF}|y{b}|z"},
        {"<color=red>a<color=green>b</color>c</color>", "a{#FF0000FF}|b{#00FF00FF}|c{#FF0000FF}"},
        // Unmatched closing tags are dropped, unknown and malformed tags are literal.
        {"a</b>b</color>c", "abc"},
        {"<i>x</i>", "<i>x</i>"},
        {"<color=nope>x</color>", "<color=nope>x"},
        {"<size=-3>x", "<size=-3>x"},
        {"1 < 2 > 0 <", "1 < 2 > 0 <"},
        {"<b>open to the end", "open to the end{b}"},
        {"<noparse><b>x</b></noparse>!", "<b>x</b>!"},
        {"<noparse>unterminated <b>", "unterminated <b>"},
    };
    for (auto& c : cases) EXPECT_EQ(Describe(ParseRichText(c.markup, {})), c.runs) << c.markup;
}

TEST(RichText, PlainTextDropsMarkupButKeepsEscapedParts) {
    EXPECT_EQ(PlainText("<color=red>Ban:</color> <b>spam</b>"), "Ban: spam");
    EXPECT_EQ(PlainText("x" + EscapeMarkup("<b>y</b>")), "x<b>y</b>");
}

TEST(RichText, EscapedTextShowsLiterallyWhateverItHolds) {
    // A plain noparse wrapper would end at the first closing tag inside "a</noparse><b>b" and turn
    // the last b bold. Entries that stop in the middle of a tag check that they do not merge with
    // the markup that follows.
    const std::string outside[] = {"",
                                   "<b>hi</b>",
                                   "</noparse>",
                                   "a</noparse><b>b",
                                   "</noparse",
                                   "<</noparse></noparse>",
                                   "<color=red>",
                                   "<noparse>x</noparse>",
                                   "tail <"};
    for (const std::string& s : outside) {
        // The cyan wrapper makes a leak visible: text that opened or closed a tag would alter the
        // colour or weight of a run, and a swallowed closing tag would appear in the plain text.
        std::string shown = "<color=cyan>" + EscapeMarkup(s) + "</color>";
        auto runs = ParseRichText(shown, {});
        EXPECT_EQ(PlainText(shown), s) << s;
        for (auto& r : runs) {
            EXPECT_FALSE(r.style.bold) << s;
            EXPECT_EQ(r.style.color, Color::Cyan()) << s;
        }
    }
}

}  // namespace
