// The pause menu of a level as the level's interface instances it: pause
// and unpause, the emote panel and its buttons, quitting and the links.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apps/backend/TestDeployment.h"
#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "game/core/LangStrings.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/interface/UICaller.h"
#include "platform/core/World.h"
#include "platform/ui/Driver.h"
#include "support/GameWorld.h"

namespace {

using game::CommonVars;
using game::UICaller;

// Runs the pause menu in a small scene without any network session. Open builds the world and
// fills the three members below, then a test taps keys, clicks buttons or calls the hub and steps
// the world before it looks at the result. Pause, chat and terminal flags are read from and
// written to CommonVars directly.
class PauseMenuTest : public ::testing::Test {
protected:
    // In the emotes string only the list after the first "&" counts as equipped, so the default
    // gives buttons to Wave and Bow but not to Point. The account is filled in before the scene
    // loads, so the emote panel finds its list when it starts.
    void Open(const std::string& emotes = "Wave,Point,Bow&Wave,Bow") {
        world = testing_support::MakeGameWorld();
        game::AccountInfo::Get().username = "alice";
        game::AccountInfo::Get().emotes = emotes;
        world->GetAssets().PutJson("Scenes/PauseTest.scene", plat::Json::parse(R"({
            "scene": "Pause Test",
            "objects": [
                {"id": 1, "name": "Interface", "instance": "Templates/UI/Interface.json"},
                {"id": 2, "name": "InputManager", "components": [{"type": "InputManager"}]},
                {"id": 3, "name": "PauseMenu", "instance": "Templates/UI/PauseMenu.json"}
            ]})"));
        ASSERT_TRUE(world->LoadSceneFileNow("Scenes/PauseTest.scene"));
        // Set by hand before the first frame runs, so the scene's objects find the input manager
        // from their first step.
        CommonVars::Get().inputManager.Reset(world->FindObjectOfType<game::InputManager>());
        world->Step(2);
        testing_support::ExpectOnlyInfoLogged(*world);
        ui = std::make_unique<plat::ui::Driver>(*world);
        hub = world->FindObjectOfType<UICaller>();
        ASSERT_TRUE(hub);
    }
    // The tap is only queued, and the single step that follows lets the game see it. A caller can
    // check the effect as soon as this returns.
    void Tap(plat::KeyCode key) {
        world->GetInput().QueueTap(key);
        world->Step(1);
    }
    // A free pointer has to be both visible and unlocked; either one alone does not count.
    bool CursorFree() const {
        const plat::Input& input = world->GetInput();
        return input.CursorVisible() && input.LockState() == plat::CursorLockMode::None;
    }
    std::string LoadingStatus() const { return ui->Text("Interface/LoadingPanel/Status"); }

    // Members are destroyed in reverse order, so the hub reference and the driver go before the
    // world they refer to. Keep the world first.
    std::unique_ptr<plat::World> world;
    std::unique_ptr<plat::ui::Driver> ui;
    plat::Ref<UICaller> hub;
};

TEST_F(PauseMenuTest, ThePauseKeyAndResumeButtonSetThePausedFlagPanelAndCursor) {
    Open();
    EXPECT_FALSE(CursorFree()) << "a level starts with the pointer locked";
    Tap(plat::KeyCode::Escape);
    EXPECT_TRUE(CommonVars::Get().paused);
    EXPECT_TRUE(ui->Visible("PauseMenu/PausePanel"));
    EXPECT_TRUE(CursorFree());
    Tap(plat::KeyCode::Escape);
    EXPECT_FALSE(CommonVars::Get().paused);
    EXPECT_FALSE(ui->Visible("PauseMenu/PausePanel"));
    EXPECT_FALSE(CursorFree());

    // Code pauses as the inventory's failed upload does; Resume unpauses.
    hub->PauseOrUnpause(true);
    // The panel opened by the call above gets one frame before its Resume button is clicked.
    world->Step(1);
    ASSERT_TRUE(ui->Click("PauseMenu/PausePanel/Window/Resume"));
    world->Step(1);
    EXPECT_FALSE(CommonVars::Get().paused);
    EXPECT_FALSE(ui->Visible("PauseMenu/PausePanel"));

    // The terminal keeps the pause key.
    CommonVars::Get().usingTerminal = true;
    Tap(plat::KeyCode::Escape);
    EXPECT_FALSE(CommonVars::Get().paused);
}

// Each case opens a new world with its own emotes string and compares five buttons with the
// expected list.
TEST_F(PauseMenuTest, OnlyTheEquippedEmotesGetButtons) {
    struct Case {
        const char* emotes;
        std::vector<std::string> shown;
    };
    // "Wave,Point" has no "&", so nothing is equipped. "Wave&Point&Wave" shows only Point, as the
    // third part is ignored, and "&" has an empty list on both sides.
    for (const Case& c : {Case{"Wave,Point,Bow&Wave,Bow", {"Wave", "Bow"}}, Case{"Wave,Point", {}},
                          Case{"Wave&Point&Wave", {"Point"}}, Case{"&", {}}}) {
        SCOPED_TRACE(c.emotes);
        Open(c.emotes);
        // Yes and Kiss are equipped in none of the cases, so their buttons must stay off
        // throughout.
        for (const char* name : {"Wave", "Yes", "Point", "Bow", "Kiss"}) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
            // The emote panel is closed here, so a test of visibility would fail for every button.
            // ActiveSelf asks for the button's own switch instead.
            EXPECT_EQ(ui->Find(std::string("PauseMenu/EmotePanel/Row/") + name)->ActiveSelf(), expected) << name;
        }
    }
}

