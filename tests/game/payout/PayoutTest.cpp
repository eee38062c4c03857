// The end-of-level payout on the level HUD's win panel and the progress
// upload, against the local backend on loopback.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "apps/backend/BackendFixture.h"
#include "apps/backend/LocalBackend.h"
#include "apps/backend/TestDeployment.h"
#include "game/account/AddGemsAndRank.h"
#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/NetManager.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/InventoryUtil.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"

using namespace game;
namespace net = plat::net;
using testing_support::CloseError;
using testing_support::ErrorShown;
using testing_support::StepUntil;
using testing_support::TextOf;

namespace {

// A level scene holding the level HUD, and a local player in a session of
// this peer alone.
class PayoutTest : public ::testing::Test {
protected:
    // The backend starts before the world because the deployment handed to the settings is built
    // from the port it got. An ASSERT that fails here keeps the test body from running.
    void SetUp() override {
        std::string error;
        server = testing_support::StartLocalBackend(&error);
        ASSERT_TRUE(server) << error;
        backend::Account seeded;
        seeded.id = "id-ann";
        seeded.username = "ann";
        // The backend stores rank as points in text form, the same 5300 that EnterLevel puts in
        // rankRaw.
        seeded.rank = "5300";
        ASSERT_TRUE(server->Seed(seeded));
        world = testing_support::MakeGameWorld();
        ASSERT_TRUE(BackendSettings::Get().Use(testing_support::TestDeployment(server->Port()), testing_support::kTestCosts));
    }
    // TearDown runs before the fixture's members are destroyed, so the world still exists while
    // the backend stops.
    void TearDown() override { testing_support::StopLocalBackend(server); }

    // Loads a level named `scene` with the HUD and joins a session.
    void EnterLevel(const std::string& scene, bool withNetManager = false) {
        // The level is built in memory: one scene object made from the HUD template, and a player
        // template with just the components the payout tests use. Both go into the world's assets
        // first, since the scene load and the later spawn find them by path.
        world->MakeCurrent();
        const std::string path = "Test/Payout/" + scene + ".scene";
        plat::Json objects = plat::Json::array();
        objects.push_back({{"id", 1}, {"name", "Level Interface"}, {"instance", "Templates/UI/LevelHud.json"}});
        world->GetAssets().PutJson(path, {{"scene", scene}, {"objects", objects}});
        world->GetAssets().PutJson("Test/Payout/Player.json", plat::Json::parse(R"({"objects": [{"id": 1,
            "name": "Player", "tag": "Player", "components": [{"type": "NetworkObject"}, {"type": "Player"},
            {"type": "InventoryUtil"}]}]})"));
        ASSERT_TRUE(world->LoadSceneFileNow(path));
        world->Step(2);
        if (withNetManager) {
            // The account refresh that the manager runs when it starts reads
            // as unexpected and loads nothing.
            server->Script("/id/user-info.php", backend::ScriptedReply::Text("nope"), 1);
            auto* holder = world->CreateGameObject("Managers");
            holder->SetTag("NetManager");
            holder->AddComponent<net::NetworkSceneManager>();
            holder->AddComponent<NetManager>();
            // Waits until the scripted reply has been used up and its error panel is up. Tests
            // that start with the manager therefore begin with a user-info count of 1.
            ASSERT_TRUE(StepUntil(*world, [&] { return server->Count("/id/user-info.php") == 1 && ErrorShown(); }, 10));
            world->Step(2);
            // Closes the panel that the refresh left, so that a later ErrorShown speaks for the
            // test's own upload.
            CloseError();
        }
        // The account is set by hand and after the manager's refresh. `rank` is the level shown
        // and `rankRaw` the points behind it: 5300 points is level 5, with 300 points into it.
        AccountInfo& account = AccountInfo::Get();
        account.id = "id-ann";
        account.username = "ann";
        account.rank = "5";
        account.rankRaw = 5300;
        account.chips = 100;
        account.inventory = "0&0&0&0&0&100";
        CommonVars::Get().nextLevel = "Scenes/Levels/Level 1";

