// The account panel, the account card and the ban appeal of the menu, as a
// player uses them: opened from the settings, pressed through their real
// buttons, talking to the local backend on loopback.
#include "game/account/DisplayAccountInfo.h"
#include "game/account/SaveAndLoad.h"
#include "game/account/TolvaneAccountSettings.h"
#include "game/interface/MenuFixture.h"
#include "platform/core/Application.h"

namespace {

using menutest::MenuTest;
using menutest::Peer;

constexpr const char* kAccount = "MainMenu/Settings/AccountPanel/Window/";

class AccountPanelTest : public MenuTest {
protected:
    Peer& OpenAccount(const std::string& user = "Sam") {
        Peer& p = AddPeer(user);
        EXPECT_TRUE(Click(p, "MainMenu/Settings/Open"));
        Frames(1);
        EXPECT_TRUE(Click(p, "MainMenu/Settings/Panel/Window/Account"));
        Frames(2);
        EXPECT_TRUE(p.ui->Visible(std::string(kAccount) + "Title"));
        return p;
    }
    static std::string Path(const std::string& rest) { return kAccount + rest; }
    static std::string Notification() { return testing_support::TextOf(game::UIStuff::Get().notificationText); }
    static std::string ErrorTitle() { return testing_support::TextOf(game::UIStuff::Get().errorTitle); }
    bool Reply(Peer& p, std::string_view path, size_t count) {
        return RunUntil(p, [&] { return server->Count(path) >= count && !Loading(); });
    }
    static bool Loading() {
        const plat::GameObject* loading = game::UIStuff::Get().loadingPanel.Get();
        return loading && loading->ActiveInHierarchy();
    }
    void Type(Peer& p, const std::string& field, const std::string& text) {
        ASSERT_TRUE(p.ui->SetText(Path(field), text)) << field;
    }
};

// The panel shows the account and opening it logs nobody out.
TEST_F(AccountPanelTest, OpeningThePanelShowsTheAccountAndKeepsTheLogin) {
    Peer& p = OpenAccount();
    EXPECT_EQ(p.ui->Text(Path("Username")), "Sam");
    Frames(5);
    EXPECT_EQ(server->Count("/id/logout.php"), 0u);
    EXPECT_FALSE(p.world->App().QuitRequested());
    EXPECT_FALSE(p.ui->Visible(Path("RememberMe/Box/Check")));
}

// The checks before anything is sent, in their order; none sends a request.
TEST_F(AccountPanelTest, EditChecksRefuseBeforeSending) {
    struct Case {
        const char *name, *password, *email;
        std::string game::LangStrings::*notification;
    };
    using L = game::LangStrings;
    Peer& p = OpenAccount();
    for (const Case& c : {
             Case{"Sam Smith", "", "", &L::errorIllegalUsername},
             Case{"", "", "", &L::notifNothingToEdit},
             Case{"Sa", "", "", &L::errorUsernameTooShort},
             Case{"", "12345678", "", &L::errorPasswordTooShort},
             Case{"", "", "a@b.co", &L::errorEmailTooShort},
             Case{"", "", "a&b@example.invalid", &L::errorEmailContainsIllegalCharacters},
         }) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password + "/" + c.email);
        Type(p, "NewUsername", c.name);
        Type(p, "NewPassword", c.password);
        Type(p, "NewEmail", c.email);
        ASSERT_TRUE(Click(p, Path("Apply")));
        EXPECT_EQ(Notification(), game::LangStrings::Get().*c.notification);
        EXPECT_FALSE(Loading());
    }
    Frames(3);
    EXPECT_EQ(server->Count("/id/edit.php"), 0u);
}

// Administrators and moderators are stopped before the limiter counts.
TEST_F(AccountPanelTest, ModeratorsCannotEditTheirAccount) {
    Peer& p = OpenAccount();
    game::AccountInfo::Get().isMod = true;
    Type(p, "NewUsername", "Samuel");
    ASSERT_TRUE(Click(p, Path("Apply")));
    EXPECT_EQ(ErrorTitle(), game::TolvaneAccountSettings::kRestrictionTitle);
    Frames(3);
    EXPECT_EQ(server->Count("/id/edit.php"), 0u);
}

