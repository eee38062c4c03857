#include <gtest/gtest.h>

#include "UiTestWorld.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/VerticalLayoutGroup.h"

using namespace plat;
using namespace plat::ui;

namespace {

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

class LayoutTest : public uitest::UiTest {
protected:
    GameObject* canvas = MakeCanvas();
    Driver ui{*world};
};

TEST_F(LayoutTest, AnchoredElementsFollowTheScalerAtEveryScreenSize) {
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1920, 1080};
    scaler->match = 0.5f;
    // Top-right corner, 10 units in from both edges.
    auto* badge = MakeRect("Badge", canvas, {200, 100}, {-10, -10}, {1, 1}, {1, 1});
    badge->pivot = {1, 1};
    // Stretched over the canvas with a 20-unit margin.
    auto* frame = MakeRect("Frame", canvas, {-40, -40}, {}, {0, 0}, {1, 1});

    ui.SetScreenSize(1920, 1080);
    EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->ScaleFactor(), 1);
    ExpectRect(badge->ScreenRect(), 1710, 970, 200, 100);
    ExpectRect(frame->ScreenRect(), 20, 20, 1880, 1040);

    ui.SetScreenSize(1280, 720);  // two thirds on both axes
    const float f = 2.0f / 3;
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->ScaleFactor(), f, 1e-5f);
    ExpectRect(badge->ScreenRect(), 1280 - 210 * f, 720 - 110 * f, 200 * f, 100 * f);
    ExpectRect(frame->GetRect(), -940, -520, 1880, 1040);  // canvas units do not change

    ui.SetScreenSize(2560, 1080);  // width ratio 4/3, height ratio 1: factor sqrt(4/3)
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->ScaleFactor(), std::sqrt(4.0f / 3), 1e-5f);
}

TEST_F(LayoutTest, TransformScaleAndMovesApplyToTheRect) {
    auto* bar = MakeRect("Boost", canvas, {100, 20}, {0, 0});
    world->Step(1);
    bar->GetTransform().SetLocalScale({0.5f, 1, 1});
    world->Step(1);
    ExpectRect(bar->ScreenRect(), 960 - 25, 540 - 10, 50, 20);
    // A move through the transform is kept as the anchored position.
    Vector3 p = bar->GetTransform().LocalPosition();
    bar->GetTransform().SetLocalPosition(p + Vector3{30, 0, 0});
    world->Step(1);
    EXPECT_FLOAT_EQ(bar->anchoredPosition.x, 30);
    bar->SetSize(500, 220);
    EXPECT_FLOAT_EQ(bar->GetRect().width, 500);
    EXPECT_FLOAT_EQ(bar->sizeDelta.y, 220);
}

// A canvas nothing changed on is not laid out again; every change the
// layout reads still reaches the rects on the next pass.
TEST_F(LayoutTest, SettledCanvasesSkipTheLayoutUntilSomethingItReadsChanges) {
    auto* label = MakeRect("Label", canvas, {10, 10});
    auto* text = label->gameObject->AddComponent<Text>();
    text->text = "abcd";  // fallback metric: 0.5 em a character
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    label->gameObject->AddComponent<ContentSizeFitter>()->horizontalFit = FitMode::PreferredSize;
    Canvas* root = canvas->GetComponent<Canvas>();
    world->Step(2);
    EXPECT_FALSE(UpdateCanvasLayout(*root, 1920, 1080));
    EXPECT_FLOAT_EQ(label->GetRect().width, 28);

    text->text = "abcdefgh";  // a plain field write, no setter
    EXPECT_TRUE(UpdateCanvasLayout(*root, 1920, 1080));
    EXPECT_FLOAT_EQ(label->GetRect().width, 56);
    label->anchoredPosition = {100, 0};
    world->Step(1);
    ExpectRect(label->ScreenRect(), 960 + 100 - 28, 540 - 5, 56, 10);
    EXPECT_FALSE(UpdateCanvasLayout(*root, 1920, 1080));

    // Laid out under a world canvas of the same size (the same rects, only
    // the matrix differs) and brought back: this canvas lays it out again.
    GameObject* other = MakeCanvas("Other");
    other->GetComponent<Canvas>()->renderMode = RenderMode::World;
    other->GetComponent<RectTransform>()->sizeDelta = {1920, 1080};
    world->Step(2);
    label->GetTransform().SetParent(&other->transform, false);
    RebuildLayoutNow(*label);
    ExpectRect(label->ScreenRect(), 100 - 28, -5, 56, 10);
    label->GetTransform().SetParent(&canvas->transform, false);
    world->Step(1);
    ExpectRect(label->ScreenRect(), 960 + 100 - 28, 540 - 5, 56, 10);
    EXPECT_EQ(label->GetTransform().Parent(), &canvas->transform);
}

TEST_F(LayoutTest, VerticalGroupStacksRowsAndTheFitterSizesTheContent) {
    auto* content = MakeRect("Content", canvas, {300, 0}, {0, 0}, {0.5f, 1}, {0.5f, 1});
    content->pivot = {0.5f, 1};
    auto* group = content->gameObject->AddComponent<VerticalLayoutGroup>();
    group->padding = {10, 10, 10, 10};
    group->spacing = 5;
    group->childControlWidth = true;
    group->childForceExpandWidth = true;
    content->gameObject->AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    auto* a = MakeRect("A", content->gameObject, {50, 30});
    auto* b = MakeRect("B", content->gameObject, {50, 40});
    auto* hidden = MakeRect("Hidden", content->gameObject, {50, 400});
    hidden->gameObject->SetActive(false);
    auto* label = MakeRect("Label", content->gameObject, {50, 10})->gameObject->AddComponent<Text>();
    label->fontSize = 10;
    label->text = "line";  // one fallback line: 12 high
    group->childControlHeight = false;

    RebuildLayoutNow(*content);
    EXPECT_FLOAT_EQ(content->GetRect().height, 10 + 30 + 5 + 40 + 5 + 10 + 10);
    ExpectRect(a->ScreenRect(), 960 - 140, 1080 - 10 - 30, 280, 30);
    ExpectRect(b->ScreenRect(), 960 - 140, 1080 - 10 - 30 - 5 - 40, 280, 40);

    group->childControlHeight = true;  // rows take their preferred height: the label its text's
    RebuildLayoutNow(*content);
    EXPECT_FLOAT_EQ(label->GetRectTransform()->GetRect().height, 12);
    EXPECT_FLOAT_EQ(content->GetRect().height, 10 + 30 + 5 + 40 + 5 + 12 + 10);
}

TEST_F(LayoutTest, ScrollViewKeepsItsContentInViewAndScrollsToTheBottom) {
    auto* view = MakeRect("Log", canvas, {400, 200});
    view->gameObject->AddComponent<Image>();
    auto* scroll = view->gameObject->AddComponent<ScrollView>();
    auto* content = MakeRect("Content", view->gameObject, {0, 1000}, {}, {0, 1}, {1, 1});
    content->pivot = {0.5f, 1};
    scroll->content = content;

    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1);  // at the top
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 800);
    Vector2 centre = view->ScreenCenter();
    world->State<UiSystem>().Scroll(centre, 1);  // one wheel step up
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 800 - scroll->scrollSensitivity);
    world->State<UiSystem>().Scroll(centre, 1000);  // never past the top
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);
}

}  // namespace