        runner = world->CreateGameObject("Runner")->AddComponent<net::NetworkRunner>();
        CommonVars::Get().netRunner = runner;
        (void)runner->StartGame(testing_support::SharedArgs("ann", "Payout#0", ""));
        // Spawning comes after this wait because it takes the runner's local player as the owner
        // of the new object.
        ASSERT_TRUE(world->RunUntil([&] { return runner->IsInSession(); }, 120));
        SpawnPlayer();
        win = UIStuff::Get().winPanel.Get();
        ASSERT_NE(win, nullptr);
        payout = win->GetComponent<AddGemsAndRank>();
        ASSERT_NE(payout, nullptr);
    }

    // Also called from Win when the earlier player has been despawned. It publishes the new player
    // in CommonVars too, so both references name the same object.
    void SpawnPlayer() {
        net::NetworkObject* spawned =
            runner->Spawn("Test/Payout/Player.json", {0, 0, 0}, plat::Quaternion::Identity(), runner->LocalPlayer());
        ASSERT_NE(spawned, nullptr);
        player.Reset(spawned->GetComponent<Player>());
        CommonVars::Get().ourPlayer = player;
    }

    // The round's end as the win does it: the panel shows, then the payout.
    void Win(int32_t score, float hp, bool skip = false) {
        // The records reached through Get() follow the current world, so it is made current before
        // any of them is touched.
        world->MakeCurrent();
        // `player` is empty after a despawn, as in the retry test; a fresh one is spawned there to
        // carry the score and health of this win.
        if (!player) SpawnPlayer();
        player->score = score;
        player->hp = hp;
        CommonVars::Get().died = true;
        win->SetActive(true);
        payout->UploadProgress(skip);
    }
    // `count` is a running total since the backend started or was last cleared, so successive wins
    // in a test pass 1, 2, 3. The Busy check also waits for the reply to be handled, because the
    // request is counted before its outcome shows in the HUD.
    bool Uploaded(size_t count) {
        return StepUntil(*world, [&] { return server->Count("/vayle/progress.php") >= count && !payout->Channel().Busy(); },
                         30);
    }
    // Fields of the latest progress request by name, or an empty map when none was sent. The map
    // loses the sending order, which is why the order is checked through FieldNames instead.
    std::map<std::string, std::string> LastForm() {
        std::map<std::string, std::string> out;
        auto sent = server->To("/vayle/progress.php");
        if (!sent.empty())
            for (auto& f : sent.back().fields) out[f.name] = f.value;
        return out;
    }
    // Expected texts are put together from the same string table the HUD uses, so a change of
    // wording does not break these tests.
    const LangStrings& S() const { return LangStrings::Get(); }

    std::unique_ptr<backend::LocalBackend> server;
    std::unique_ptr<plat::World> world;
    plat::Ref<net::NetworkRunner> runner;
    plat::Ref<Player> player;
    // Belongs to the loaded scene, not to the fixture; null until EnterLevel has read it from the
    // interface registry.
    plat::GameObject* win = nullptr;
    plat::Ref<AddGemsAndRank> payout;
};

