#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/GameManager.h"
#include "game/core/NetManager.h"
#include "game/core/UIStuff.h"
#include "support/GameWorld.h"

using namespace game;

namespace {

class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::MakeGameWorld();
        // The menu scene the kick returns to, and an account the session
        // service accepts. Without backend settings the start-up refresh
        // sends nothing, so no load happens until the kick.
        world->GetAssets().PutJson("Scenes/Menu.scene", plat::Json::parse(R"({"objects": []})"));
        auto& auth = AccountInfo::Get().authValues;
        auth.Add("username", "tester");
        auth.Add("password", "id-1");
        auth.Add("game_name", "Vayle");
        auth.Add("token", "t");
        auto* holder = world->CreateGameObject("NetManager");
        holder->AddComponent<plat::net::NetworkSceneManager>();
        netManager = holder->AddComponent<NetManager>();
        world->MarkPersistent(holder);
    }
    // The runners the menu loads made so far.
    size_t Loads() { return world->FindObjectsOfType<plat::net::NetworkRunner>(true).size(); }
    void LoadLevel() {
        ASSERT_TRUE(world->LoadSceneNow("Level 0"));
        world->Step(1);
    }
    std::string KickText() {
        auto* t = UIStuff::Get().autoKickText.Get();
        return t ? t->text : std::string("<no text>");
    }
    std::unique_ptr<plat::World> world;
    plat::Ref<NetManager> netManager;
};

TEST_F(GameManagerTest, PublishesTheLevelIntoCommonVars) {
    LoadLevel();
    CommonVars& vars = CommonVars::Get();
    EXPECT_TRUE(vars.gameManager);
    ASSERT_TRUE(vars.playersParent);
    EXPECT_EQ(vars.playersParent->gameObject->Tag(), "PlayersParent");
    EXPECT_TRUE(vars.oneSec.has_value());
    EXPECT_TRUE(vars.oneFrame.has_value());
}

TEST_F(GameManagerTest, InactivityKickWarnsInWholeSecondsAndFiresOnce) {
    LoadLevel();
    EXPECT_FLOAT_EQ(CommonVars::Get().gameManager->autoKickTimer, 120 - 1.0f / 60);
    world->StepSeconds(59.5);
    EXPECT_EQ(KickText(), "");
    world->StepSeconds(1.0);  // now below 60 s
    EXPECT_EQ(KickText(), "YOU WILL BE AUTO KICKED\nDUE TO INACTIVITY IN 59 SECONDS...");
    world->StepSeconds(58.5);
    EXPECT_EQ(Loads(), 0u);
    world->StepSeconds(1.5);
    ASSERT_EQ(Loads(), 1u);
    plat::Ref<plat::net::NetworkRunner> runner(CommonVars::Get().netRunner.Get());
    ASSERT_NE(runner, nullptr);
    world->StepSeconds(5.0);
    EXPECT_EQ(Loads(), 1u);
    EXPECT_EQ(CommonVars::Get().netRunner.Get(), runner);
    // The menu session of the menu arguments.
    EXPECT_TRUE(runner->IsInSession());
    EXPECT_EQ(runner->Session().name, netManager->menuArgs.sessionName);
    EXPECT_EQ(world->ActiveScene().name, "Menu");
}

TEST_F(GameManagerTest, AKeyPressRestartsFiveMinutesAndHidesTheWarning) {
    LoadLevel();
    world->StepSeconds(110.0);
    EXPECT_NE(KickText(), "");
    world->GetInput().QueueTap(plat::KeyCode::W);
    world->Step(1);
    EXPECT_EQ(KickText(), "");
    EXPECT_FLOAT_EQ(CommonVars::Get().gameManager->autoKickTimer, 300);
    world->StepSeconds(299.0);
    EXPECT_EQ(Loads(), 0u);
    world->StepSeconds(1.5);
    EXPECT_EQ(Loads(), 1u);
}

TEST_F(GameManagerTest, NoKickUntilALevelLoadArmsIt) {
    // A manager that never saw its level load stays unarmed (it used to fire
    // straight away because the unarmed value is below zero).
    world->CreateGameObject("manager")->AddComponent<GameManager>();
    world->StepSeconds(200.0);
    EXPECT_EQ(Loads(), 0u);
}

}  // namespace
