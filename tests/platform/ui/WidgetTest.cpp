/*
 * Drives UI widgets in a headless world, partly through their own setters and partly through a
 * Driver that finds them by path, such as "Canvas/Remember", and acts as a user would. Where
 * events matter, listeners record them and the test compares the whole sequence, so an extra event
 * fails as surely as a missing one. The last test uses a world of its own to load sprites from the
 * fixtures and checks the fill range of an Image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "UiTestWorld.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TouchPad.h"

using namespace plat;
using namespace plat::ui;

namespace {

class WidgetTest : public uitest::UiTest {
protected:
    // Builds the object as a rect, then an Image, then T, under the shared canvas, so the driver
    // reaches it as "Canvas/" plus the name.
    template <class T>
    T* Make(const std::string& name, Vector2 size = {200, 40}, Vector2 position = {}) {
        auto* rt = MakeRect(name, canvas, size, position);
        rt->gameObject->AddComponent<Image>();
        return rt->gameObject->AddComponent<T>();
    }
    // Initialised after the base constructor has built the world that MakeCanvas needs. The
    // default name "Canvas" is the first part of the driver paths below.
    GameObject* canvas = MakeCanvas();
    Driver ui{*world};
};

TEST_F(WidgetTest, ToggleFiresOnlyOnChangeAndNeverWithoutNotify) {
    auto* toggle = Make<Toggle>("Remember");
    auto* check = MakeRect("Check", toggle->gameObject, {20, 20})->gameObject->AddComponent<Image>();
    toggle->graphic = check;
    std::vector<bool> seen;
    toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });

    toggle->Set(true);  // already on
    // Changes the value silently: the graphic must hide while `seen` stays empty, and the
    // Set(false) that follows finds nothing left to change.
    toggle->SetWithoutNotify(false);
    EXPECT_FALSE(check->Enabled());
    toggle->Set(false);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(ui.Click("Canvas/Remember"));  // a click flips it
    EXPECT_TRUE(toggle->isOn);
    EXPECT_TRUE(check->Enabled());
    EXPECT_TRUE(ui.Set("Canvas/Remember", false));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(WidgetTest, SettingAValueFromItsOwnHandlerEndsWhenItStopsChanging) {
    auto* toggle = Make<Toggle>("Sticky");
    std::vector<bool> seen;
    toggle->onValueChanged.AddListener([&](bool on) {
        seen.push_back(on);
        // Set(false) stores off and calls this handler with false. The nested Set(true) is a
        // change, so the handler runs again with true, and the Set(true) inside that run changes
        // nothing. The recursion ends there with two entries.
        toggle->Set(true);  // refuses to be off
    });
    toggle->Set(false);
    EXPECT_TRUE(toggle->isOn);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));

    auto* field = Make<InputField>("Caps");
    int changes = 0;
    field->onValueChanged.AddListener([&](std::string t) {
        ++changes;
        // Taking the character as unsigned char matters because toupper is undefined for the
        // negative values a plain char may hold.
        std::transform(t.begin(), t.end(), t.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // Writing the text back raises the event once more. On that second pass the text is
        // already upper case, so SetText changes nothing and the nesting stops. The texts seen are
        // "a", "A", "Ab" and "AB".
        field->SetText(t);
    });
    ASSERT_TRUE(ui.Type("Canvas/Caps", "ab"));
    EXPECT_EQ(field->GetText(), "AB");
    EXPECT_EQ(changes, 4);  // each typed letter, then its upper-casing
}

TEST_F(WidgetTest, SliderClampsRoundsAndFiresOncePerChange) {
    auto* slider = Make<Slider>("Volume");
    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    auto* fill = MakeRect("Fill", slider->gameObject, {0, 0});
    slider->fillRect = fill;
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // 3.4 is rounded to 3 and announced, 3.2 gives 3 again and stays silent, and 25 is clamped to
    // the maximum of 10. That leaves 3 and 10 in the record.
    slider->Set(3.4f);
    slider->Set(3.2f);  // rounds to the same value
    slider->Set(25);
    // Moves the slider to 5 without an event, so the driver's Set to 5.0 finds the value in place
    // and adds none either.
    slider->SetWithoutNotify(5);
    EXPECT_TRUE(ui.Set("Canvas/Volume", 5.0));
    EXPECT_EQ(seen, (std::vector<float>{3, 10}));
    EXPECT_FLOAT_EQ(slider->Value(), 5);
    // The right anchor is the value's share of the range: (5 - 0) / (10 - 0) = 0.5.
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.5f);
}

TEST_F(WidgetTest, InputFieldTypingEnterAndPasswordMasking) {
    auto* field = Make<InputField>("Password");
    auto* shown = MakeRect("Text", field->gameObject, {200, 40})->gameObject->AddComponent<Text>();
    auto* hint = MakeRect("Placeholder", field->gameObject, {200, 40})->gameObject->AddComponent<Text>();
    field->textComponent = shown;
    field->placeholder = hint;
    field->SetContentType(ContentType::Password);
    std::vector<std::string> changes, ends;
    field->onValueChanged.AddListener([&](std::string t) { changes.push_back(t); });
    field->onEndEdit.AddListener([&](std::string t) { ends.push_back(t); });
    EXPECT_TRUE(hint->Enabled());

    // The last letter is one character but two bytes in UTF-8. It must arrive as a single change
    // and get a single mark, so four bytes give three events and three asterisks.
    ASSERT_TRUE(ui.Type("Canvas/Password", "pw\u00e9"));
    EXPECT_EQ(changes, (std::vector<std::string>{"p", "pw", "pw\u00e9"}));
    EXPECT_EQ(shown->text, "***");  // one mark per character
    EXPECT_EQ(ui.Text("Canvas/Password"), "pw\u00e9");
    EXPECT_FALSE(hint->Enabled());
    // Enter ends the edit: the listener gets the real text, not the masked one, and the field
    // loses its focus.
    ASSERT_TRUE(ui.PressEnter("Canvas/Password"));
    EXPECT_EQ(ends, (std::vector<std::string>{"pw\u00e9"}));
    EXPECT_FALSE(field->IsFocused());
    // Masking affects only the text component, so changing the content type is enough to show the
    // stored text, with no further typing.
    field->SetContentType(ContentType::Standard);  // "show password"
    EXPECT_EQ(shown->text, "pw\u00e9");

    EXPECT_TRUE(ui.SetText("Canvas/Password", "abc"));
    EXPECT_EQ(field->CaretPosition(), 3);
    EXPECT_EQ(changes.back(), "abc");
}

TEST_F(WidgetTest, InputFieldContentTypesAndLimitFilterTyping) {
    struct Case {
        ContentType type;
        int limit;
        const char* typed;
        const char* kept;
    };
    // A limit of 0 means no limit. Integer keeps a leading minus but drops the letter and the
    // later minus, and Decimal keeps only the first point. In the last row the tab is dropped
    // without using up the limit: a, b, c and d make four, and e is refused.
    const Case cases[] = {
        {ContentType::Integer, 0, "-1a2-3", "-123"},
        {ContentType::Decimal, 0, "1.2.5x", "1.25"},
        {ContentType::Standard, 4, "abc\tdef", "abcd"},
    };
    for (auto& c : cases) {
        auto* field = Make<InputField>("Field");
        field->SetContentType(c.type);
        field->characterLimit = c.limit;
        ASSERT_TRUE(ui.Type("Canvas/Field", c.typed));
        EXPECT_EQ(field->GetText(), c.kept) << c.typed;
        // Each round reuses the name "Field". Destroying the old object and stepping a frame makes
        // sure that the path leads to the next round's field.
        world->Destroy(field->gameObject);
        world->Step(1);
    }
}

TEST_F(WidgetTest, DropdownClampsItsIndexAndShowsTheOption) {
    auto* list = Make<Dropdown>("Resolution");
    auto* caption = MakeRect("Label", list->gameObject, {200, 40})->gameObject->AddComponent<Text>();
    list->captionText = caption;
    list->AddOptions({"1280x720", "1920x1080"});
    std::vector<int> seen;
    list->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    // Index 7 is clamped to the last option, 1, and announced. The second call asks for 1 again,
    // so it adds no event.
    EXPECT_TRUE(ui.Set("Canvas/Resolution", 7));
    EXPECT_TRUE(ui.Set("Canvas/Resolution", 1));
    EXPECT_EQ(seen, (std::vector<int>{1}));
    EXPECT_EQ(caption->text, "1920x1080");
}

TEST_F(WidgetTest, JoystickAndTouchPadReportAcrossFrames) {
    auto* stick = Make<Joystick>("Stick", {300, 300}, {-500, -200});
    stick->scale = 50;
    auto* pad = Make<TouchPad>("Look", {600, 600}, {500, 0});
    pad->padName = "Camera";
    pad->sensitivity = 0.5f;

    // The stick must give back the values asked for, even beyond 1, while the pad multiplies its
    // movement by the sensitivity: 10 and -4 become 5 and -2.
    EXPECT_TRUE(ui.DragJoystick("Canvas/Stick", 1.5f, -2));
    EXPECT_TRUE(ui.TouchPad("Camera", 10, -4));
    world->Step(1);
    EXPECT_FLOAT_EQ(stick->Horizontal(), 1.5f);
    EXPECT_FLOAT_EQ(stick->Vertical(), -2);
    EXPECT_FLOAT_EQ(pad->Horizontal(), 5);
    EXPECT_FLOAT_EQ(pad->Vertical(), -2);
    world->Step(1);
    EXPECT_FLOAT_EQ(pad->Horizontal(), 0);       // no movement this frame
    EXPECT_FLOAT_EQ(stick->Horizontal(), 1.5f);  // still held
    // Letting go resets the stick at once, without another step.
    EXPECT_TRUE(ui.PointerUp("Canvas/Stick"));
    EXPECT_FLOAT_EQ(stick->Horizontal(), 0);
    ui.ReleaseTouchPad("Camera");
    EXPECT_FALSE(pad->Held());
}

}  // namespace

namespace {

TEST(ImageTest, SpritesComeFromContentPngsAndCompareByIdentity) {
    WorldOptions o;
    o.contentDir = std::string(TEST_FIXTURES) + "/ui";  // holds Icons/
    World world(o);
    AssetRef<Sprite> a, b;
    // Two separate loads of one path must give references that compare equal.
    a.asset = world.GetAssets().Load<Sprite>("Icons/Ping.png");
    b.asset = world.GetAssets().Load<Sprite>("Icons/Ping.png");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a->name, "Ping");
    EXPECT_EQ(a->width, 2);
    EXPECT_EQ(a->height, 3);
    // A failed load shows as a null result, both for a file that does not decode and for one that
    // is not there.
    EXPECT_FALSE(world.GetAssets().Load<Sprite>("Icons/NotAnImage.png"));
    EXPECT_FALSE(world.GetAssets().Load<Sprite>("Icons/Missing.png"));

    // This Image belongs to no game object; its fill amount is still held between 0 and 1, so 1.5
    // becomes 1 and -2 becomes 0.
    Image image;
    image.sprite = a;
    image.SetFillAmount(1.5f);
    EXPECT_EQ(image.FillAmount(), 1);
    image.SetFillAmount(-2);
    EXPECT_EQ(image.FillAmount(), 0);
    EXPECT_EQ(image.SpriteName(), "Ping");
}

}  // namespace