// An accepted rename stores the short record and refreshes the card; a
// taken name changes nothing.
TEST_F(AccountPanelTest, ARenameIsStoredAndATakenNameIsRefused) {
    backend::Account other;
    other.id = "ID-Taken";
    other.username = "Taken";
    ASSERT_TRUE(server->Seed(other));
    Peer& p = OpenAccount();

    Type(p, "NewUsername", "Taken");
    ASSERT_TRUE(Click(p, Path("Apply")));
    ASSERT_TRUE(Reply(p, "/id/edit.php", 1));
    EXPECT_EQ(Notification(), game::LangStrings::Get().errorUsernameTaken);
    EXPECT_EQ(game::AccountInfo::Get().username, "Sam");

    Type(p, "NewUsername", "Samuel");
    ASSERT_TRUE(Click(p, Path("Apply")));
    ASSERT_TRUE(Reply(p, "/id/edit.php", 2));
    EXPECT_EQ(Notification(), game::LangStrings::Get().notifChangesAppliedSuccessfully);
    EXPECT_EQ(game::AccountInfo::Get().username, "Samuel");
    EXPECT_EQ(p.ui->Text(Path("Username")), "Samuel");
    EXPECT_EQ(p.ui->PlainText("MainMenu/AccountCard/Username"), "Samuel");
    EXPECT_TRUE(server->AccountNamed("Samuel").has_value());
}

// A short record whose ban field reads "Bad Username" opens the appeal in
// place of the success message.
TEST_F(AccountPanelTest, ABadUsernameBanInTheRecordOpensTheAppeal) {
    Peer& p = OpenAccount();
    server->Script("/id/edit-pfp.php",
                   backend::ScriptedReply::Text("Success!|ID-Sam|Sam|Sam@example.invalid|Bad Username|2027-01-01"));
    ASSERT_TRUE(Click(p, Path("Picture3")));
    ASSERT_TRUE(Reply(p, "/id/edit-pfp.php", 1));
    EXPECT_EQ(game::AccountInfo::Get().banned, "Bad Username");
    EXPECT_EQ(game::AccountInfo::Get().profilePicture, 3);
    EXPECT_TRUE(p.ui->Visible("Appeal/Shade/Window/Send"));
    EXPECT_NE(Notification(), game::LangStrings::Get().notifChangesAppliedSuccessfully);
}

// A short reply is the unknown error and stores nothing.
TEST_F(AccountPanelTest, AShortRecordStoresNothing) {
    Peer& p = OpenAccount();
    server->Script("/id/edit.php", backend::ScriptedReply::Text("Success!|ID-Sam|Mallory"));
    Type(p, "NewUsername", "Samuel");
    ASSERT_TRUE(Click(p, Path("Apply")));
    ASSERT_TRUE(Reply(p, "/id/edit.php", 1));
    EXPECT_EQ(ErrorTitle(), game::LangStrings::Get().errorUnknownTitle);
    EXPECT_EQ(game::AccountInfo::Get().username, "Sam");
}

// Enough rank points make the account "PRO" once the backend agrees; a
// refusal keeps the numeric rank.
TEST_F(AccountPanelTest, TheProUpgradeIsStoredOnlyWhenAccepted) {
    Peer& p = AddPeer("Sam");
    game::AccountInfo& account = game::AccountInfo::Get();
    account.rank = "12000";
    account.rankRaw = 12'000'000;
    server->Script("/id/upgrade-to-pro.php", backend::ScriptedReply::Text("Not enough rank points!"));
    ASSERT_TRUE(Click(p, "MainMenu/Settings/Open"));
    Frames(1);
    ASSERT_TRUE(Click(p, "MainMenu/Settings/Panel/Window/Account"));
    ASSERT_TRUE(Reply(p, "/id/upgrade-to-pro.php", 1));
    EXPECT_EQ(account.rank, "12000");
    EXPECT_EQ(ErrorTitle(), game::LangStrings::Get().errorUnknownTitle);
    testing_support::CloseError();

    // The next showing of the account tries once more, and this time it holds.
    server->Script("/id/upgrade-to-pro.php",
                   backend::ScriptedReply::Text("Success!|ID-Sam|Sam|Sam@example.invalid||2027-01-01"));
    p.world->FindObjectOfType<game::TolvaneAccountSettings>(true)->ShowInfo();
    ASSERT_TRUE(Reply(p, "/id/upgrade-to-pro.php", 2));
    EXPECT_EQ(account.rank, "PRO");
    EXPECT_EQ(ErrorTitle(), game::LangStrings::Get().proAccountTitle);
    EXPECT_EQ(server->Count("/id/upgrade-to-pro.php"), 2u);
}

