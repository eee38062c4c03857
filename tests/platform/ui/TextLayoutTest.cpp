#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "UiTestWorld.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Utf8.h"

using namespace plat;
using namespace plat::ui;

namespace {

std::u32string VisualLine(const TextLayout& layout, size_t line) {
    std::u32string out;
    for (auto& run : layout.lines.at(line).runs) out += run.glyphs;
    return out;
}

TEST(TextLayout, ReordersRightToLeftTextByTheBaseDirection) {
    const std::string logical = "abc " + EncodeUtf8(U"\u05D0\u05D1\u05D2");  // Hebrew alef, bet, gimel
    struct Case {
        RtlMode mode;
        std::u32string visual;
        bool rtl;
    };
    const Case cases[] = {
        {RtlMode::Off, U"abc \u05D2\u05D1\u05D0", false},
        {RtlMode::Auto, U"abc \u05D2\u05D1\u05D0", false},  // first strong character is Latin
        {RtlMode::Forced, U"\u05D2\u05D1\u05D0 abc", true},
    };
    for (auto& c : cases) {
        TextLayoutSettings s;
        s.rtl = c.mode;
        TextLayout layout = LayoutText(logical, s);
        EXPECT_EQ(VisualLine(layout, 0), c.visual) << static_cast<int>(c.mode);
        EXPECT_EQ(layout.rightToLeft, c.rtl);
    }
    TextLayoutSettings autoDir;
    autoDir.rtl = RtlMode::Auto;
    EXPECT_TRUE(LayoutText(EncodeUtf8(U"\u05D0 abc"), autoDir).rightToLeft);
}

TEST(TextLayout, JoinsPersianLettersIntoTheirContextualForms) {
    TextLayoutSettings s;
    s.rtl = RtlMode::Auto;
    TextLayout layout = LayoutText(EncodeUtf8(U"\u0633\u0644\u0627\u0645"), s);  // "salam"
    std::u32string visual = VisualLine(layout, 0);
    ASSERT_FALSE(visual.empty());
    for (char32_t g : visual) EXPECT_GE(g, 0xFE70u) << "presentation form expected";
    EXPECT_TRUE(layout.rightToLeft);
}

TEST(TextLayout, FallbackMetricsWrapAtSpacesAndIgnoreMarkup) {
    TextLayoutSettings s;
    s.style.size = 10;  // fallback: 5 per letter, 2.5 per space, lines of 12
    EXPECT_FLOAT_EQ(LayoutText("aa aa", s).width, 22.5f);
    EXPECT_FLOAT_EQ(LayoutText("<color=red>aa</color> <size=10>aa</size>", s).width, 22.5f);
    s.wrapWidth = 15;
    TextLayout wrapped = LayoutText("aa aa", s);
    ASSERT_EQ(wrapped.lines.size(), 2u);
    EXPECT_FLOAT_EQ(wrapped.lines[0].width, 10);  // the space hangs
    EXPECT_FLOAT_EQ(wrapped.height, 24);
    s.wrapWidth = 12;
    EXPECT_EQ(LayoutText("aaaaaa", s).lines.size(), 3u);  // a word longer than the line breaks anywhere
    EXPECT_EQ(LayoutText("a\n\nb", s).lines.size(), 3u);
}

class FontTest : public uitest::UiTest {};

TEST_F(FontTest, RealFontsMeasureGlyphsAndMissingFilesFallBackWithAWarning) {
    auto font = world->GetAssets().Load<Font>("Fonts/MessageENG.font.json");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Name(), "MessageENG");
    if (font->HasFace()) {  // fonts-dejavu-core installed
        EXPECT_LT(font->Advance('i', 20, false), font->Advance('W', 20, false));
        EXPECT_GT(font->Advance('W', 20, true), font->Advance('W', 20, false));
    }
    world->GetAssets().PutJson("Fonts/Gone.font.json", {{"file", "/nonexistent/Gone.ttf"}});
    auto gone = world->GetAssets().Load<Font>("Fonts/Gone.font.json");
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->HasFace());
    EXPECT_TRUE(world->GetLog().Contains(LogLevel::Warning, "Gone.ttf"));
    EXPECT_FLOAT_EQ(gone->Advance('W', 20, false), 10);
    EXPECT_FLOAT_EQ(gone->LineHeight(20), 24);
}

