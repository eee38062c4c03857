/*
 * Drives the shared interface the way a player would, through clicks and visible text, and checks
 * the error, yes/no and notification panels, fonts, exposure fades, the drop amount field and the
 * car key. Static calls on UIStuff act on the interface of the loaded scene, and the setter found
 * through it holds that scene's settings. A scene change brings a new setter, so tests fetch it
 * after loading. Most panel text can be read right after the call, while visibility is checked
 * after a world step.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "game/core/UIStuffSetter.h"
#include "platform/ui/Driver.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UiSystem.h"
#include "support/GameWorld.h"

using namespace game;

namespace {

class UIStuffTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::MakeGameWorld();
        ASSERT_TRUE(world->LoadSceneNow("Startup"));
        world->Step(1);
        ui = std::make_unique<plat::ui::Driver>(*world);
    }
    // Loads a scene made of the shipped interface template plus the given objects. The interface
    // takes id 1, so extra objects that carry an id need another one.
    void LoadScene(const std::string& name, plat::Json extraObjects = plat::Json::array()) {
        plat::Json objects = {{{"id", 1}, {"name", "Interface"}, {"instance", "Templates/UI/Interface.json"}}};
        for (auto& o : extraObjects) objects.push_back(o);
        std::string path = "Scenes/Test/" + name + ".scene";
        world->GetAssets().PutJson(path, plat::Json{{"scene", name}, {"objects", objects}});
        ASSERT_TRUE(world->LoadSceneFileNow(path));
        world->Step(1);
    }
    UIStuffSetter* Setter() { return UIStuff::Get().code.Get(); }
    std::unique_ptr<plat::World> world;
    // Works on the world, so it is declared after it and destroyed before it.
    std::unique_ptr<plat::ui::Driver> ui;
};

TEST_F(UIStuffTest, StringsLoadFromTheTableWhenTheSceneStarts) {
    EXPECT_FALSE(LangStrings::Get().errorUnknownTitle.empty());
    // The same key is read straight from the localization table, so the check holds whatever the
    // wording is.
    EXPECT_EQ(LangStrings::Get().skinApplied, world->State<plat::ui::Localization>().Get("itemApplied"));
}

TEST_F(UIStuffTest, ErrorPanelRemembersTheLockedCursorUntilItCloses) {
    plat::Input& input = world->GetInput();
    // Locked and hidden is the state during play. Opening the panel has to free the cursor, and
    // closing it has to bring back both settings.
    input.SetLockState(plat::CursorLockMode::Locked);
    input.SetCursorVisible(false);
    UIStuff::ShowError("Title!", "Message!");
    EXPECT_EQ(input.LockState(), plat::CursorLockMode::None);
    EXPECT_TRUE(input.CursorVisible());
    world->Step(1);
    EXPECT_TRUE(ui->Visible("Interface/ErrorPanel"));
    EXPECT_EQ(ui->Text("Interface/ErrorPanel/Window/Title"), "Title!");
    EXPECT_EQ(ui->Text("Interface/ErrorPanel/Window/Message"), "Message!");
    ASSERT_TRUE(ui->Click("Interface/ErrorPanel/Window/Close"));
    world->Step(1);
    EXPECT_FALSE(ui->Visible("Interface/ErrorPanel"));
    EXPECT_EQ(input.LockState(), plat::CursorLockMode::Locked);
    EXPECT_FALSE(input.CursorVisible());

    // Opened with a free cursor, closing leaves it free.
    input.SetLockState(plat::CursorLockMode::None);
    UIStuff::ShowError("Again", "");
    world->Step(1);
    ASSERT_TRUE(ui->Click("Interface/ErrorPanel/Window/Close"));
    // Checked with no step in between: the cursor state is settled within the click itself.
    EXPECT_EQ(input.LockState(), plat::CursorLockMode::None);
}

TEST_F(UIStuffTest, YesRunsTheStoredActionAndNoOnlyCloses) {
    int yes = 0;
    // The action holds a reference to the counter, so a wrong run on No would show as 1.
    UIStuff::ShowYesNoPanel("Quit?", "Really?", [&] { ++yes; });
    world->Step(1);
    ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/No"));
    world->Step(1);
    EXPECT_EQ(yes, 0);
    EXPECT_FALSE(ui->Visible("Interface/YesNoPanel"));
    UIStuff::ShowYesNoPanel("Quit?", "Really?", [&] { ++yes; });
    world->Step(1);
    ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/Yes"));
    // The action runs inside the click, before the next step.
    EXPECT_EQ(yes, 1);
}

TEST_F(UIStuffTest, ANewNotificationReplacesTheOldOneAndRestartsItsAnimation) {
    UIStuff::ShowNotification("first");
    world->StepSeconds(1.0);
    plat::Ref<plat::Animation> toast(UIStuff::Get().notification.Get());
    ASSERT_NE(toast, nullptr);
    // About one second has been played, so the 0 checked below can come from nothing but a
    // restart.
    EXPECT_GT(toast->PlaybackTime(), 0.9f);
    UIStuff::ShowNotification("second");
    EXPECT_EQ(ui->Text("Interface/Notification/Text"), "second");
    EXPECT_TRUE(toast->IsPlaying());
    // Exactly 0, because the world has not stepped since the second notification.
    EXPECT_EQ(toast->PlaybackTime(), 0.0f);
    // Longer than the toast's animation, which has ended by then and does not loop.
    world->StepSeconds(4.0);
    EXPECT_FALSE(toast->IsPlaying());
}

TEST_F(UIStuffTest, TransportErrorsMapToTheirPanels) {
    const LangStrings& s = LangStrings::Get();
    struct Case {
        const char* error;
        // A reference into the language strings, which must outlive the table of cases.
        const std::string& title;
        bool logged;
    };
    const Case cases[] = {
        {"500 Internal Server Error", s.error500Title, false},
        {"Cannot connect to destination host", s.errorNetworkTitle, false},
        {"Cannot resolve destination host", s.errorNetworkTitle, false},
        {"Request timed out", s.errorUnknownTitle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Empties the recorded log, so that an entry from an earlier case cannot count for this
        // one.
        world->GetLog().ClearRecorded();
        UIStuff::ReportUWRError(c.error);
        EXPECT_EQ(ui->Text("Interface/ErrorPanel/Window/Title"), c.title);
        // The three errors with a panel of their own are not logged. The timeout matches none of
        // them, so it gets the unknown-error panel and a log entry with the transport's text.
        EXPECT_EQ(world->GetLog().Contains(plat::LogLevel::Error, std::string("Error: ") + c.error), c.logged);
    }
}

TEST_F(UIStuffTest, FontsFollowTheSelectedLocale) {
    auto& loc = world->State<plat::ui::Localization>();
    struct Case {
        int locale;
        const char* title;
        const char* message;
    };
    // Locales 1 and 2 share the ENG fonts. Each of them follows a locale with other fonts, so the
    // cases also cover switching back.
    const Case cases[] = {{9, "TitleFA", "MessageFA"}, {19, "TitleRU", "MessageRU"}, {1, "TitleENG", "MessageENG"},
                          {18, "TitleTH", "MessageTH"}, {20, "TitleJA", "MessageJA"}, {2, "TitleENG", "MessageENG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        loc.SelectLocale(c.locale);
        world->Step(1);
        UIStuff::ShowError("t", "m");
        // Looks for part of the name, as the full font name may hold more than this.
        EXPECT_NE(ui->FontName("Interface/ErrorPanel/Window/Title").find(c.title), std::string::npos);
        EXPECT_NE(ui->FontName("Interface/ErrorPanel/Window/Message").find(c.message), std::string::npos);
    }
}

TEST_F(UIStuffTest, ADisabledSetterNoLongerFollowsLanguageChanges) {
    plat::Ref<UIStuffSetter> setter(Setter());
    ASSERT_NE(setter, nullptr);
    setter->SetEnabled(false);
    // A marker that the table does not contain. If the disabled setter still reacted to the new
    // locale, the table's text would overwrite it.
    LangStrings::Get().won = "changed";
    world->State<plat::ui::Localization>().SelectLocale(10);
    world->Step(1);
    EXPECT_EQ(LangStrings::Get().won, "changed");
    setter->SetEnabled(true);  // subscribing again applies the table at once
    EXPECT_NE(LangStrings::Get().won, "changed");
}

TEST_F(UIStuffTest, ExposureFadesFollowTheScenesDefault) {
    // In these nested braces a list of pairs that start with a string becomes a JSON object, and
    // other lists become arrays. The extra outer pair therefore makes an array of one object, as
    // LoadScene() expects.
    plat::Json volume = {{{"name", "Volume"},
                          {"components", {{{"type", "Volume"}, {"fields", {{"colorAdjustments", {{"active", true}}}}}}}}}};
    LoadScene("Level 1", volume);
    plat::Ref<UIStuffSetter> setter(Setter());
    ASSERT_NE(setter->fadeImageEffect, nullptr);
    EXPECT_TRUE(setter->fadeIn);
    // The fade starts near -7 and one step has already run, so the bound leaves some room.
    EXPECT_LT(setter->fadeImageEffect->postExposure, -6.5f);
    // Enough time to climb from about -7 to the scene's 2. The flag drops when the fade is
    // finished.
    world->StepSeconds(1.5);
    EXPECT_FALSE(setter->fadeIn);
    EXPECT_NEAR(setter->fadeImageEffect->postExposure, 2.0f, 0.05f);
    setter->FadeOut();
    // The way back down from 2 to -7 fits into these 2.1 seconds.
    world->StepSeconds(2.1);
    EXPECT_NEAR(setter->fadeImageEffect->postExposure, -7.0f, 0.05f);

    // A scene whose default is 0 never fades in.
    setter->exposureDefault = 0;
    setter->fadeImageEffect->postExposure = 0;
    // Exposure is already at the default of 0. A fade would first pull it down towards -7, so an
    // exact 0 after a second shows that none ran.
    setter->FadeIn();
    world->StepSeconds(1.0);
    EXPECT_EQ(setter->fadeImageEffect->postExposure, 0.0f);
}

TEST_F(UIStuffTest, DropAmountFieldRules) {
    // Built in code: the setter's field is the only scene value that matters.
    auto* obj = world->CreateGameObject("Drop", &world->Find("Interface")->transform);
    obj->AddComponent<plat::ui::RectTransform>();
    auto* input = obj->AddComponent<plat::ui::InputField>();
    plat::Ref<UIStuffSetter> setter(Setter());
    setter->dropAmount.Reset(input);
    setter->maximumDropAmount = 3;
    // Wires the field as a scene would: each change of text calls the setter's check. The listener
    // keeps its own copy of the reference, not one to the local variable.
    input->onValueChanged.AddListener([setter](const std::string&) { setter->DropAmountChanged(); });

    // 0 is below the smallest amount, so the field is emptied and the alert shown.
    input->SetText("0");
    EXPECT_EQ(input->GetText(), "");
    EXPECT_EQ(ui->Text("Interface/Notification/Text"), LangStrings::Get().NoItemAlert);
    // Clears the alert, so that finding it again below proves it was shown a second time.
    UIStuff::ShowNotification("");
    input->SetText("1");
    // 1 is the lower end, and reducing stops there.
    setter->ReduceDropAmount();
    EXPECT_EQ(input->GetText(), "1");
    // Two additions go from 1 through 2 to 3, the maximum set above. The third one below leaves 3
    // in place and shows the alert.
    setter->AddDropAmount();
    setter->AddDropAmount();
    EXPECT_EQ(input->GetText(), "3");
    setter->AddDropAmount();
    EXPECT_EQ(input->GetText(), "3");
    EXPECT_EQ(ui->Text("Interface/Notification/Text"), LangStrings::Get().NoItemAlert);
    input->SetText("abc");  // not a number: treated as an empty field
    setter->ReduceDropAmount();
    EXPECT_EQ(input->GetText(), "abc");
    // A typed amount above the maximum of 3 is cleared, not lowered to 3.
    input->SetText("7");
    EXPECT_EQ(input->GetText(), "");
}

TEST_F(UIStuffTest, CarKeyShowsTheLockOrTheLastMatchingBrandsLogo) {
    // A reference to the account's own list, so a change to it is seen by the next load. Entry 3
    // is the car.
    auto& skins = AccountInfo::Get().equipped_skins;
    // The key and the lock start inactive. The ids 60 to 62 are what the overrides below refer to
    // when they wire these objects to the setter.
    plat::Json key = {{{"id", 60}, {"name", "CarKey"}, {"active", false}},
                      {{"id", 61}, {"name", "CarKeyLock"}, {"active", false}},
                      {{"id", 62}, {"name", "CarLogo"}, {"components", {{{"type", "Image"}}}}}};
    skins = {"F,red,red,red,red,red,None", "", "", "No Car Default"};
    for (const char* brand : {"Corvand", "Motors"}) {
        auto sprite = std::make_shared<plat::ui::Sprite>();
        sprite->name = brand;
        world->GetAssets().Put<plat::ui::Sprite>(std::string("Sprites/") + brand + ".png", sprite);
    }
    auto load = [&] {
        // Works on a copy, because the lambda runs twice and a second interface would otherwise be
        // added to the list.
        plat::Json objects = key;
        // Overrides fill the setter's fields on the template instance. The order of the brands
        // matters: Corvand comes before Motors.
        objects.push_back({{"id", 1},
                           {"name", "Interface"},
                           {"instance", "Templates/UI/Interface.json"},
                           {"overrides",
                            {{{"component", "UIStuffSetter"}, {"field", "carKey"}, {"value", {{"ref", 60}}}},
                             {{"component", "UIStuffSetter"}, {"field", "carKeyLock"}, {"value", {{"ref", 61}}}},
                             {{"component", "UIStuffSetter"}, {"field", "carLogo"}, {"value", {{"ref", 62}}}},
                             {{"component", "UIStuffSetter"},
                              {"field", "cars"},
                              {"value",
                               {{{"carCompany", "Corvand"}, {"companyLogo", {{"asset", "Sprites/Corvand.png"}}}},
                                {{"carCompany", "Motors"}, {"companyLogo", {{"asset", "Sprites/Motors.png"}}}}}}}}}});
        world->GetAssets().PutJson("Scenes/Test/The Hub.scene", plat::Json{{"scene", "The Hub"}, {"objects", objects}});
        ASSERT_TRUE(world->LoadSceneFileNow("Scenes/Test/The Hub.scene"));
        world->Step(1);
    };
    load();
    // Find() passes over inactive objects, so finding the key and the lock means that the setter
    // has switched them on.
    EXPECT_TRUE(world->Find("CarKey") != nullptr);
    EXPECT_TRUE(world->Find("CarKeyLock") != nullptr);
    // "No Car Default" contains neither brand, so the image stays without a sprite.
    EXPECT_EQ(ui->SpriteName("CarLogo"), "");

    // The name contains both brands. Motors stands later in the list, so its logo replaces
    // Corvand's.
    skins[3] = "Free Corvand Motors Vizoziv";
    // The key is set up when a scene starts, so the new car needs another load to show.
    load();
    EXPECT_EQ(world->Find("CarKeyLock"), nullptr);
    EXPECT_EQ(ui->SpriteName("CarLogo"), "Motors");
}

// The shipped level interface: the car key (in the pause menu's template) is
// wired to the setter, so the car levels show it, locked without a car.
TEST_F(UIStuffTest, TheShippedCarLevelsShowTheCarKeyLockedWithoutACar) {
    struct Case {
        const char* level;
        const char* car;
        bool key, lock;
    };
    // The level decides about the key and the car about the lock. Level 0 shows neither, even with
    // a car.
    const Case cases[] = {{"The Hub", "No Car Default", true, true},
                          {"The Hub", "Free Corvand Motors Vizoziv", true, false},
                          {"Level 0", "Free Corvand Motors Vizoziv", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " with " + c.car);
        AccountInfo::Get().equipped_skins = {"M,red,red,red,red,red,None", "", "", c.car};
        ASSERT_TRUE(world->LoadSceneNow(c.level));
        world->Step(2);
        EXPECT_EQ(ui->Visible("Level Interface/PauseMenu/CarKey"), c.key);
        EXPECT_EQ(ui->Visible("Level Interface/PauseMenu/CarKey/NoCar"), c.lock);
        // A hidden key cannot be hit, so the cursor test below is skipped.
        if (!c.key) continue;
        // The cursor is free while the pause panel is open: the key sits above it.
        world->GetInput().SetLockState(plat::CursorLockMode::None);
        // Opens the pause panel, which could cover the key and take its clicks.
        ui->Find("Level Interface/PauseMenu/PausePanel")->SetActive(true);
        world->Step(1);
        auto* spawn = ui->Find("Level Interface/PauseMenu/CarKey/Spawn");
        // Asks which object a click in the middle of the spawn button would reach. Without a car
        // the lock lies over the button and takes the click; with one the button itself gets it.
        plat::GameObject* hit =
            world->State<plat::ui::UiSystem>().Raycast(spawn->GetComponent<plat::ui::RectTransform>()->ScreenCenter());
        EXPECT_EQ(hit, c.lock ? ui->Find("Level Interface/PauseMenu/CarKey/NoCar") : spawn)
            << (hit ? hit->Name() : "nothing");
    }
}

}  // namespace