// Remember-me off logs out and quits once the backend answers; the saved
// login file no longer logs in.
TEST_F(AccountPanelTest, TurningRememberMeOffLogsOutAndQuits) {
    Peer& p = OpenAccount();
    ASSERT_TRUE(p.ui->Set(Path("RememberMe"), true));
    ASSERT_TRUE(Reply(p, "/id/rememberme.php", 1));
    EXPECT_EQ(Notification(), "Autologin preference applied successfully.");
    auto* file = p.world->FindObjectOfType<game::SaveAndLoad>(true);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->LoadLoginInfo().at(1), "True");

    ASSERT_TRUE(p.ui->Set(Path("RememberMe"), false));
    EXPECT_FALSE(p.world->App().QuitRequested()) << "quit before the backend answered";
    ASSERT_TRUE(RunUntil(p, [&] { return p.world->App().QuitRequested(); }));
    EXPECT_EQ(server->Count("/id/logout.php"), 1u);
    EXPECT_EQ(file->LoadLoginInfo().at(1), "False");
    EXPECT_EQ(testing_support::TextOf(game::UIStuff::Get().loadingState), "Goodbye...");
}

// The log-out button asks first; No sends nothing.
TEST_F(AccountPanelTest, LogOutAsksFirst) {
    Peer& p = OpenAccount();
    ASSERT_TRUE(Click(p, Path("LogOut")));
    ASSERT_TRUE(Click(p, "Interface/YesNoPanel/Window/No"));
    Frames(5);
    EXPECT_EQ(server->Count("/id/logout.php"), 0u);
    ASSERT_TRUE(Click(p, Path("LogOut")));
    ASSERT_TRUE(Click(p, "Interface/YesNoPanel/Window/Yes"));
    ASSERT_TRUE(RunUntil(p, [&] { return p.world->App().QuitRequested(); }));
}

// A new e-mail address asks for its code; the code is sent without the
// spaces typed into it, and only a 7-character code is sent.
TEST_F(AccountPanelTest, ANewEmailIsConfirmedWithItsCode) {
    Peer& p = OpenAccount();
    Type(p, "NewEmail", "sam.new@example.invalid");
    ASSERT_TRUE(Click(p, Path("Apply")));
    ASSERT_TRUE(Reply(p, "/id/edit.php", 1));
    ASSERT_TRUE(p.ui->Visible("MainMenu/Settings/AccountPanel/ResetCodePanel/Window/Confirm"));
    const std::optional<std::string> code = server->ResetCode("Sam");
    ASSERT_TRUE(code && code->size() == 7);

    const std::string panel = "MainMenu/Settings/AccountPanel/ResetCodePanel/Window/";
    ASSERT_TRUE(p.ui->SetText(panel + "ResetCode", code->substr(0, 6)));
    ASSERT_TRUE(Click(p, panel + "Confirm"));
    EXPECT_EQ(Notification(), game::LangStrings::Get().errorCodeMustBeSevenCharacters);

    ASSERT_TRUE(p.ui->SetText(panel + "ResetCode", code->substr(0, 3) + " " + code->substr(3)));
    ASSERT_TRUE(Click(p, panel + "Confirm"));
    ASSERT_TRUE(Reply(p, "/id/check-reset-code.php", 1));
    EXPECT_EQ(server->To("/id/check-reset-code.php").back().fields.at(1).value, *code);
    EXPECT_EQ(game::AccountInfo::Get().email, "sam.new@example.invalid");
    EXPECT_FALSE(p.ui->Visible(panel + "Confirm"));
}

