// The small presentation components, made from scene data through the game's
// type registry inside the shipped start-up scene (so the interface registry
// and its fonts are there), stepped on the fixed clock.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "apps/backend/BackendFixture.h"
#include "apps/backend/TestDeployment.h"
#include "game/account/BackendSettings.h"
#include "game/core/UIStuff.h"
#include "game/interface/DonorsScroll.h"
#include "game/interface/PopJiggle.h"
#include "game/interface/ToggleMyEmission.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "game/interface/ColorfulUI.h"
#include "game/interface/CreditScroller.h"
#include "game/interface/SlideShow.h"
#include "game/interface/SubtitleManager.h"
#include "game/interface/SwingTween.h"
#include "game/interface/Tips.h"
#include "game/interface/WaitTrigger.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"
#include "platform/ui/Localization.h"
#include "platform/ui/RectTransform.h"
#include "support/GameWorld.h"

namespace {

using namespace game;

// Each test gets a fresh world with the Startup scene loaded, builds one root object from JSON
// with Make, then alternates between stepping the clock and reading component state. The raw
// pointers the tests hold point into that world, so they must not be used after it goes away.
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::MakeGameWorld();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on the
        // scene being loaded. The single step after it gives the scene one frame before a test
        // adds its own object.
        ASSERT_TRUE(world->LoadSceneNow("Startup"));
        world->Step(1);
    }
    // One object made from `components` (scene data) with `children`.
    plat::GameObject* Make(const plat::Json& components, const plat::Json& children = plat::Json::array()) {
        // The root takes id 1, so children must use ids from 2 upwards, and references inside the
        // components use those same ids.
        plat::Json root{{"id", 1}, {"name", "Effect"}, {"components", components}, {"children", children}};
        // The counter goes up before the path is built, so a second Make in the same test gets its
        // own asset path. The Instantiate call below depends on the counter staying unchanged in
        // between.
        world->GetAssets().PutJson("Test/Effect" + std::to_string(++made) + ".json",
                                   plat::Json{{"objects", plat::Json::array({root})}});
        return world->Scenes().Instantiate("Test/Effect" + std::to_string(made) + ".json");
    }
    template <class T>
    T* Child(plat::GameObject* root, const char* name) {
        // Looks at direct children, not deeper descendants, and takes the first one with the name.
        // No match gives null.
        for (auto* child : root->transform.Children())
            if (child->gameObject->Name() == name) return child->gameObject->GetComponent<T>();
        return nullptr;
    }

    bool StepFramesUntil(const std::function<bool()>& done, int maxFrames) {
        // The condition is tested before each step, so one that already holds costs no frame.
        // Testing it again on return also accepts a condition that became true on the very last
        // allowed frame.
        for (int i = 0; i < maxFrames && !done(); ++i) world->Step(1);
        return done();
    }

    std::unique_ptr<plat::World> world;
    int made = 0;
};

// Leaving out the fields gives an empty object, so the scene data sets nothing on the component.
plat::Json Comp(const char* type, plat::Json fields = plat::Json::object()) {
    plat::Json c = plat::Json::object();
    c["type"] = type;
    c["fields"] = std::move(fields);
    return c;
}
// The id must be that of an object in the same scene data, and the component name picks which of
// its components the field points to.
plat::Json RefTo(int id, const char* component) {
    plat::Json r = plat::Json::object();
    r["ref"] = id;
    r["component"] = component;
    return r;
}
plat::Json Obj(int id, const char* name, plat::Json components = plat::Json::array()) {
    plat::Json o = plat::Json::object();
    o["id"] = id;
    o["name"] = name;
    o["components"] = std::move(components);
    return o;
}
plat::Json Line(const char* key) {
    plat::Json l = plat::Json::object();
    l["table"] = "Strings";
    l["key"] = key;
    return l;
}
// Returns a list holding one subtitle rather than the bare subtitle, so the result can be used
// directly as the subs field. Lines and waits are matched by position.
plat::Json Sub(const char* name, plat::Json lines, plat::Json waits) {
    plat::Json s = plat::Json::object();
    s["name"] = name;
    s["dialogue"] = std::move(lines);
    s["wait"] = std::move(waits);
    return plat::Json::array({s});
}
const plat::Json kRect = Comp("RectTransform");