TEST(PayoutRules, HealthTiersLevelBoostAndTheRankProduct) {
    // Each tier begins exactly on its threshold: 75 is already tier 2 and 98 already tier 3, while
    // 74.9 and 97.9 stay below.
    struct Tier {
        float hp;
        int32_t tier;
    } tiers[] = {{0, 1}, {74.9f, 1}, {75, 2}, {97.9f, 2}, {98, 3}, {100, 3}};
    for (auto t : tiers) EXPECT_EQ(AddGemsAndRank::HealthTier(t.hp), t.tier) << t.hp;

    // The points added are half of gems times health, tripled while the player has under 2000
    // points. 20 gems at 80 health give 1600, so 800; 10 gems at 100 give 500, or 1500 at level 1.
    // A product above 100,000 adds a flat 100,000 instead of its half.
    struct Points {
        int32_t gems;
        float hp;
        int32_t rankPoints;
        int32_t added;
    } cases[] = {
        {20, 80, 5300, 800},           // the worked example
        {10, 100, 1500, 1500},         // level 1: three times
        {10, 100, 2500, 500},          // level 2: once
        {10, 100, 500, 1500},          // level 0 boosts like level 1
        {1000, 100, 5000, 50000},      // a product of 100,000 adds half of it
        {10001, 10, 5000, 100000},     // 100,010 is over the cap
        {2147483647, 100, 0, 100000},  // far over the cap, no overflow
        {50, 0.9f, 5000, 0},           // below 1 health
        {50, -20, 5000, 0},            // never negative
        {50, NAN, 5000, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(AddGemsAndRank::RankPointsFor(c.gems, c.hp, c.rankPoints), c.added)
            << c.gems << " gems, " << c.hp << " hp, " << c.rankPoints << " points";
    EXPECT_EQ(AddGemsAndRank::RankPointsFor(1000, 100, 5000), 50000);
    // The smallest whole product over the cap: 100,001 times 1 adds the full 100,000, where the
    // line above, exactly on the cap, adds 50,000.
    EXPECT_EQ(AddGemsAndRank::RankPointsFor(100001, 1, 5000), 100000);
}

TEST_F(PayoutTest, APayoutChangesTheAccountAndUploadsItsFieldsInOrder) {
    EnterLevel("Level 19");
    Win(10, 80);
    AccountInfo& account = AccountInfo::Get();
    // 80 health is tier 2, so 10 picked up pay 20 and 100 chips become 120.
    EXPECT_EQ(account.chips, 120);
    // Rank points use the multiplied chips: 20 times 80, halved, is 800, and 5300 + 800 = 6100.
    // Using the 10 picked up would add just 400.
    EXPECT_EQ(account.rankRaw, 6100);
    EXPECT_EQ(account.rank, "6");
    const auto* hud = payout.Get();
    EXPECT_EQ(TextOf(hud->prevRank), "6");
    EXPECT_EQ(TextOf(hud->nextRank), "7");
    // The account already holds the new total, but the bar starts from the old one: 5300 is 300
    // points into its level.
    EXPECT_NEAR(hud->rankSlider->Value(), 300, 0.01);
    EXPECT_EQ(hud->payoutBase, S().payoutYouGot + "20" + S().payoutChips + S().payoutX2Chips);
    ASSERT_TRUE(Uploaded(1));

    // The order of the fields is part of what is checked, so adding or moving one in the upload
    // means changing this list.
    EXPECT_EQ(testing_support::FieldNames(server->To("/vayle/progress.php").back()),
              (std::vector<std::string>{"id", "chips", "rank", "level", "inventory", "token"}));
    auto form = LastForm();
    EXPECT_EQ(form["id"], "id-ann");
    EXPECT_EQ(form["chips"], "120");
    EXPECT_EQ(form["rank"], "6100");
    EXPECT_EQ(form["level"], "Scenes/Levels/Level 1");
    EXPECT_EQ(form["inventory"], account.inventory);
    EXPECT_EQ(TextOf(UIStuff::Get().notificationText), S().notifProgressUploadedSuccessfully);
    auto stored = server->AccountNamed("ann");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->chips, 120);
    // The upload carries the points, not the level "6" that the account shows.
    EXPECT_EQ(stored->rank, "6100");
    EXPECT_EQ(stored->nextLevel, "Scenes/Levels/Level 1");

    // The bar climbs, wraps at 6,000 and stops near 100.
    world->StepSeconds(3);
    // The animation moves in frame-sized steps and may end a little past 6100, so the bar gets a
    // tolerance of about 12 points around 100.
    EXPECT_GE(payout->animatedRank, 6100);
    EXPECT_NEAR(payout->rankSlider->Value(), 100, 700.0f / 60 + 0.5f);
    const std::string text = TextOf(payout->payoutText);
    // rfind with position 0 tests for a prefix. The number after the bracket is left open because
    // the animation may stop slightly past the exact total.
    EXPECT_EQ(text.rfind(payout->payoutBase + S().payoutRank + "6 (", 0), 0u) << text;
    EXPECT_NE(text.find(" / 1,000)\n" + S().payoutMoreHPMoreRank), std::string::npos) << text;
}

TEST_F(PayoutTest, NoChipsBigRoundsAndSpecialRanks) {
    // The wins below share one account, so each expected chip count builds on the one before: 100,
    // then 2100, then 2105.
    EnterLevel("Level 19");
    AccountInfo& account = AccountInfo::Get();

    // Nothing picked up: nothing paid, no bar, still uploaded.
    Win(0, 100);
    EXPECT_EQ(TextOf(payout->payoutText), S().payoutDidntGetAnything);
    EXPECT_FALSE(payout->rankSlider->gameObject->ActiveSelf());
    EXPECT_FALSE(payout->prevRank->Enabled());
    EXPECT_FALSE(payout->nextRank->Enabled());
    ASSERT_TRUE(Uploaded(1));
    EXPECT_EQ(LastForm()["chips"], "100");
    EXPECT_EQ(LastForm()["rank"], "5300");

    // 700 chips at full health show 2100 and pay 2000.
    Win(700, 100);
    // 100 chips plus the 2000 paid. The equal 2100 in the text below is a different number: 700
    // times three, before the limit on the payment.
    EXPECT_EQ(account.chips, 2100);
    EXPECT_EQ(payout->payoutBase, S().payoutYouGot + "2100" + S().payoutChips + S().payoutX3Chips);
    ASSERT_TRUE(Uploaded(2));

    // A special rank gets chips, no rank points and sends its code.
    account.rank = "VIP";
    // A value no payout would leave behind by chance, so any rank points added to a special rank
    // would show.
    account.rankRaw = 777;
    Win(5, 50);
    EXPECT_EQ(account.chips, 2105);
    EXPECT_EQ(account.rankRaw, 777);
    EXPECT_EQ(TextOf(payout->payoutText),
              S().payoutYouGot + "5" + S().payoutChips + S().payoutX1Chips + S().payoutDontNeedRank);
    ASSERT_TRUE(Uploaded(3));
    EXPECT_EQ(LastForm()["rank"], "VIP");

    // Below 1 health: no rank points, the text stays as it was.
    account.rank = "5";
    account.rankRaw = 5300;
    // A marker text: if the payout or its animation wrote to the label during the second that
    // follows, the marker would be gone.
    payout->payoutText->text = "before";
    Win(10, 0.5f);
    world->StepSeconds(1);
    EXPECT_EQ(account.rankRaw, 5300);
    EXPECT_EQ(TextOf(payout->payoutText), "before");
    ASSERT_TRUE(Uploaded(4));
}

TEST_F(PayoutTest, RetriesResendTheCapturedValuesAndGiveUpAfterSixSends) {
    EnterLevel("Level 19");
    AccountInfo& account = AccountInfo::Get();
    server->Script("/vayle/progress.php", backend::ScriptedReply::Status(500), 2);
    Win(10, 80);
    // Stops at the first failed send, so its form can be kept before any retry goes out.
    ASSERT_TRUE(StepUntil(*world, [&] { return server->Count("/vayle/progress.php") == 1; }, 5));
    const auto first = LastForm();
    // The player is gone and the account moves on before the retries.
    runner->Despawn(player->Object());
    world->Step(2);
    EXPECT_FALSE(CommonVars::Get().ourPlayer);
    // A retry that read the account again would send 99999 and differ from the first form.
    account.chips = 99999;
    // Two scripted failures and then a normal answer make three sends.
    ASSERT_TRUE(Uploaded(3));
    auto sent = server->To("/vayle/progress.php");
    ASSERT_EQ(sent.size(), 3u);
    for (auto& request : sent) {
        std::map<std::string, std::string> form;
        for (auto& f : request.fields) form[f.name] = f.value;
        EXPECT_EQ(form, first);
    }
    EXPECT_EQ(first.at("chips"), "120");
    EXPECT_EQ(TextOf(UIStuff::Get().notificationText), S().notifProgressUploadedSuccessfully);
    // Success resets the counter, so the next upload has its full number of tries.
    EXPECT_EQ(payout->Retries(), 0);

    // Six failed sends end with the notice and the error panel; no seventh.
    server->Clear();
    // One failure more than the six sends expected, so a seventh send would not succeed unnoticed.
    // Clear has just restarted the request count.
    server->Script("/vayle/progress.php", backend::ScriptedReply::Status(500), 7);
    account.chips = 100;
    Win(1, 50);
    ASSERT_TRUE(Uploaded(6));
    // Gives a late seventh send time to arrive before the count is taken.
    world->StepSeconds(3);
    EXPECT_EQ(server->Count("/vayle/progress.php"), 6u);
    EXPECT_EQ(TextOf(UIStuff::Get().notificationText), S().errorFailedNetworkOperationAfterTenTries);
    EXPECT_TRUE(ErrorShown());
    server->ClearScripts();
}

TEST_F(PayoutTest, RefusedUploadsShowTheirMessages) {
    EnterLevel("Level 19");
    struct Case {
        std::string reply;
        std::string notification;  // empty: an error panel
        std::string title;
    } cases[] = {
        {"Username does not exist!", S().errorUsernameDoesntExist, ""},
        {"Logged out!", "", S().errorLoggedOutTitle},
        {"Error 404: Page Not Found!", "", S().errorUnknownTitle},
        {"What?", "", S().errorUnknownTitle},
    };
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The panel and the notification are wiped before each case, as a message left by the
        // previous one could satisfy the checks.
        CloseError();
        UIStuff::Get().notificationText->text.clear();
        server->Script("/vayle/progress.php", backend::ScriptedReply::Text(c.reply), 1);
        Win(3, 90, true);
        ASSERT_TRUE(Uploaded(++n));
        if (!c.notification.empty()) {
            EXPECT_EQ(TextOf(UIStuff::Get().notificationText), c.notification);
            EXPECT_FALSE(ErrorShown());
        } else {
            EXPECT_TRUE(ErrorShown());
            EXPECT_EQ(TextOf(UIStuff::Get().errorTitle), c.title);
        }
    }
    EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, "Error: What?"));
    // A missing password reads as empty through value_or and fails the comparison as well.
    EXPECT_EQ(AccountInfo::Get().authValues.Get("password").value_or(""), "wrong");
}