// The card: user name, rank, chips with separators, and the special-access
// line only for special accounts.
TEST_F(AccountPanelTest, TheCardShowsTheAccount) {
    Peer& p = AddPeer("Sam");
    game::AccountInfo& account = game::AccountInfo::Get();
    auto* card = p.world->FindObjectOfType<game::DisplayAccountInfo>(true);
    ASSERT_TRUE(card);
    const std::string sceneText = p.ui->Text("MainMenu/AccountCard/SpecialAccess");
    account.chips = 1234567;
    account.rank = "12";
    card->UpdateInfo();
    EXPECT_EQ(p.ui->Text("MainMenu/AccountCard/Chips"), "1,234,567");
    EXPECT_EQ(p.ui->Text("MainMenu/AccountCard/SpecialAccess"), sceneText);
    account.rank = "A";
    card->UpdateInfo();
    EXPECT_EQ(p.ui->Text("MainMenu/AccountCard/SpecialAccess"), "<color=red>Admin Account</color>\n(Access Everything)");
    EXPECT_EQ(p.ui->Color("MainMenu/AccountCard/RankBG"), game::AccountInfo::RankColor("A"));
}

// The appeal: the name rules, then a confirmation, then the backend; a
// taken name keeps the panel, a new one quits 5 s after the notice.
TEST_F(AccountPanelTest, ABadUsernameBanIsAppealedWithANewName) {
    backend::Account other;
    other.id = "ID-Taken";
    other.username = "Taken";
    ASSERT_TRUE(server->Seed(other));
    Peer& p = AddPeer("Sam");
    server->Ban("Sam", "Bad Username");
    game::AccountInfo::Get().banned = "Bad Username";
    p.world->FindObjectOfType<game::UICaller>()->PlayPublicGame();
    ASSERT_TRUE(p.ui->Visible("Appeal/Shade/Window/Send"));

    using L = game::LangStrings;
    for (auto [name, notice] : {std::pair{"Sa", &L::errorUsernameTooShort}, std::pair{"Sam.", &L::errorIllegalUsername}}) {
        ASSERT_TRUE(p.ui->SetText("Appeal/Shade/Window/NewName", name));
        ASSERT_TRUE(Click(p, "Appeal/Shade/Window/Send"));
        EXPECT_EQ(Notification(), game::LangStrings::Get().*notice) << name;
        EXPECT_FALSE(p.ui->Visible("Interface/YesNoPanel"));
    }
    ASSERT_TRUE(p.ui->SetText("Appeal/Shade/Window/NewName", "Taken"));
    ASSERT_TRUE(Click(p, "Appeal/Shade/Window/Send"));
    ASSERT_TRUE(Click(p, "Interface/YesNoPanel/Window/No"));
    Frames(3);
    EXPECT_EQ(server->Count("/id/appeal-start.php"), 0u);

    ASSERT_TRUE(Click(p, "Appeal/Shade/Window/Send"));
    ASSERT_TRUE(Click(p, "Interface/YesNoPanel/Window/Yes"));
    ASSERT_TRUE(Reply(p, "/id/appeal-start.php", 1));
    EXPECT_EQ(Notification(), game::LangStrings::Get().errorUsernameTaken);
    EXPECT_TRUE(p.ui->Visible("Appeal/Shade/Window/Send"));

    ASSERT_TRUE(p.ui->SetText("Appeal/Shade/Window/NewName", "Samwise"));
    ASSERT_TRUE(Click(p, "Appeal/Shade/Window/Send"));
    ASSERT_TRUE(Click(p, "Interface/YesNoPanel/Window/Yes"));
    ASSERT_TRUE(Reply(p, "/id/appeal-start.php", 2));
    EXPECT_EQ(Notification(), game::LangStrings::Get().notifAutoExiting);
    testing_support::StepSeconds(cluster, 4.5);
    EXPECT_FALSE(p.world->App().QuitRequested());
    testing_support::StepSeconds(cluster, 1.0);
    EXPECT_TRUE(p.world->App().QuitRequested());
    EXPECT_TRUE(Loading());
    EXPECT_TRUE(server->AccountNamed("Samwise").has_value());
}

}  // namespace
