// The road of a new player: the login menu (a login, or the offline choice),
// the menu scene, and a single-player session of "Level 0".
#include <string>
#include <vector>

#include "game/account/StartupFixture.h"
#include "game/core/UIStuffSetter.h"
#include "platform/anim/Animator.h"
#include "platform/net/NetworkRunner.h"
#include "support/GameUi.h"

namespace {

using testing_support::StartupTest;

class MenuAfterLoginTest : public StartupTest {
protected:
    plat::net::NetworkRunner* Runner() const { return game::CommonVars::Get().netRunner.Get(); }
    // A known account logs in through the login screen and reaches the menu,
    // and (unless told otherwise) presses "Continue" to the start menu.
    bool LogInToTheMenu(bool pressContinue = true) {
        Seed("Alice", "correct horse", {}, "M,red,red,red,red,red,None&&&");  // a returning player
        Open();
        return Press("Menu/LogIn") && TypeInto("Account/Username", "Alice") &&
               TypeInto("LoginForm/Password", "correct horse") && Press("LoginForm/LogIn") &&
               WaitUntil([&] {
                   return pressContinue ? testing_support::StartMenuShown(*world) : testing_support::MenuOpen(*world);
               });
    }
    void PlayLevel0Alone() {
        ASSERT_TRUE(ui->Visible("MainMenu/SinglePlayer"));
        ASSERT_TRUE(ui->Click("MainMenu/SinglePlayer"));
        ASSERT_TRUE(WaitUntil([&] { return Runner() && Runner()->IsInSession(); }));
        EXPECT_EQ(world->ActiveScene().name, "Level 0");
        EXPECT_EQ(Runner()->Session().name, "Singleplayer");
    }
};

TEST_F(MenuAfterLoginTest, ALoginOpensTheMenuWithoutASessionAndSinglePlayerPlaysLevel0) {
    ASSERT_TRUE(LogInToTheMenu());
    EXPECT_EQ(server->Count("/id/user-info.php"), 1u);
    EXPECT_TRUE(ui->Visible("MainMenu/Play"));
    EXPECT_FALSE(ui->Visible("Interface/ErrorPanel"));
    EXPECT_EQ(ui->FontName("MainMenu/Play"), ui->FontName("Interface/ErrorPanel/Window/Title"));
    PlayLevel0Alone();
}

TEST_F(MenuAfterLoginTest, TheOfflineChoiceOpensTheMenuAndSinglePlayerPlaysLevel0) {
    Open();
    ASSERT_TRUE(Press("Menu/Offline"));
    world->Step(1);
    ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/Yes"));
    ASSERT_TRUE(WaitUntil([&] { return testing_support::StartMenuShown(*world); }));
    EXPECT_EQ(server->Count("/id/user-info.php"), 0u);
    PlayLevel0Alone();
}

// The menu's opening step: a player with a character wakes the start menu; a
// new player (slot 0 holds no comma) goes to the first-run scene.
TEST_F(MenuAfterLoginTest, TheOpeningStepWakesTheMenuOrLoadsTheFirstRun) {
    ASSERT_TRUE(LogInToTheMenu(false));
    EXPECT_FALSE(ui->Visible("MainMenu/Play"));  // asleep until the opening step
    plat::Ref<game::UIStuffSetter> setter = world->FindObjectOfType<game::UIStuffSetter>(true);
    ASSERT_TRUE(setter);
    plat::Ref<plat::Animator> canvas = setter->menuCanvasAnimator;
    ASSERT_TRUE(canvas);

    game::AccountInfo::Get().equipped_skins = {"M,red,red,red,red,red,None", "", "", ""};
    setter->ShowTheStartMenuOrLoadTheStartupCutscene();
    world->Step(1);
    EXPECT_EQ(world->ActiveScene().name, "Menu");
    EXPECT_TRUE(canvas->IsTriggerSet("Wake Up") || canvas->IsInState("Start Menu"));

    game::AccountInfo::Get().equipped_skins = {"https://models.example.invalid/a.glb", "", "", ""};
    ASSERT_TRUE(ui->Click("WakeUp/Continue"));
    EXPECT_EQ(ui->Text("Interface/LoadingPanel/Status"), "Loading the startup cutscene...");
    ASSERT_TRUE(WaitUntil([&] { return world->ActiveScene().name == "Brasquell Headquarters"; }));
    EXPECT_FALSE(ui->Visible("Interface/ErrorPanel"));
}

// Panels that hide the start menu while they are open: closing one brings
// the start menu back awake, not the asleep menu of before "Continue".
TEST_F(MenuAfterLoginTest, TheStartMenuIsBackAfterTheShopOrAGalleryPageCloses) {
    ASSERT_TRUE(LogInToTheMenu());
    const std::vector<std::vector<std::string>> roads = {
        {"Shop Button/Shop", "Shop/Panel/Close"},
        {"Shop Button/Gallery", "Gallery/List/Buttons/Avatar 1", "Gallery/Detail/Back"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.front());
        for (const std::string& button : road) {
            ASSERT_TRUE(WaitUntil([&] { return ui->Visible(button) && !ui->Visible("Interface/LoadingPanel"); })) << button;
            ASSERT_TRUE(ui->Click(button)) << button;
            world->Step(2);
            // Alice wears a suit, not an avatar-service link: her gallery page
            // says the link is invalid.
            if (ui->Visible("Interface/ErrorPanel")) {
                ASSERT_TRUE(ui->Click("Interface/ErrorPanel/Window/Close"));
            }
        }
        EXPECT_TRUE(WaitUntil([&] { return ui->Visible("MainMenu/Play"); }));
        if (ui->Visible("Gallery/List/Close")) {
            ASSERT_TRUE(ui->Click("Gallery/List/Close"));
        }
    }
}

}  // namespace
