// The account refresh before a load, against the local backend: retries,
// the "Logged out!" variants, malformed records and bans.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/account/AccountFixture.h"
#include "game/core/CommonVars.h"
#include "game/core/NetCallbacks.h"
#include "game/core/NetManager.h"

namespace {

using backend::ScriptedReply;
using namespace game;
namespace net = plat::net;
using testing_support::CloseError;

// The 14-field user-info reply of one account; `ban` in field 5.
std::string UserInfo(const std::string& head = "Success!", const std::string& ban = "") {
    // Fields are split by bars, counting from 0: head is field 0 and ban is field 5. An empty ban
    // leaves two bars in a row, so the later fields keep their positions and the count stays at
    // 14.
    return head + "|acc-7|tester|3|t@example.invalid|" + ban + "|2025-01-02|2024-05-06|12345|40|1&2|7&|1|inv";
}

// Fixture for a signed-in account. A test scripts the replies first, calls Start() to create the
// manager, then waits with RefreshDone() before it looks at the account, the panels or the runner.
class NetManagerTest : public testing_support::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // Replaces the menu with a scene holding one inactive object. The ban test reads that
        // object's active flag to see whether the appeal was opened.
        world->GetAssets().PutJson("Scenes/Menu.scene", plat::Json::parse(R"({"objects": [
            {"id": 1, "name": "Appeal", "active": false}]})"));
        AccountInfo& account = AccountInfo::Get();
        account.id = "acc-7";
        account.authValues.Add("username", "tester");
        account.authValues.Add("password", "acc-7");
        account.authValues.Add("game_name", "Vayle");
        account.authValues.Add("token", "t");
    }
    // A NetManager that starts by refreshing and loading the menu.
    plat::Ref<NetManager> Start() {
        auto* holder = world->CreateGameObject("Managers");
        holder->SetTag("NetManager");
        holder->AddComponent<net::NetworkSceneManager>();
        holder->AddComponent<NetCallbacks>();
        plat::Ref<NetManager> m(holder->AddComponent<NetManager>());
        // The refresh begins during this step, so the first reply must be scripted before Start()
        // is called.
        world->Step(1);
        return m;
    }
    net::NetworkRunner* Runner() { return CommonVars::Get().netRunner.Get(); }
    // True means that no refresh is running any more, whether it succeeded, was refused or ended
    // in a ban. A load that follows needs a wait of its own.
    bool RefreshDone(const plat::Ref<NetManager>& m) {
        return testing_support::StepUntil(*world, [&] { return !m->Refreshing(); });
    }
};

TEST_F(NetManagerTest, ARefreshThatFailsTwiceLoadsTheMenuWithTheFirstArguments) {
    // Two failures and one good record make the three requests counted below. The retry counter
    // must be back at 0 once the refresh has succeeded.
    server->Script("/id/user-info.php", ScriptedReply::Status(500), 2);
    server->Script("/id/user-info.php", ScriptedReply::Text(UserInfo()));
    plat::Ref<NetManager> m = Start();
    ASSERT_TRUE(RefreshDone(m));
    EXPECT_EQ(server->Count("/id/user-info.php"), 3u);
    EXPECT_EQ(m->Channel().Retries(), 0);
    const AccountInfo& account = AccountInfo::Get();
    EXPECT_EQ(account.email, "t@example.invalid");
    // The rank is kept twice: the raw number 12345 as sent, and the text "12" derived from it.
    EXPECT_EQ(account.rank, "12");
    EXPECT_EQ(account.rankRaw, 12345);
    EXPECT_EQ(account.chips, 40);
    EXPECT_TRUE(account.isMod);
    EXPECT_EQ(account.inventory, "inv");
    // The runner is null until the load creates it, so the null check has to come before
    // IsInSession().
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return Runner() && Runner()->IsInSession(); }, 10));
    EXPECT_EQ(Runner()->Session().name, m->menuArgs.sessionName);
    // rfind with start position 0 can match at the beginning alone, which makes this a prefix
    // test. What follows the # is left open.
    EXPECT_EQ(m->menuArgs.customLobbyName.rfind("MainMenu#", 0), 0u);
    EXPECT_EQ(world->ActiveScene().name, "Menu");
    server->Clear();  // the scripted replies answer forms the backend does not know
}

