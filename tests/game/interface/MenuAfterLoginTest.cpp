// The road of a new player: the login menu (a login, or the offline choice),
// the menu scene, and a single-player session of "Level 0".
#include "game/account/StartupFixture.h"
#include "platform/net/NetworkRunner.h"
#include "support/GameUi.h"

namespace {

using testing_support::StartupTest;

class MenuAfterLoginTest : public StartupTest {
protected:
    plat::net::NetworkRunner* Runner() const { return game::CommonVars::Get().netRunner.Get(); }
    void PlayLevel0Alone() {
        ASSERT_TRUE(ui->Visible("MainMenu/SinglePlayer"));
        ASSERT_TRUE(ui->Click("MainMenu/SinglePlayer"));
        ASSERT_TRUE(WaitUntil([&] { return Runner() && Runner()->IsInSession(); }));
        EXPECT_EQ(world->ActiveScene().name, "Level 0");
        EXPECT_EQ(Runner()->Session().name, "Singleplayer");
    }
};

TEST_F(MenuAfterLoginTest, ALoginOpensTheMenuWithoutASessionAndSinglePlayerPlaysLevel0) {
    Seed("Alice", "correct horse");
    Open();
    ASSERT_TRUE(Press("Menu/LogIn"));
    ASSERT_TRUE(TypeInto("Account/Username", "Alice"));
    ASSERT_TRUE(TypeInto("LoginForm/Password", "correct horse"));
    ASSERT_TRUE(Press("LoginForm/LogIn"));
    ASSERT_TRUE(WaitUntil([&] { return testing_support::MenuOpen(*world); }));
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
    ASSERT_TRUE(WaitUntil([&] { return testing_support::MenuOpen(*world); }));
    EXPECT_EQ(server->Count("/id/user-info.php"), 0u);
    PlayLevel0Alone();
}

}  // namespace