plat::Json TextChild(int id, const char* name) {
    plat::Json text = plat::Json::object();
    text["text"] = "";
    return Obj(id, name, plat::Json::array({kRect, Comp("Text", text)}));
}
// The result is a complete component list, not just fields. The dialogue reference is fixed to id
// 2, so the caller must also pass a Text child with that id.
plat::Json SubtitleFields(plat::Json subs) {
    plat::Json f = plat::Json::object();
    f["dialogue"] = RefTo(2, "Text");
    f["subs"] = std::move(subs);
    return plat::Json::array({Comp("SubtitleManager", f)});
}

// ---------------------------------------------------------------------------
// Subtitles and tips

TEST_F(EffectsTest, SubtitlesShowEachLineForItsRealTimeSecondsThenStop) {
    // The first line is due for 1.0 s and the second for 0.5 s, so the whole subtitle ends about
    // 1.5 s after it starts. The steps below sample it at roughly 0.9, 1.1 and 2.1 s.
    plat::Json subs = Sub("intro", plat::Json::array({Line("nameSubzeroDuller"), Line("")}), plat::Json::array({1.0, 0.5}));
    auto* root = Make(SubtitleFields(subs), plat::Json::array({TextChild(2, "Line")}));
    auto* subtitles = root->GetComponent<SubtitleManager>();
    auto* line = Child<plat::ui::Text>(root, "Line");
    ASSERT_TRUE(subtitles && line);
    line->SetText("before");
    world->GetTime().SetTimeScale(0.0f);  // lines run on real time; the paused colour applies meanwhile
    subtitles->GoToNextSub();
    // The index has already moved on to 1 when the call returns, although the subtitle now
    // starting is number 0. The font is also set within the call, while the text waits for the
    // next step.
    EXPECT_EQ(subtitles->subIndex, 1);
    EXPECT_EQ(line->font, UIStuff::Get().messageFontENG);
    EXPECT_EQ(line->text, "before");  // one frame later
    world->Step(1);
    const std::string first = world->State<plat::ui::Localization>().Get("nameSubzeroDuller");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(line->text, first);
    world->StepSeconds(0.9);
    EXPECT_EQ(line->text, first);
    world->StepSeconds(0.2);
    EXPECT_EQ(line->text, "");  // the empty reference
    world->StepSeconds(1.0);
    // An index of 2 equals the number of lines, so the subtitle has run past its last one. Writing
    // "after" and stepping another second then shows that nothing is still writing to the text.
    EXPECT_EQ(subtitles->index, 2);
    line->SetText("after");
    world->StepSeconds(1.0);
    EXPECT_EQ(line->text, "after");
    // A subtitle that is not there is an error, not a crash.
    subtitles->ShowSub(5);
    EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, "Error: no subtitle 5"));
}

TEST_F(EffectsTest, SubtitlesTurnedOffNeverShowButTheFontIsSet) {
    // Set before the object is made, so the preference is in place whether it is read at creation
    // or when a subtitle is shown.
    world->GetPrefs().SetInt("SubOFF", 1);
    plat::Json subs = Sub("intro", plat::Json::array({Line("nameSubzeroDuller")}), plat::Json::array({1.0}));
    auto* root = Make(SubtitleFields(subs), plat::Json::array({TextChild(2, "Line")}));
    auto* line = Child<plat::ui::Text>(root, "Line");
    line->SetText("quiet");
    root->GetComponent<SubtitleManager>()->ShowSub(0);
    // Two seconds is longer than the frame of delay plus the line's 1.0 s, so a line that was
    // going to appear would have replaced "quiet" by now.
    world->StepSeconds(2);
    EXPECT_EQ(line->text, "quiet");
    EXPECT_EQ(line->font, UIStuff::Get().messageFontENG);
}