TEST_F(NetManagerTest, LoggedOutWithAllFieldsIsStoredButABareOneStops) {
    // Same head as the bare reply further down, but with all 14 fields, so the record is stored
    // and the menu load goes on.
    server->Script("/id/user-info.php", ScriptedReply::Text(UserInfo("Logged out!")));
    plat::Ref<NetManager> m = Start();
    ASSERT_TRUE(RefreshDone(m));
    EXPECT_EQ(AccountInfo::Get().email, "t@example.invalid");
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return Runner() && Runner()->IsInSession(); }, 10));

    // Later loads, back on the scene with the interface: a bare "Logged
    // out!" spoils the authentication and loads nothing.
    ASSERT_TRUE(world->LoadSceneNow("Startup"));
    world->Step(1);
    // Remembers the current runner. A load would put another one in its place, so finding the same
    // one later shows that nothing was loaded.
    plat::Ref<net::NetworkRunner> before(Runner());
    server->Script("/id/user-info.php", ScriptedReply::Text("Logged out!"));
    m->CheckUserInfoThenLoadLevel(2, net::StartArgs{}, false, false);
    ASSERT_TRUE(RefreshDone(m));
    EXPECT_EQ(ErrorTitle(), Strings().errorLoggedOutTitle);
    // The stored password is overwritten, so the values from SetUp() are no longer there for a
    // later login.
    EXPECT_EQ(AccountInfo::Get().authValues.Get("password"), "wrong");
    world->Step(2);
    EXPECT_EQ(Runner(), before);
    CloseError();

    // A short record is the unknown-reply panel, nothing stored.
    server->Script("/id/user-info.php", ScriptedReply::Text("Success!|acc-7|other|x"));
    // The record has four fields instead of 14. Its name "other" must not replace "tester",
    // although the head says success.
    m->CheckUserInfoThenLoadLevel(2, net::StartArgs{}, false, false);
    ASSERT_TRUE(RefreshDone(m));
    EXPECT_EQ(ErrorTitle(), Strings().errorUnknownTitle);
    EXPECT_EQ(AccountInfo::Get().username, "tester");
    EXPECT_EQ(Runner(), before);
    server->Clear();
}

TEST_F(NetManagerTest, ABanOpensTheAppealInTheMenuAndTheBanPanelElsewhere) {
    // The appeal needs both the menu and the reason "Bad Username". In the menu "Cheating" leaves
    // it closed, and outside the menu the same "Bad Username" gives the error panel with the
    // reason in its message.
    struct Case {
        bool inMenu;
        const char* reason;
        bool appeal;
    } cases[] = {{true, "Bad Username", true}, {false, "Bad Username", false}, {true, "Cheating", false}};
    plat::Ref<NetManager> m;
    for (const auto& c : cases) {
        // Without this the ban of the case before would still be stored, and the check on banned
        // could pass with nothing written.
        AccountInfo::Get().banned.clear();
        if (c.inMenu) {
            ASSERT_TRUE(world->LoadSceneNow("Menu"));
        } else {
            ASSERT_TRUE(world->LoadSceneNow("Startup"));
        }
        world->Step(1);
        server->Script("/id/user-info.php", ScriptedReply::Text(UserInfo("Success!", c.reason)));
        // The first case creates the manager, whose start does the refresh. The later cases keep
        // that manager across the scene change and ask for the refresh themselves.
        if (!m) {
            m = Start();
        } else {
            m->CheckUserInfoThenLoadLevel(1, net::StartArgs{}, false, true);
        }
        ASSERT_TRUE(RefreshDone(m)) << c.reason;
        world->Step(2);
        EXPECT_EQ(AccountInfo::Get().banned, c.reason);
        EXPECT_EQ(Runner(), nullptr) << c.reason;  // no load follows
        if (c.inMenu) {
            plat::GameObject* appeal = nullptr;
            // The last argument brings in inactive objects, which the "Cheating" case needs
            // because its appeal stays inactive. The callback returns false once the object is
            // found, which ends the walk.
            world->ForEachObject(
                [&](plat::GameObject& o) {
                    if (o.Name() == "Appeal") appeal = &o;
                    return appeal == nullptr;
                },
                true);
            ASSERT_NE(appeal, nullptr);
            EXPECT_EQ(appeal->ActiveSelf(), c.appeal) << c.reason;
        } else {
            EXPECT_EQ(ErrorTitle(), Strings().errorBanTitle) << c.reason;
            EXPECT_NE(ErrorMessage().find(c.reason), std::string::npos);
            CloseError();
        }
    }
    server->Clear();
}

TEST_F(NetManagerTest, ADirectLoadCancelsTheRefreshAndASecondRefreshIsIgnored) {
    // Far more failures than the test uses up, so the refresh cannot succeed and is still retrying
    // when the direct load arrives.
    server->Script("/id/user-info.php", ScriptedReply::Status(500), 30);
    plat::Ref<NetManager> m = Start();
    // Waits for the first counted retry, so that the calls below arrive in the middle of a
    // refresh.
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return m->Channel().Retries() == 1; }));
    // Leaves the running refresh as it is and logs a warning.
    m->CheckUserInfoThenLoadLevel(2, net::StartArgs{}, false, false);
    EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Warning, "already under way"));
    // Loads without a refresh of its own and ends the running one at once, before another step.
    m->LoadLevel(1, net::StartArgs{}, false, true);  // the kick
    EXPECT_FALSE(m->Refreshing());
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return Runner() && Runner()->IsInSession(); }, 10));
    // Taken once the session is up. Three more seconds without a new request show that no retry
    // was left pending.
    const size_t sent = server->Count("/id/user-info.php");
    world->StepSeconds(3);
    EXPECT_EQ(server->Count("/id/user-info.php"), sent);  // no retry after the cancel
    // Drops the failures that were not used up.
    server->ClearScripts();
    server->Clear();
}

}  // namespace