TEST_F(PauseMenuTest, TheHornKeyOpensTheEmotePanelAndAnEmoteButtonClosesIt) {
    Open();
    // Without a local player the horn key opens nothing.
    Tap(plat::KeyCode::F);
    EXPECT_FALSE(ui->Visible("PauseMenu/EmotePanel"));
    // A bare player component is enough for the horn key, with no runner or spawn behind it.
    CommonVars::Get().ourPlayer.Reset(world->CreateGameObject("Me")->AddComponent<game::Player>());
    world->Step(1);
    Tap(plat::KeyCode::F);
    EXPECT_TRUE(ui->Visible("PauseMenu/EmotePanel"));
    EXPECT_TRUE(CursorFree());
    ASSERT_TRUE(ui->Click("PauseMenu/EmotePanel/Row/Wave"));
    world->Step(2);
    EXPECT_FALSE(ui->Visible("PauseMenu/EmotePanel"));
    // Choosing an emote also locks the pointer again, so the player is back in the game without
    // another key.
    EXPECT_FALSE(CursorFree());

    // Pausing closes an open emote panel.
    Tap(plat::KeyCode::F);
    ASSERT_TRUE(ui->Visible("PauseMenu/EmotePanel"));
    hub->PauseOrUnpause(true);
    world->Step(1);
    EXPECT_FALSE(ui->Visible("PauseMenu/EmotePanel"));
    // Unpaused again, so that the chat flag alone is left to hold the key back in the next step.
    hub->PauseOrUnpause(false);

    // The chat field keeps the horn key; offline it only explains.
    CommonVars::Get().chatOpen = true;
    Tap(plat::KeyCode::F);
    EXPECT_FALSE(ui->Visible("PauseMenu/EmotePanel"));
    // The chat flag is cleared first, so the refusal that follows can only come from offline mode.
    CommonVars::Get().chatOpen = false;
    game::AccountInfo::Get().offlineMode = true;
    Tap(plat::KeyCode::F);
    EXPECT_FALSE(ui->Visible("PauseMenu/EmotePanel"));
    EXPECT_EQ(ui->Text("Interface/Notification/Text"),
              game::LangStrings::Get().errorFeatureNotAvailableInOfflineModeTitle);
}

// No must leave the game running and Yes must end it, so the same button is pressed twice with a
// different answer each time.
TEST_F(PauseMenuTest, QuittingAsksThenSaysGoodbyeAndQuits) {
    Open();
    hub->PauseOrUnpause(true);
    world->Step(1);
    ASSERT_TRUE(ui->Click("PauseMenu/PausePanel/Window/Quit"));
    world->Step(1);
    EXPECT_EQ(ui->Text("Interface/YesNoPanel/Window/Title"), game::LangStrings::Get().promptQuitTitle);
    ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/No"));
    world->Step(1);
    EXPECT_FALSE(world->QuitRequested());

    ASSERT_TRUE(ui->Click("PauseMenu/PausePanel/Window/Quit"));
    world->Step(1);
    ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/Yes"));
    // No step lies between the click and these checks: the click itself puts up the goodbye and
    // requests the quit.
    EXPECT_TRUE(ui->Visible("Interface/LoadingPanel"));
    EXPECT_EQ(LoadingStatus(), "Bye! Come back soon :)");
    EXPECT_TRUE(world->QuitRequested());
}