TEST_F(EffectsTest, ASubtitleWithTooFewTimesIsReportedAndShowsOnlyTimedLines) {
    plat::Json subs = Sub("short", plat::Json::array({Line("nameSubzeroDuller"), Line("helpSubzeroDuller")}),
                          plat::Json::array({0.5}));
    auto* root = Make(SubtitleFields(subs), plat::Json::array({TextChild(2, "Line")}));
    // The mismatch is logged while the object is being made, before any subtitle is asked for.
    EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, "\"short\" has 2 lines but 1 times"));
    root->GetComponent<SubtitleManager>()->ShowSub(0);
    // Long after the 0.5 s line has run out, its text is still there: the second line has no time
    // and is not shown, and the first is not cleared at the end.
    world->StepSeconds(3);
    EXPECT_EQ(Child<plat::ui::Text>(root, "Line")->text,
              world->State<plat::ui::Localization>().Get("nameSubzeroDuller"));
}

TEST_F(EffectsTest, ATipIsDrawnEachTimeTheObjectIsEnabled) {
    plat::Json tips = plat::Json::object();
    tips["tips"] = plat::Json::array({"a", "b", "c"});
    plat::Json text = plat::Json::object();
    text["text"] = "";
    auto* root = Make(plat::Json::array({kRect, Comp("Text", text), Comp("Tips", tips)}));
    world->Step(1);
    std::set<std::string> seen;
    // If the draw is even, the chance that 40 draws miss a given tip is (2/3)^40, about 1 in 11
    // million, so the test does not depend on luck in practice.
    for (int i = 0; i < 40; ++i) {
        root->SetActive(false);
        root->SetActive(true);
        // Read straight after enabling, with no step between, so the tip has to be written during
        // activation. Text left empty would enter the set and break the comparison below.
        seen.insert(root->GetComponent<plat::ui::Text>()->text);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
}

// ---------------------------------------------------------------------------
// Colours and slides

TEST_F(EffectsTest, RandomColoursNeverRepeatFromOneTextToTheNextAndAOneColourListEnds) {
    // With two colours and no repeat between neighbours, three texts can only show red, blue, red
    // or blue, red, blue.
    const plat::Json red = plat::Json::array({1, 0, 0, 1}), blue = plat::Json::array({0, 0, 1, 1});
    plat::Json texts = plat::Json::array();
    plat::Json children = plat::Json::array();
    for (int i = 0; i < 3; ++i) {
        texts.push_back(RefTo(2 + i, "Text"));
        children.push_back(TextChild(2 + i, ("T" + std::to_string(i)).c_str()));
    }
    plat::Json fields = plat::Json::object();
    fields["texts"] = texts;
    fields["colors"] = plat::Json::array({red, blue});
    fields["waitTime"] = 0.5;
    fields["randomize"] = true;
    auto* root = Make(plat::Json::array({Comp("ColorfulUI", fields)}), children);
    auto* colorful = root->GetComponent<ColorfulUI>();
    std::vector<plat::ui::Text*> lines;
    for (const char* name : {"T0", "T1", "T2"}) lines.push_back(Child<plat::ui::Text>(root, name));
    // The first pass checks before any time is stepped, so the colours must already be set when
    // Make returns. The later passes look again after each 0.5 s wait.
    for (int step = 0; step < 6; ++step) {
        for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_FALSE(SameColor(lines[i]->color, lines[i - 1]->color));
        EXPECT_TRUE(SameColor(lines[0]->color, plat::Color{1, 0, 0, 1}) || SameColor(lines[0]->color, plat::Color{0, 0, 1, 1}));
        world->StepSeconds(0.5);
    }
    // A single colour leaves no different choice for the neighbouring text, so drawing again until
    // the colour differs would never finish. Step has to return and paint all three texts the
    // same.
    colorful->colors = {plat::Color{0, 1, 0, 1}};
    colorful->Step();
    for (auto* line : lines) EXPECT_TRUE(SameColor(line->color, plat::Color{0, 1, 0, 1}));
    // In order, the first step shows the second colour.
    colorful->randomize = false;
    colorful->colors = {plat::Color{1, 0, 0, 1}, plat::Color{0, 0, 1, 1}};
    // Earlier steps may have left this position anywhere, so it is reset first. Step moves on
    // before painting: from 0 it goes to 1, which is blue for the first text.
    colorful->j = 0;
    colorful->Step();
    EXPECT_TRUE(SameColor(lines[0]->color, plat::Color{0, 0, 1, 1}));
}

TEST_F(EffectsTest, ASlideShowInOrderShowsTwoThreeOneTwoCrossFadingFromTheVisibleSlide) {
    plat::Json slides = plat::Json::array();
    for (const char* s : {"Slides/One.png", "Slides/Two.png", "Slides/Three.png"})
        slides.push_back(plat::Json::object({{"asset", s}}));
    auto raw = [](int id, const char* name) { return Obj(id, name, plat::Json::array({kRect, Comp("RawImage")})); };
    plat::Json fields = plat::Json::object();
    fields["waitTime"] = 1.0;
    fields["slides"] = slides;
    fields["currentSlide"] = RefTo(2, "RawImage");
    fields["nextSlide"] = RefTo(3, "RawImage");
    auto* root = Make(plat::Json::array({Comp("SlideShow", fields)}), plat::Json::array({raw(2, "Current"), raw(3, "Next")}));
    auto* show = root->GetComponent<SlideShow>();
    auto* current = Child<plat::ui::RawImage>(root, "Current");
    auto* next = Child<plat::ui::RawImage>(root, "Next");
    // A path that is not among the slides, so the first fade can be recognised as starting from
    // the picture that was already there.
    current->texture.path = "first";
    std::vector<int> shown;
    std::string visible = "first";
    for (int fades = 0; fades < 4; ++fades) {
        // The fade flag being false marks the start of a cross-fade: the old picture sits opaque
        // on the next image, while the new one is on the current image at zero alpha.
        ASSERT_TRUE(StepFramesUntil([&] { return !show->fade; }, 300));
        EXPECT_EQ(next->texture.path, visible);  // the fade starts from what was visible
        EXPECT_FLOAT_EQ(next->color.a, 1);
        EXPECT_FLOAT_EQ(current->color.a, 0);
        shown.push_back(show->index + 1);
        // The incoming picture will be the visible one when the following fade starts, so it is
        // what the next pass expects to find on the next image.
        visible = current->texture.path;
        // Waiting for the flag to turn true again keeps the next pass from counting this same fade
        // twice.
        ASSERT_TRUE(StepFramesUntil([&] { return show->fade; }, 300));
    }
    // The index counts from 0, so four fades visit 1, 2, 0, 1. The step from 3 to 1 is the wrap at
    // the end of the list.
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 1, 2}));
}