TEST_F(FontTest, TheTenLocaleFontsOfTheContentLoad) {
    for (const char* kind : {"Title", "Message"})
        for (const char* locale : {"ENG", "FA", "RU", "TH", "JA"}) {
            std::string name = std::string(kind) + locale;
            auto font = world->GetAssets().Load<Font>("Fonts/" + name + ".font.json");
            ASSERT_TRUE(font) << name;
            EXPECT_EQ(font->Name(), name);
            EXPECT_GT(font->LineHeight(20), 0);
        }
}

// The Persian and Thai fonts have no Latin letters: their fallback font draws
// them, in a line of their own and beside Persian, and measures them.
TEST_F(FontTest, LettersAFontLacksComeFromItsFallbackFont) {
    auto latin = world->GetAssets().Load<Font>("Fonts/MessageENG.font.json");
    ASSERT_TRUE(latin);
    for (const char* name : {"MessageFA", "TitleFA", "MessageTH", "TitleTH"}) {
        SCOPED_TRACE(name);
        auto font = world->GetAssets().Load<Font>(std::string("Fonts/") + name + ".font.json");
        ASSERT_TRUE(font);
        if (!font->HasFace() || !latin->HasFace()) GTEST_SKIP() << "fonts-noto-core is not installed";
        EXPECT_FALSE(font->HasGlyph(U'A'));
        EXPECT_NE(&font->For(U'A'), font.get());
        EXPECT_TRUE(font->For(U'A').HasGlyph(U'A'));
        EXPECT_GT(font->Advance(U'A', 40, false), 0.0f);
    }
    auto persian = world->GetAssets().Load<Font>("Fonts/MessageFA.font.json");
    EXPECT_EQ(&persian->For(U'\u0628'), persian.get());
    EXPECT_FLOAT_EQ(persian->Advance(U'A', 40, false), latin->Advance(U'A', 40, false));

    // Beside Persian, the Latin word is laid out by code point (no shaped
    // glyphs of a font that lacks it), the Persian word is shaped.
    TextLayoutSettings s;
    s.font = persian.get();
    s.style.size = 40;
    s.rtl = RtlMode::Forced;
    const TextLayout mixed = LayoutText(EncodeUtf8(U"\u0628\u0628 ok"), s);
    ASSERT_GE(mixed.lines.at(0).runs.size(), 2u);
    const LaidOutRun& word = mixed.lines[0].runs.front();
    EXPECT_EQ(word.glyphs, U"ok");
    EXPECT_TRUE(word.shaped.empty());
    EXPECT_NEAR(word.width, latin->Advance(U'o', 40, false) + latin->Advance(U'k', 40, false), 0.01f);
    EXPECT_FALSE(mixed.lines[0].runs.back().shaped.empty());
}

TEST_F(FontTest, TextPreferredSizeIsTheUnwrappedWidthAndTheWrappedHeight) {
    auto* canvas = MakeCanvas();
    auto* rt = MakeRect("Label", canvas, {100, 30});
    auto* text = rt->gameObject->AddComponent<Text>();
    text->fontSize = 10;
    text->text = "<b>aaaa aaaa</b> aaaa";  // no font: fallback metrics
    world->Step(1);
    const float boldWidening = 10.0f / 24;
    EXPECT_FLOAT_EQ(text->PreferredWidth(), 9 * boldWidening + 8 * 5 + 2.5f + 2.5f + 4 * 5);
    EXPECT_FLOAT_EQ(text->PreferredHeight(), 12);  // fits the 100 wide rect
    text->text = "aaaa aaaa aaaa aaaa aaaa";       // 110 wide
    EXPECT_FLOAT_EQ(text->PreferredHeight(), 24);
}

}  // namespace