// A link is checked twice, when it is offered and again when it is opened, so one that gets into
// linkToOpen by another way is still refused.
TEST_F(PauseMenuTest, OnlyHttpLinksAreOfferedAndTheyAreShownAsPlainText) {
    Open();
    // The list covers other schemes, a space inside the host, a scheme with no host, an empty
    // link, and a text that holds an https address but does not start with it.
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "mailto:someone@example.invalid",
                             "https://exa mple.org/", "ftp://example.org/x", "https://", "", "xdg-open https://a.b"}) {
        SCOPED_TRACE(link);
        hub->AskIfOpenThisLink(link);
        world->Step(1);
        EXPECT_FALSE(ui->Visible("Interface/YesNoPanel"));
        hub->linkToOpen = link;  // even if it were remembered, it is not opened
        hub->OpenTheLink();
        EXPECT_TRUE(world->App().OpenedUrls().empty());
    }

    // The link carries markup on purpose. The prompt must show the tags as characters, so that the
    // player reads the very address that will be opened.
    const std::string link = "https://example.org/<b>news</b>?a=1";
    hub->AskIfOpenThisLink(link);
    world->Step(1);
    ASSERT_TRUE(ui->Visible("Interface/YesNoPanel"));
    EXPECT_EQ(ui->Text("Interface/YesNoPanel/Window/Title"), game::LangStrings::Get().promptLinkTitle);
    EXPECT_NE(ui->PlainText("Interface/YesNoPanel/Window/Message").find(link), std::string::npos);
    ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/Yes"));
    // The browser gets the link unchanged, tags and query included, and gets it exactly once.
    EXPECT_EQ(world->App().OpenedUrls(), std::vector<std::string>{link});
    EXPECT_EQ(LoadingStatus(), "Opening your browser...");
    // The loading panel closes by itself; 1.2 seconds are enough for that.
    world->StepSeconds(1.2);
    EXPECT_FALSE(ui->Visible("Interface/LoadingPanel"));
}

// The wiki links come from the deployment settings: a scene without a page of
// its own gets the main page, and a link the settings leave out is not offered.
TEST_F(PauseMenuTest, TheWikiButtonOffersTheMainPageFromTheSettingsOrNothingWhenUnset) {
    Open();  // "Pause Test" has no page of its own
    game::DeploymentSettings settings = testing_support::TestDeployment(1);
    settings.wikiMainPage = "https://wiki.example/Main_Page";
    // A page for another scene is set as well, so the main page must be chosen because "Pause
    // Test" has no entry, not because the table is empty.
    settings.wikiPages["Level 0"] = "https://wiki.example/Level_0";
    ASSERT_TRUE(game::BackendSettings::Get().Use(settings, testing_support::kTestCosts));
    hub->PauseOrUnpause(true);
    world->Step(1);
    ASSERT_TRUE(ui->Click("PauseMenu/PausePanel/Window/Wiki"));
    world->Step(1);
    EXPECT_EQ(hub->linkToOpen, "https://wiki.example/Main_Page");
    EXPECT_TRUE(ui->Visible("Interface/YesNoPanel"));
    // Closes the first prompt, so that the check for a hidden prompt further down speaks for the
    // second press.
    ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/No"));
    world->Step(1);

    settings.wikiMainPage.clear();
    // The settings are handed over again after the change. The second press must then find no page
    // and leave linkToOpen empty instead of keeping the earlier address.
    ASSERT_TRUE(game::BackendSettings::Get().Use(settings, testing_support::kTestCosts));
    ASSERT_TRUE(ui->Click("PauseMenu/PausePanel/Window/Wiki"));
    world->Step(1);
    EXPECT_EQ(hub->linkToOpen, "");
    EXPECT_FALSE(ui->Visible("Interface/YesNoPanel"));
    EXPECT_TRUE(world->App().OpenedUrls().empty());
    testing_support::ExpectOnlyInfoLogged(*world);
}

}  // namespace

namespace {

// The pause menu's Settings button opens the level's settings panel, which
// stores and applies the preferences as the menu's does.
TEST_F(PauseMenuTest, TheSettingsButtonOpensTheLevelsSettingsPanel) {
    Open();
    world->Step(5);
    Tap(plat::KeyCode::Escape);
    world->Step(1);
    ASSERT_TRUE(ui->Click("PauseMenu/PausePanel/Window/Settings/Open"));
    world->Step(1);
    EXPECT_FALSE(ui->Visible("Interface/ErrorPanel")) << "still coming soon";
    const std::string panel = "PauseMenu/PausePanel/Window/Settings/Panel/Window/";
    ASSERT_TRUE(ui->Visible(panel + "Title"));
    // The new value is read back while the panel is still open, so moving the bar stores the
    // preference at once and does not wait for Close.
    ASSERT_TRUE(ui->Set(panel + "ViewSensitivity/Bar", 0.7));
    EXPECT_FLOAT_EQ(game::InputManager::ViewSensitivity(*world), 0.7f);
    ASSERT_TRUE(ui->Click(panel + "Close"));
    world->Step(1);
    EXPECT_FALSE(ui->Visible(panel + "Title"));
    // Closing the settings leads back to the pause panel and does not resume the game.
    EXPECT_TRUE(ui->Visible("PauseMenu/PausePanel/Window/Resume"));
}

}  // namespace