// ---------------------------------------------------------------------------
// Movement and timing

TEST_F(EffectsTest, ASwingPlacedAtFiveHundredSwingsBetweenMinusAndPlusMax) {
    plat::Json fields = plat::Json::object();
    fields["max"] = 20;
    fields["speed"] = 1;
    auto* root = Make(plat::Json::array({Comp("SwingTween", fields)}));
    root->transform.SetPosition({500, 3, 4});
    world->Step(1);
    // One step is enough to bring x from 500 to the low end, so the placed x does not act as the
    // centre of the swing. The y value is left as placed.
    EXPECT_NEAR(root->transform.Position().x, -20, 1.0);
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 240; ++i) {
        world->Step(1);
        low = std::min(low, root->transform.Position().x);
        high = std::max(high, root->transform.Position().x);
    }
    // Frames sample the motion and may miss the exact turning point, hence the tolerance of 1.
    EXPECT_NEAR(low, -20, 1.0);
    EXPECT_NEAR(high, 20, 1.0);
    EXPECT_FLOAT_EQ(root->transform.Position().y, 3);
}

TEST_F(EffectsTest, CreditsWaitTwoSecondsThenScrollUntilDragged) {
    plat::Json fields = plat::Json::object();
    fields["MyScroll"] = RefTo(2, "Scrollbar");
    auto* root = Make(plat::Json::array({Comp("CreditScroller", fields)}),
                      plat::Json::array({Obj(2, "Bar", plat::Json::array({kRect, Comp("Scrollbar")}))}));
    auto* bar = Child<plat::ui::Scrollbar>(root, "Bar");
    world->StepSeconds(1.9);
    EXPECT_FLOAT_EQ(bar->Value(), 1);
    world->StepSeconds(1.1);
    // Three seconds have passed in all, two of them waiting. At 0.04 per second, 0.9 s of
    // scrolling gives 0.964 and a full second gives 0.96, and both fit the tolerance of 0.01.
    EXPECT_NEAR(bar->Value(), 1 - 0.04 * 0.9, 0.01);
    root->GetComponent<CreditScroller>()->Drag();
    // Read after Drag, so it is the value the bar must keep. Three more seconds of scrolling would
    // have lowered it by about 0.12.
    const float held = bar->Value();
    world->StepSeconds(3);
    EXPECT_FLOAT_EQ(bar->Value(), held);
}