namespace {

// With the content's Persian and Thai fonts, lines of those scripts come out
// as the font's own glyphs: a joined letter is a different glyph from the
// same letter alone, pieces run left to right in visual order, a Thai tone
// mark takes its high form over a vowel and adds no width. Without a face
// nothing is shaped.
TEST_F(FontTest, PersianAndThaiRunsAreShapedWithTheFontsOwnGlyphs) {
    auto persian = world->GetAssets().Load<Font>("Fonts/MessageFA.font.json");
    auto thai = world->GetAssets().Load<Font>("Fonts/MessageTH.font.json");
    ASSERT_TRUE(persian && thai);
    if (!persian->HasFace() || !thai->HasFace()) GTEST_SKIP() << "fonts-noto-core is not installed";
    auto shaped = [](const Font& font, const std::u32string& text, RtlMode rtl) {
        TextLayoutSettings s;
        s.font = &font;
        s.style.size = 40;
        s.rtl = rtl;
        return LayoutText(EncodeUtf8(text), s);
    };
    auto glyphs = [](const TextLayout& layout) {
        std::vector<ShapedGlyph> out;
        for (const auto& run : layout.lines.at(0).runs) out.insert(out.end(), run.shaped.begin(), run.shaped.end());
        return out;
    };

    // Beh alone, then three behs in a row: initial, medial and final forms.
    const auto alone = glyphs(shaped(*persian, U"\u0628", RtlMode::Forced));
    const TextLayout rowLayout = shaped(*persian, U"\u0628\u0628\u0628", RtlMode::Forced);
    const auto row = glyphs(rowLayout);
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_EQ(row.size(), 3u);
    for (const ShapedGlyph& g : row) EXPECT_NE(g.index, alone[0].index) << "joined letters use their joining forms";
    EXPECT_EQ(std::set<uint32_t>({row[0].index, row[1].index, row[2].index}).size(), 3u);
    EXPECT_LT(row[0].x, row[1].x);
    EXPECT_LT(row[1].x, row[2].x);

    // A Latin word inside a Persian line keeps its own order, at the left of
    // the Persian word that follows it in logical order.
    const TextLayout mixed = shaped(*persian, U"\u0628\u0628 ok", RtlMode::Forced);
    ASSERT_FALSE(mixed.lines.at(0).runs.empty());
    EXPECT_EQ(mixed.lines[0].runs.front().glyphs, U"ok");

    // Tho thahan with sara ii, then the same with mai ek over the vowel; and
    // mai ek on the bare consonant, where the font lowers it.
    const TextLayout plain = shaped(*thai, U"\u0E17\u0E35", RtlMode::Off);
    const TextLayout marked = shaped(*thai, U"\u0E17\u0E35\u0E48", RtlMode::Off);
    const auto markedGlyphs = glyphs(marked);
    const auto bareMark = glyphs(shaped(*thai, U"\u0E17\u0E48", RtlMode::Off));
    ASSERT_EQ(markedGlyphs.size(), 3u);
    ASSERT_EQ(bareMark.size(), 2u);
    EXPECT_NEAR(marked.width, plain.width, 0.01f) << "marks take no room";
    EXPECT_NE(markedGlyphs[2].index, bareMark[1].index) << "the tone mark over a vowel is the high one";
    EXPECT_LT(markedGlyphs[0].x, markedGlyphs[1].x);

    // Fallback metrics shape nothing, so headless layouts stay as they were.
    TextLayoutSettings bare;
    bare.rtl = RtlMode::Forced;
    const TextLayout unshaped = LayoutText(EncodeUtf8(U"\u0628\u0628\u0628"), bare);
    for (const auto& run : unshaped.lines.at(0).runs) EXPECT_TRUE(run.shaped.empty());
}

}  // namespace