// A successful upload starts public play at once when the exit skips the
// win panel; the manager's account refresh before the load shows it.
class PublicPlayAtOnce : public PayoutTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PublicPlayAtOnce, ASuccessfulSkippingUploadStartsPublicPlay) {
    EnterLevel(GetParam(), true);
    // Answers the refresh that the skipping win sets off, with one reply to spare; ClearScripts
    // drops what remains.
    server->Script("/id/user-info.php", backend::ScriptedReply::Text("nope"), 2);
    Win(2, 100, false);
    ASSERT_TRUE(Uploaded(1));
    world->Step(3);
    // The single request is the one from the manager's start in EnterLevel.
    EXPECT_EQ(server->Count("/id/user-info.php"), 1u) << "the win panel waits for the player";

    Win(2, 100, true);
    ASSERT_TRUE(Uploaded(2));
    ASSERT_TRUE(StepUntil(*world, [&] { return server->Count("/id/user-info.php") == 2; }, 5));
    auto refresh = server->To("/id/user-info.php").back();
    ASSERT_FALSE(refresh.fields.empty());
    EXPECT_EQ(refresh.fields[0].value, "id-ann");

    // A refused upload does not.
    server->Script("/vayle/progress.php", backend::ScriptedReply::Text("Username does not exist!"), 1);
    Win(2, 100, true);
    ASSERT_TRUE(Uploaded(3));
    world->Step(3);
    // Still two: the refused upload asked for no refresh, although the win was told to skip the
    // panel.
    EXPECT_EQ(server->Count("/id/user-info.php"), 2u);
    server->ClearScripts();
}