TEST_F(EffectsTest, TimedJobsFireOnceInListOrderOnTheGameClock) {
    // Builds a job that switches off the object with the given id. The target names no component,
    // because SetActive is called on the object itself.
    auto hide = [](int id, float time) {
        plat::Json call = plat::Json::object();
        call["target"] = plat::Json::object({{"ref", id}});
        call["method"] = "SetActive";
        call["arg"] = false;
        plat::Json job = plat::Json::object();
        job["time"] = time;
        job["trigger"] = plat::Json::array({call});
        return job;
    };
    plat::Json fields = plat::Json::object();
    // The later job has the shorter time on purpose of the check: waits run one after another, so
    // A goes at 1.0 s and B at 1.0 + 0.5 = 1.5 s. Separate timers would already have hidden B at
    // 1.1 s.
    fields["jobs"] = plat::Json::array({hide(2, 1.0f), hide(3, 0.5f)});
    auto* root = Make(plat::Json::array({Comp("WaitTrigger", fields)}), plat::Json::array({Obj(2, "A"), Obj(3, "B")}));
    // Reads the child's own active flag. A name that is not found also gives false, so the checks
    // for true are what show that the child exists.
    auto active = [&](const char* name) {
        for (auto* child : root->transform.Children())
            if (child->gameObject->Name() == name) return child->gameObject->ActiveSelf();
        return false;
    };
    world->StepSeconds(0.9);
    EXPECT_TRUE(active("A"));
    world->StepSeconds(0.2);
    EXPECT_FALSE(active("A"));
    EXPECT_TRUE(active("B"));
    world->StepSeconds(0.5);
    EXPECT_FALSE(active("B"));
}

TEST_F(EffectsTest, TheDonorsTickerShowsTheBackendListLiterallyAndRestartsPastItsWidth) {
    std::string error;
    auto server = testing_support::StartLocalBackend(&error);
    ASSERT_TRUE(server) << error;
    server->SetDonors("Alice, <b>Bob</b>");
    // The server must be running before its port can be used, and the settings must point to it
    // before the ticker is made, so that its request reaches this list.
    ASSERT_TRUE(BackendSettings::Get().Use(testing_support::TestDeployment(server->Port()), testing_support::kTestCosts));
    plat::Json rect = plat::Json::object();
    rect["sizeDelta"] = plat::Json::array({300, 40});
    plat::Json text = plat::Json::object();
    text["text"] = "";
    auto* root = Make(plat::Json::array({Comp("RectTransform", rect), Comp("Text", text), Comp("DonorsScroll")}));
    root->transform.SetParent(&world->Find("Interface")->transform, false);  // laid out on the canvas
    auto* shown = root->GetComponent<plat::ui::Text>();
    // The list arrives over a connection, so the text fills in some steps later rather than when
    // the object is made.
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return !shown->text.empty(); }, 10));
    EXPECT_EQ(shown->text, plat::ui::EscapeMarkup("Alice, <b>Bob</b>"));
    auto* place = root->GetComponent<plat::ui::RectTransform>();
    // Placed close to the left limit to avoid stepping through the whole scroll. Once x is at or
    // below -390, the following step puts it at 180, and the one after that moves it left again.
    place->anchoredPosition = {-380, 0};
    ASSERT_TRUE(StepFramesUntil([&] { return place->anchoredPosition.x <= -390; }, 60));
    world->Step(1);
    EXPECT_FLOAT_EQ(place->anchoredPosition.x, 180);
    world->Step(1);
    EXPECT_LT(place->anchoredPosition.x, 180);
    testing_support::StopLocalBackend(server);
}

