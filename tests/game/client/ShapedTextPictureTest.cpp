// Persian and Thai lines in the desktop client's picture (skips without a
// display), in the fonts the game gives those locales: Persian letters are
// drawn joined, right to left; Thai tone marks stack above the vowel they
// sit on, and take no room of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/account/StartupFixture.h"
#include "game/core/UIStuff.h"
#include "platform/desktop/Codecs.h"
#include "platform/desktop/DesktopClient.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Localization.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/ClientWindow.h"

namespace {

using plat::desktop::RgbaImage;

constexpr int kWidth = 480;
constexpr int kHeight = 270;

// The columns of a band of rows that hold ink, as runs of inked columns:
// letters that touch make one span, a gap of one clean column splits them.
struct Span {
    int x0 = 0, x1 = 0;  // x1 excluded
    int top = 0;         // highest inked row
};

bool Inked(const RgbaImage& image, int x, int y) {
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
    return p[0] > 96 && p[1] > 96 && p[2] > 96;
}

std::vector<Span> InkSpans(const RgbaImage& image, int y0, int y1) {
    std::vector<Span> spans;
    bool open = false;
    for (int x = 0; x < image.width; ++x) {
        int top = -1;
        for (int y = y0; y < y1 && top < 0; ++y)
            if (Inked(image, x, y)) top = y;
        if (top < 0) {
            open = false;
            continue;
        }
        if (!open) spans.push_back({x, x, top});
        open = true;
        spans.back().x1 = x + 1;
        spans.back().top = std::min(spans.back().top, top);
    }
    return spans;
}

class ShapedTextPictureTest : public testing_support::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        client = testing_support::OpenSmallClient(*world, error, kWidth, kHeight);
        if (!client) GTEST_SKIP() << "no display: " << error;
        Open();
    }
    void TearDown() override {
        client.reset();
        StartupTest::TearDown();
    }

    // Selects the locale and waits for its table.
    void UseLocale(const std::string& code) {
        plat::ui::Localization& localization = world->State<plat::ui::Localization>();
        const auto& locales = localization.AvailableLocales();
        for (size_t i = 0; i < locales.size(); ++i)
            if (locales[i].code == code) localization.SelectLocale(static_cast<int>(i));
        for (int i = 0; i < 10 && !localization.IsInitialised(); ++i) client->Frame(1.0 / 60.0);
        ASSERT_EQ(localization.SelectedLocale().substr(localization.SelectedLocale().size() - 4), "(" + code + ")");
    }

    // White text, in the selected locale's message font, across the middle
    // of a black screen above everything else.
    plat::ui::Text* ShowLine(const std::string& line, plat::ui::RtlMode rtl) {
        auto* root = world->CreateGameObject("Shaped Line Canvas");
        root->AddComponent<plat::ui::RectTransform>();
        root->AddComponent<plat::ui::Canvas>()->sortingOrder = 32000;
        auto* back = world->CreateGameObject("Back", &root->transform);
        auto* backRect = back->AddComponent<plat::ui::RectTransform>();
        backRect->anchorMin = {0, 0};
        backRect->anchorMax = {1, 1};
        back->AddComponent<plat::ui::Image>()->color = {0, 0, 0, 1};
        auto* obj = world->CreateGameObject("Line", &root->transform);
        auto* rect = obj->AddComponent<plat::ui::RectTransform>();
        rect->sizeDelta = {kWidth - 20.0f, 80};
        auto* text = obj->AddComponent<plat::ui::Text>();
        game::UIStuff::SetCorrectFontFor(*text, false);
        text->fontSize = 48;
        text->color = {1, 1, 1, 1};
        text->alignment = plat::ui::TextAnchor::MiddleCenter;
        text->rtl = rtl;
        text->text = line;
        return text;
    }

    RgbaImage Picture(const std::string& name) {
        client->Frame(1.0 / 60.0);  // lays the new canvas out
        client->Frame(1.0 / 60.0, true);
        RgbaImage image = client->Captured();
        testing_support::Keep(image, name);
        return image;
    }

    std::unique_ptr<plat::desktop::DesktopClient> client;
};

// "ب بستنی": a lone letter, then a word of five letters that all join. Right
// to left, the lone letter stands at the right; the word is one unbroken
// stroke, where letters in their isolated forms would leave gaps.
TEST_F(ShapedTextPictureTest, APersianLineIsDrawnJoinedAndRightToLeft) {
    UseLocale("fa");
    const plat::ui::Text* text = ShowLine("ب بستنی", plat::ui::RtlMode::Forced);
    ASSERT_TRUE(text->font && text->font->HasFace()) << "the Persian font is installed (fonts-noto-core)";
    const RgbaImage image = Picture("persian-line.png");
    const std::vector<Span> spans = InkSpans(image, kHeight / 2 - 40, kHeight / 2 + 40);
    ASSERT_EQ(spans.size(), 2u) << "one span for the word and one for the letter";
    const int word = spans[0].x1 - spans[0].x0, letter = spans[1].x1 - spans[1].x0;
    EXPECT_GT(word, 2 * letter) << "the joined word is at the left, the first letter at the right";
}

// "ที ที่": the same syllable without and with a tone mark. Left to right,
// both are as wide (marks take no room), and the tone mark of the second
// stands above its vowel, higher than the first syllable's top.
TEST_F(ShapedTextPictureTest, AThaiLineStacksItsMarksInOrder) {
    UseLocale("th");
    const plat::ui::Text* text = ShowLine("ที ที่", plat::ui::RtlMode::Off);
    ASSERT_TRUE(text->font && text->font->HasFace()) << "the Thai font is installed (fonts-noto-core)";
    const RgbaImage image = Picture("thai-line.png");
    const std::vector<Span> spans = InkSpans(image, kHeight / 2 - 40, kHeight / 2 + 40);
    ASSERT_EQ(spans.size(), 2u) << "one span for each syllable";
    EXPECT_NEAR(spans[0].x1 - spans[0].x0, spans[1].x1 - spans[1].x0, 2) << "the tone mark took room";
    EXPECT_LE(spans[1].top, spans[0].top - 3) << "the tone mark is drawn over the vowel, not above it";
}

}  // namespace
