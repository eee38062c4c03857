/*
 * Plays pointer, mouse and keyboard input against a loaded panel scene and checks which object
 * takes it. Input enters by three routes: Driver calls that name an object by its scene path,
 * events queued on Input that wait for world->Step, and direct UiSystem pointer calls with an id.
 * Many checks pair the result of Driver::Click with playClicks, so a click that is reported but
 * not delivered, or the reverse, shows up as a failure.
 */
#include <gtest/gtest.h>

#include "UiTestWorld.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerTrigger.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiSystem.h"

using namespace plat;
using namespace plat::ui;

namespace {

class EventSystemTest : public uitest::UiTest {
protected:
    // The fixture has to be loaded first, because the result of Find is dereferenced at once.
    void SetUp() override {
        LoadFixture("panels.scene.json");
        play = world->Find("Canvas/Menu/Play")->GetComponent<Button>();
        play->onClick.AddListener([this] { ++playClicks; });
    }
    GameObject* Obj(const char* path) { return ui.Find(path); }

    // Built from *world while the fixture object is constructed, so the base class must have world
    // ready before SetUp runs.
    Driver ui{*world};
    Button* play = nullptr;
    // GoogleTest builds a new fixture object for each test, so the count starts at 0 every time.
    int playClicks = 0;
};

TEST_F(EventSystemTest, ClickOnAButtonsTextBubblesToTheButton) {
    EXPECT_TRUE(ui.Click("Canvas/Menu/Play/Label"));
    EXPECT_TRUE(ui.Click("Canvas/Menu/Play"));
    EXPECT_EQ(playClicks, 2);
    // Text returns the string with its markup, while PlainText returns what a player reads.
    EXPECT_EQ(ui.Text("Canvas/Menu/Play"), "<b>Play</b>");
    EXPECT_EQ(ui.PlainText("Canvas/Menu/Play"), "Play");
    EXPECT_EQ(ui.FontName("Canvas/Menu/Play/Label"), "TitleENG");
}

TEST_F(EventSystemTest, AFullScreenPanelBlocksClicksBehindIt) {
    Obj("Canvas/ErrorPanel")->SetActive(true);
    EXPECT_TRUE(ui.Visible("Canvas/ErrorPanel/Title"));
    EXPECT_FALSE(ui.Click("Canvas/Menu/Play"));
    EXPECT_EQ(playClicks, 0);

    int closes = 0;
    // The listener hides the panel that holds its own button, so this also covers deactivating an
    // object during its click. It captures a local by reference and may only run while this test
    // body is active.
    Obj("Canvas/ErrorPanel/Close")->GetComponent<Button>()->onClick.AddListener([&] {
        ++closes;
        Obj("Canvas/ErrorPanel")->SetActive(false);
    });
    EXPECT_TRUE(ui.Click("Canvas/ErrorPanel/Close"));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(ui.Visible("Canvas/ErrorPanel/Title"));
    EXPECT_TRUE(ui.Click("Canvas/Menu/Play"));
    EXPECT_EQ(playClicks, 1);
}

TEST_F(EventSystemTest, HigherSortingOrderAndLaterSiblingsDrawOnTop) {
    // A later sibling over the button takes the click.
    auto* cover = MakeRect("Cover", Obj("Canvas/Menu"), {400, 200}, {0, -100});
    // Each rect that this file builds to take the pointer gets an Image.
    cover->gameObject->AddComponent<Image>();
    EXPECT_FALSE(ui.Click("Canvas/Menu/Play"));
    // Only the sibling order changes here. The cover keeps its size and place, so the next click
    // shows that order decides who is hit.
    cover->GetTransform().SetAsFirstSibling();
    EXPECT_TRUE(ui.Click("Canvas/Menu/Play"));

    // A canvas with a higher sorting order covers one with a lower order,
    // whatever their order in the scene.
    auto* overlay = MakeCanvas("Overlay");
    overlay->transform.SetAsFirstSibling();
    // Anchors from {0, 0} to {1, 1} with a zero size stretch the sheet over its whole canvas.
    MakeRect("Sheet", overlay, {0, 0}, {}, {0, 0}, {1, 1})->gameObject->AddComponent<Image>();
    // The overlay was made the first sibling, so scene order cannot be what puts it in front. With
    // 5 it takes the click, with -1 the menu's canvas does.
    overlay->GetComponent<Canvas>()->sortingOrder = 5;
    EXPECT_FALSE(ui.Click("Canvas/Menu/Play"));
    overlay->GetComponent<Canvas>()->sortingOrder = -1;
    EXPECT_TRUE(ui.Click("Canvas/Menu/Play"));
    EXPECT_EQ(playClicks, 2);
}

TEST_F(EventSystemTest, CanvasGroupsAndTheInteractableFlagGateClicks) {
    auto* group = Obj("Canvas/Menu")->GetComponent<CanvasGroup>();
    group->interactable = false;
    EXPECT_FALSE(ui.Interactable("Canvas/Menu/Play"));
    EXPECT_FALSE(ui.Click("Canvas/Menu/Play"));

    // Click-through: a group that does not block raycasts lets the click
    // reach what lies behind it.
    group->interactable = true;
    group->blocksRaycasts = false;
    Obj("Canvas/ErrorPanel")->SetActive(true);
    Obj("Canvas/ErrorPanel")->transform.SetAsFirstSibling();  // now behind the menu
    EXPECT_FALSE(ui.Click("Canvas/Menu/Play"));               // the panel behind takes it
    // Blocking is restored before the alpha check. Otherwise the click would still pass through to
    // the panel that now lies behind the menu.
    group->blocksRaycasts = true;
    group->alpha = 0;
    EXPECT_FALSE(ui.Visible("Canvas/Menu/Play"));
    EXPECT_TRUE(ui.Click("Canvas/Menu/Play"));  // invisible but still there

    // A button that is not interactable still takes the click from its text.
    play->interactable = false;
    EXPECT_FALSE(ui.Click("Canvas/Menu/Play/Label"));
    // InvokeClick obeys the interactable flag as well, so it is no way round a disabled button.
    EXPECT_FALSE(ui.InvokeClick("Canvas/Menu/Play"));
    // The single click is the one made while the group's alpha was 0.
    EXPECT_EQ(playClicks, 1);
}

TEST_F(EventSystemTest, MouseFromInputClicksInTheSameFrameAndNotWhileTheCursorIsLocked) {
    // A frame runs first so that the layout is settled before the button's screen position is
    // read.
    world->Step(1);
    Vector2 at = Obj("Canvas/Menu/Play")->GetComponent<RectTransform>()->ScreenCenter();
    Input& in = world->GetInput();
    // The move and the press are consumed by the same Step, so the press has to be tested at the
    // new position and not at that of the frame before.
    in.QueueMouseMove(at);
    in.QueueKey(KeyCode::Mouse0, true);
    world->Step(1);
    in.QueueKey(KeyCode::Mouse0, false);
    world->Step(1);
    EXPECT_EQ(playClicks, 1);

    // The pointer still rests on the button, so the lock is the only thing that differs from the
    // click above. It stops the Driver's click too.
    in.SetLockState(CursorLockMode::Locked);
    in.QueueKey(KeyCode::Mouse0, true);
    world->Step(1);
    in.QueueKey(KeyCode::Mouse0, false);
    world->Step(1);
    EXPECT_FALSE(ui.Click("Canvas/Menu/Play"));
    EXPECT_EQ(playClicks, 1);
}

TEST_F(EventSystemTest, DragOffTheButtonCancelsTheClickAndDragsTheSlider) {
    auto& sys = world->State<UiSystem>();
    world->Step(1);
    auto* volume = Obj("Canvas/Menu/Volume")->GetComponent<Slider>();
    Rect bar = volume->GetComponent<RectTransform>()->ScreenRect();
    std::vector<float> seen;
    volume->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // All calls of one gesture share an id. The press near the left end adds no entry to seen, the
    // move to 52% of the width gives 5, the move past the right end gives 10, and the release adds
    // nothing.
    sys.PointerDown(7, {bar.XMin() + 1, bar.Center().y});
    sys.PointerMove(7, {bar.XMin() + bar.width * 0.52f, bar.Center().y});
    sys.PointerMove(7, {bar.XMax() + 50, bar.Center().y});  // past the end: clamped
    sys.PointerUp(7, {bar.XMax() + 50, bar.Center().y});
    EXPECT_EQ(seen, (std::vector<float>{5, 10}));

    Vector2 c = play->GetComponent<RectTransform>()->ScreenCenter();
    // The press hits the centre of Play, but the release lands 500 higher, so no click is counted.
    sys.PointerDown(8, c);
    sys.PointerUp(8, c + Vector2{0, 500});  // released somewhere else
    EXPECT_EQ(playClicks, 0);
}

TEST_F(EventSystemTest, KeyDownsReachListenersInOrderAndTypingGoesToTheFocusedField) {
    std::vector<KeyCode> keys;
    // The Subscription is kept in a local so that the listener stays registered for the whole
    // test.
    Subscription sub = world->State<UiSystem>().keyDown.Subscribe([&](KeyCode k) { keys.push_back(k); });
    world->GetInput().QueueTap(KeyCode::W);
    world->GetInput().QueueTap(KeyCode::LeftShift);
    world->Step(1);
    // KeyEvent reaches the listeners without a Step, unlike the two queued taps. Each tap adds one
    // entry, so key releases are not reported here.
    ui.KeyEvent(KeyCode::F5);
    EXPECT_EQ(keys, (std::vector<KeyCode>{KeyCode::W, KeyCode::LeftShift, KeyCode::F5}));

    auto* fieldRect = MakeRect("Name", Obj("Canvas/Menu"), {300, 40}, {0, 200});
    fieldRect->gameObject->AddComponent<Image>();
    auto* field = fieldRect->gameObject->AddComponent<InputField>();
    EXPECT_TRUE(ui.Click("Canvas/Menu/Name"));  // pressing selects and focuses
    EXPECT_TRUE(field->IsFocused());
    world->GetInput().QueueText("hi");
    // Text and key are handled in the order they were queued, within one frame: "hi" is typed,
    // then Backspace leaves "h".
    world->GetInput().QueueTap(KeyCode::Backspace);
    world->Step(1);
    EXPECT_EQ(field->GetText(), "h");
    EXPECT_TRUE(ui.Click("Canvas/Menu/Play"));  // selecting something else ends the edit
    EXPECT_FALSE(field->IsFocused());
    // With no field focused the typed text is dropped, so the field keeps "h".
    world->GetInput().QueueText("x");
    world->Step(1);
    EXPECT_EQ(field->GetText(), "h");
}

TEST_F(EventSystemTest, PointerTriggersAndBoundEventsFire) {
    auto* pad = MakeRect("Jump", Obj("Canvas"), {100, 100}, {300, 0});
    pad->gameObject->AddComponent<Image>();
    auto* trigger = pad->gameObject->AddComponent<PointerTrigger>();
    std::vector<std::string> seen;
    trigger->onPointerDown.AddListener([&] { seen.push_back("down"); });
    trigger->onPointerUp.AddListener([&] { seen.push_back("up"); });
    // Press and release are sent separately, so each callback is tied to its own half of the
    // gesture.
    EXPECT_TRUE(ui.PointerDown("Canvas/Jump"));
    EXPECT_TRUE(ui.PointerUp("Canvas/Jump"));
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"}));
}

}  // namespace