TEST_F(EffectsTest, APopGrowsToTwiceItsSizeThenPulsesJustBelowIt) {
    plat::Json fields = plat::Json::object();
    fields["speed"] = 1;
    auto* root = Make(plat::Json::array({Comp("PopJiggle", fields)}));
    world->Step(1);
    EXPECT_LT(root->transform.LocalScale().Magnitude(), 0.1f);  // grows from nothing
    // Lets the growth finish first, otherwise its small sizes would be recorded as the low point
    // of the pulse.
    world->StepSeconds(3);
    float low = 1e9f, high = 0;
    for (int i = 0; i < 300; ++i) {
        world->Step(1);
        low = std::min(low, root->transform.LocalScale().Magnitude());
        high = std::max(high, root->transform.LocalScale().Magnitude());
    }
    // Magnitude is the length of the scale vector, so the limits of 2.0 and 1.8 apply to that
    // length and not to a single axis.
    EXPECT_NEAR(high, 2.0f, 0.05f);
    EXPECT_NEAR(low, 1.8f, 0.05f);
}

TEST_F(EffectsTest, TheEmissionSwitchTurnsTheGlowAndTheLightTogether) {
    plat::Json fields = plat::Json::object();
    fields["turnedOnColor"] = plat::Json::array({1, 0.8, 0.2, 1});
    fields["light"] = plat::Json::object({{"ref", 2}});
    plat::Json renderer = plat::Json::object();
    renderer["materials"] = plat::Json::array({plat::Json::object({{"asset", "Materials/CeilingTile.material.json"}})});
    auto* root = Make(plat::Json::array({Comp("MeshRenderer", renderer), Comp("ToggleMyEmission", fields)}),
                      plat::Json::array({Obj(2, "Light")}));
    auto* toggle = root->GetComponent<ToggleMyEmission>();
    // Fetched once before switching, so the checks require the keyword to change on this same
    // material.
    auto material = root->GetComponent<plat::Renderer>()->GetMaterial();
    ASSERT_NE(material, nullptr);
    toggle->ToggleEmission();  // the light was on
    EXPECT_FALSE(toggle->light->ActiveSelf());
    EXPECT_FALSE(material->IsKeywordEnabled("_EMISSION"));
    toggle->ToggleEmission();
    EXPECT_TRUE(toggle->light->ActiveSelf());
    EXPECT_TRUE(material->IsKeywordEnabled("_EMISSION"));
}

TEST(DonorsFailures, EachTransportResultHasItsLogPrefix) {
    using plat::web::HttpResult;
    // Success is in the table too: it gives an empty line even though a message is passed in.
    const std::pair<HttpResult, const char*> cases[] = {{HttpResult::ConnectionError, "Connection Error: x"},
                                                        {HttpResult::ProtocolError, "Protocol Error: x"},
                                                        {HttpResult::DataProcessingError, "Data Processing Error: x"},
                                                        {HttpResult::InProgress, "In Progress: x"},
                                                        {HttpResult::Success, ""}};
    for (const auto& [result, line] : cases) EXPECT_EQ(DonorsFailureLine(static_cast<int>(result), "x"), line);
}

}  // namespace