// Each name runs as a separate test with its own backend, world and session.
INSTANTIATE_TEST_SUITE_P(Levels, PublicPlayAtOnce,
                         ::testing::Values("The Hub", "The Manila Room", "Level 6", "Level 12", "Level 202", "Level 69"));

}  // namespace

// "Level 0" publishes its HUD into the interface registry, the win panel
// with its payout among it.
TEST(LevelHudContent, LevelZeroFillsTheRegistry) {
    // No fixture here: the shipped level is loaded without a backend or a session, so the registry
    // is filled by the scene alone.
    auto world = testing_support::MakeGameWorld();
    ASSERT_TRUE(world->LoadSceneNow("Level 0"));
    world->Step(2);
    const UIStuff& ui = UIStuff::Get();
    ASSERT_TRUE(ui.winPanel);
    auto* payout = ui.winPanel->GetComponent<AddGemsAndRank>();
    ASSERT_NE(payout, nullptr);
    EXPECT_TRUE(payout->payoutText && payout->prevRank && payout->nextRank && payout->rankSlider);
    // The panel is registered while still hidden, which lets the win find it and switch it on.
    EXPECT_FALSE(ui.winPanel->ActiveSelf());
    EXPECT_TRUE(ui.losePanel && ui.gameReadyText && ui.actionText && ui.autoKickText && ui.playersListText);
    EXPECT_TRUE(ui.leaderboard && ui.eyeAnimator && ui.backpackPanel && ui.emotePanel && ui.backpackCapacityBar);
    EXPECT_TRUE(ui.healthBar && ui.energyBar && ui.batteryBar);
    EXPECT_TRUE(ui.healthPercentage && ui.energyPercentage && ui.batteryPercentage);
    EXPECT_TRUE(ui.almondWaterAmountText && ui.healthKitAmountText && ui.flashlightChargeText && ui.totalChipsText);
    EXPECT_TRUE(ui.loadingPanel && ui.errorPanel && ui.notificationText);
    // The spawner's level: spawn points under "Respawn", the exit first.
    auto* respawn = world->FindWithTag("Respawn");
    ASSERT_NE(respawn, nullptr);
    EXPECT_GE(respawn->transform.ChildCount(), 4u);
    auto* spawner = world->FindObjectOfType<ObjectSpawner>();
    ASSERT_NE(spawner, nullptr);
    ASSERT_FALSE(spawner->items.empty());
    // The item list must not be empty for this, hence the ASSERT above; the first entry has to be
    // the exit.
    EXPECT_TRUE(spawner->InfoOf(spawner->items[0]).isExit);
    EXPECT_LT(spawner->itemWallSpawnPoints.size(), spawner->itemSpawnPoints.size());
    // More spawn points than the maximum number of items, so a full set of items could each have a
    // point of its own.
    EXPECT_GT(static_cast<int>(spawner->itemSpawnPoints.size()), spawner->maximumNumberOfItems);
    for (auto& t : spawner->items) EXPECT_TRUE(spawner->InfoOf(t).hasItem) << t.path;
}
