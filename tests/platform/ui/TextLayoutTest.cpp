#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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
