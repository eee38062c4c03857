// The login menu as a player walks it against the local backend: logging
// in (refused inputs, a wrong password, bans, a bad record, success),
// registration's three steps, the guest account and the password reset.
#include <gtest/gtest.h>

#include <regex>

#include "game/account/AccountInputRules.h"
#include "game/account/StartupFixture.h"

namespace {

using backend::ScriptedReply;
using testing_support::FieldOf;
using testing_support::StartupTest;

class LoginFlowTest : public StartupTest {
protected:
    // The login screen, as the player reaches it from the menu.
    void OpenLogin() {
        Open();
        ASSERT_EQ(Screen(), "Menu");
        ASSERT_TRUE(Press("Menu/LogIn"));
        ASSERT_EQ(Screen(), "Login");
        statuses.clear();
        toasts.clear();
    }
    void LogInAs(const std::string& name, const std::string& password) {
        ASSERT_TRUE(TypeInto("Account/Username", name));
        ASSERT_TRUE(TypeInto("LoginForm/Password", password));
        ASSERT_TRUE(Press("LoginForm/LogIn"));
        ASSERT_TRUE(Settle());
    }
};

TEST_F(LoginFlowTest, InputsThatBreakTheRulesAreRefusedBeforeAnythingIsSent) {
    OpenLogin();
    struct Case {
        const char* name;
        const char* password;
        std::string toast;
    } cases[] = {
        {"a", "long enough", S().errorUsernameTooShort},
        {"ab", "seven77", S().errorPasswordTooShort},
        {"bad name", "long enough", S().errorIllegalUsername},
        {"bad.name", "long enough", S().errorIllegalUsername},
        {"n\xC3\xA9", "long enough", S().errorIllegalUsername},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        LogInAs(c.name, c.password);
        EXPECT_EQ(toasts, (std::vector<std::string>{c.toast}));
        EXPECT_FALSE(LoadingShown());
        EXPECT_EQ(Screen(), "Login");
    }
    EXPECT_EQ(server->Count("/id/login.php"), 0u);
    EXPECT_EQ(SavedFields(), (std::vector<std::string>{"Login memo: keep safe", "False", ""}));
}

TEST_F(LoginFlowTest, WrongPasswordsCountDownTheTriesLeft) {
    Seed("Alice", "correct horse");
    backend::Account bob;
    bob.id = "ID-Bob";
    bob.username = "Bob";
    bob.password = PasswordHash("bob-password");
    bob.failedTries = 6;
    ASSERT_TRUE(server->Seed(bob));
    OpenLogin();

    LogInAs("Alice", "wrong horse");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Checking username and password..."}));
    EXPECT_EQ(toasts, (std::vector<std::string>{S().errorPasswordIsWrong + " 7 " + S().errorTriesLeft}));
    EXPECT_EQ(Screen(), "Login");
    EXPECT_EQ(SavedFields(), (std::vector<std::string>{"Login memo: keep safe", "False", Hash()}));

    toasts.clear();
    LogInAs("Bob", "wrong password");
    EXPECT_EQ(toasts, (std::vector<std::string>{S().errorPasswordIsWrong + " 1 " + S().errorTryLeft}));
    toasts.clear();
    LogInAs("Bob", "wrong password");  // the eighth failure locks the account
    LogInAs("Bob", "bob-password");
    EXPECT_EQ(panels.back(), S().errorAccountLockedTitle + " / " + S().errorAccountLockedText);
    CloseErrorPanel();
    toasts.clear();
    LogInAs("Nobody", "whatever123");
    EXPECT_EQ(toasts, (std::vector<std::string>{S().errorUsernameDoesntExist}));
    EXPECT_EQ(game::AccountInfo::Get().username, "");
    EXPECT_FALSE(LoggedIn());

    // The password only ever leaves as its hash.
    for (const auto& r : server->To("/id/login.php")) {
        EXPECT_EQ(FieldOf(r, "password").substr(0, 7), "$2a$04$");
        EXPECT_EQ(r.body.find("horse"), std::string::npos);
    }
}

TEST_F(LoginFlowTest, ABannedAccountSeesTheBanPanelWhateverTheReason) {
    Seed("Mallory", "mallory-password");
    OpenLogin();
    for (const std::string reason : {"Bad Username", "Cheating <color=green>lol</color>"}) {
        SCOPED_TRACE(reason);
        server->Ban("Mallory", reason);
        LogInAs("Mallory", "mallory-password");
        EXPECT_EQ(panels.back(), S().errorBanTitle + " / " + S().errorBanMessage + "<noparse>" + reason +
                                     "</noparse></color>");
        EXPECT_EQ(game::AccountInfo::Get().banned, reason);
        EXPECT_EQ(game::AccountInfo::Get().username, "Mallory");  // the record is in before the ban is judged
        EXPECT_EQ(Screen(), "Login");                              // "Go", then "Back"
        EXPECT_EQ(SavedFields()[1], "False");
        EXPECT_FALSE(LoggedIn());
        CloseErrorPanel();
    }
}

TEST_F(LoginFlowTest, ARecordThatDoesNotReadStoresNothing) {
    Seed("Olga", "olga-password");
    OpenLogin();
    server->Script("/id/login.php",
                   ScriptedReply::Text("Success!|ID-Olga|Olga|1|o@example.invalid||d|d|0|many|||0|0|Level 0||&"));
    server->Script("/id/login.php", ScriptedReply::Text("Success!|ID-Olga|Olga"));
    for (int i = 0; i < 2; ++i) {
        world->GetLog().ClearRecorded();
        LogInAs("Olga", "olga-password");
        EXPECT_EQ(panels.back(), S().errorUnknownTitle + " / " + S().errorUnknownMessage) << i;
        EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, "Error: Success!")) << i;
        EXPECT_EQ(game::AccountInfo::Get().id, "") << i;
        EXPECT_EQ(Screen(), "Login") << i;
        CloseErrorPanel();
    }
    EXPECT_FALSE(LoggedIn());
}

TEST_F(LoginFlowTest, ALoginFillsTheAccountAndHandsOverToTheSessionManager) {
    auto account = Seed("Alice", "correct horse");
    OpenLogin();
    ASSERT_TRUE(TypeInto("Account/Username", "Alice"));
    ASSERT_TRUE(TypeInto("LoginForm/Password", "correct horse"));
    // A second press while the first runs sends nothing more.
    ASSERT_TRUE(ui->InvokeClick(Path("LoginForm/LogIn")));
    ASSERT_TRUE(ui->InvokeClick(Path("LoginForm/LogIn")));
    world->Step(1);
    EXPECT_FALSE(ui->Interactable(Path("LoginForm/LogIn")));
    EXPECT_TRUE(LoadingShown());  // from the first attempt on
    ASSERT_TRUE(WaitUntil([&] { return LoggedIn(); }));
    EXPECT_EQ(server->Count("/id/login.php"), 1u);
    EXPECT_EQ(Startup()->limiter.RequestNumber(), 1);  // the ignored press was not even counted
    EXPECT_EQ(StatusesToHandOver(),
              (std::vector<std::string>{"Checking username and password...", "Logged in successfully!"}));
    EXPECT_TRUE(panels.empty());
    EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Info, "Logged in successfully!"));
    EXPECT_EQ(Screen(), "Logging In");

    const auto& info = game::AccountInfo::Get();
    EXPECT_EQ(info.id, account.id);
    EXPECT_EQ(info.email, "Alice@example.invalid");
    EXPECT_EQ(info.banned, "");
    EXPECT_EQ(game::CommonVars::Get().nextLevel, "Scenes/Levels/Level 1");
    EXPECT_EQ(info.authValues.Get("password"), account.id);
    EXPECT_EQ(info.authValues.Get("token"), testing_support::kTestToken);
    EXPECT_EQ(SavedFields(), (std::vector<std::string>{"Login memo: keep safe", "True", Hash()}));

    auto sent = server->To("/id/login.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(FieldOf(sent[0], "username"), "Alice");
    EXPECT_EQ(FieldOf(sent[0], "device_id"), Hash());
    EXPECT_EQ(FieldOf(sent[0], "password"), PasswordHash("correct horse"));
    EXPECT_EQ(FieldOf(sent[0], "device_model"), testing_support::kTestModel);
    EXPECT_EQ(FieldOf(sent[0], "platform"), "LinuxPlayer");
    EXPECT_TRUE(server->KnowsDevice(account.id, Hash()));
}

TEST_F(LoginFlowTest, RegistrationWalksNamePasswordAndCreation) {
    Seed("Alice", "correct horse");
    Open();
    ASSERT_TRUE(Press("Menu/Register"));
    ASSERT_EQ(Screen(), "Register Name");
    statuses.clear();
    toasts.clear();

    struct Refused {
        const char* name;
        std::string toast;
        bool asks;
    } refused[] = {
        {"Al", S().errorUsernameTooShort, false},
        {"Al ice", S().errorIllegalUsername, false},
        {"ABCDEFGHIJKLMNOPQRSTU", game::kUsernameTooLong, false},  // 21 characters
        {"alice", S().errorUsernameTaken, true},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        toasts.clear();
        ASSERT_TRUE(TypeInto("RegisterName/Username", r.name));
        ASSERT_TRUE(Press("RegisterName/Next"));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(toasts, (std::vector<std::string>{r.toast}));
        EXPECT_EQ(Screen(), "Register Name");
    }
    server->BanName("Forbidden1");
    toasts.clear();
    ASSERT_TRUE(TypeInto("RegisterName/Username", "Forbidden1"));
    ASSERT_TRUE(Press("RegisterName/Next"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(toasts, (std::vector<std::string>{S().errorUsernameBanned}));
    EXPECT_EQ(server->Count("/id/check-username.php"), 2u);

    // A suggested name fits the rules.
    ASSERT_TRUE(Press("RegisterName/Suggest"));
    const std::string suggestion = ui->Text(Path("RegisterName/Username"));
    EXPECT_TRUE(std::regex_match(suggestion, std::regex("(Lazy|Bruh|Dude|Dull)-[A-Za-z0-9_-]{4}11[0-9]+")))
        << suggestion;
    EXPECT_EQ(suggestion.substr(5, 4), game::NameSuffixOf(game::BackendIdentity::NameSuggestionSuffix().value_or("")));
    EXPECT_LE(suggestion.size(), 19u);
    EXPECT_TRUE(game::UsesOnlyUsernameAlphabet(suggestion));

    // A 20-character name is a good one.
    const std::string name = "Newcomer_0123456789+";
    ASSERT_EQ(name.size(), 20u);
    ASSERT_TRUE(TypeInto("RegisterName/Username", name));
    ASSERT_TRUE(Press("RegisterName/Next"));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Screen(), "Register Password");

    // A generated password shows itself; the eye button hides and shows it again.
    plat::Ref<plat::ui::InputField> passwordField(
        ui->Find(Path("RegisterPassword/Password"))->GetComponent<plat::ui::InputField>());
    ASSERT_EQ(passwordField->GetContentType(), plat::ui::ContentType::Password);
    ASSERT_TRUE(Press("RegisterPassword/Generate"));
    EXPECT_TRUE(std::regex_match(passwordField->GetText(), std::regex("[a-zA-Z0-9]{15}"))) << passwordField->GetText();
    EXPECT_EQ(passwordField->GetContentType(), plat::ui::ContentType::Standard);
    ASSERT_TRUE(Press("RegisterPassword/Show"));
    EXPECT_EQ(passwordField->GetContentType(), plat::ui::ContentType::Password);
    EXPECT_TRUE(passwordField->IsFocused());  // typing goes on in the field
    ASSERT_TRUE(Press("RegisterPassword/Show"));
    EXPECT_EQ(passwordField->GetContentType(), plat::ui::ContentType::Standard);

    toasts.clear();
    ASSERT_TRUE(TypeInto("RegisterPassword/Password", "short12"));
    ASSERT_TRUE(Press("RegisterPassword/Create"));
    EXPECT_EQ(toasts, (std::vector<std::string>{S().errorPasswordTooShort}));
    EXPECT_EQ(Screen(), "Register Password");

    statuses.clear();
    toasts.clear();
    ASSERT_TRUE(TypeInto("RegisterPassword/Password", "a fine password"));
    ASSERT_TRUE(Press("RegisterPassword/Create"));
    EXPECT_EQ(Screen(), "Creating Account");
    ASSERT_TRUE(WaitUntil([&] { return LoggedIn(); }));
    // The creation's "Auto logging in..." runs straight into the automatic login's.
    EXPECT_EQ(StatusesToHandOver(), (std::vector<std::string>{"Registering new account...", "Auto logging in...",
                                                              "Logged in successfully!"}));
    EXPECT_EQ(toasts, (std::vector<std::string>{S().notifAccountCreatedSuccessfully}));
    EXPECT_EQ(Screen(), "Account Created");
    EXPECT_EQ(game::AccountInfo::Get().username, name);
    EXPECT_EQ(SavedFields()[1], "True");

    auto created = server->AccountNamed(name);
    ASSERT_TRUE(created);
    EXPECT_TRUE(server->PasswordIs(name, PasswordHash("a fine password")));
    EXPECT_EQ(created->id, game::BackendIdentity::RegistrationId(name).value_or("?"));
    EXPECT_TRUE(server->KnowsDevice(created->id, Hash()));
}

TEST_F(LoginFlowTest, AGuestGetsADeviceNameAndPasswordAndIsLoggedIn) {
    Open();
    ASSERT_TRUE(Press("Menu/Guest"));
    EXPECT_EQ(Screen(), "Creating Account");  // three steps at once
    EXPECT_EQ(SavedFields(), (std::vector<std::string>{"Login memo: keep safe", "True", Hash()}));
    ASSERT_TRUE(WaitUntil([&] { return LoggedIn(); }));
    EXPECT_EQ(Screen(), "Account Created");

    auto sent = server->To("/id/register.php");
    ASSERT_EQ(sent.size(), 1u);
    const std::string guest = FieldOf(sent[0], "username");
    EXPECT_TRUE(std::regex_match(guest, std::regex("Lazy-[A-Za-z0-9_-]{4}11[0-9]+"))) << guest;
    EXPECT_EQ(guest.substr(5, 4), game::NameSuffixOf(Hash()));
    EXPECT_LE(guest.size(), 19u);
    EXPECT_TRUE(game::UsesOnlyUsernameAlphabet(guest));
    const std::string id = FieldOf(sent[0], "id");
    EXPECT_EQ(id, game::BackendIdentity::RegistrationId(guest).value_or("?"));
    EXPECT_EQ(FieldOf(sent[0], "password"), Hash().substr(10) + id.substr(10));
    EXPECT_EQ(FieldOf(sent[0], "password").size(), 100u);
    EXPECT_EQ(game::AccountInfo::Get().username, guest);
}

TEST(NameSuffixTest, HashCharactersUserNamesRefuseAreReplaced) {
    EXPECT_EQ(game::NameSuffixOf("$2a$07$abcdefgh.xY/"), "_xY-");
    EXPECT_EQ(game::NameSuffixOf("....AbCd"), "AbCd");
    EXPECT_EQ(game::NameSuffixOf("zz./.."), "_-__");
    EXPECT_TRUE(game::UsesOnlyUsernameAlphabet(game::NameSuffixOf("x././")));
}

TEST_F(LoginFlowTest, APasswordResetChecksTheMailThenTheCode) {
    auto carol = Seed("Carol", "carol-password");
    OpenLogin();
    ASSERT_TRUE(TypeInto("Account/Username", "Carol"));
    ASSERT_TRUE(Press("LoginForm/Forgot"));
    ASSERT_EQ(Screen(), "Forgot Password");
    EXPECT_TRUE(ui->Visible(Path("Account/Username")));  // the login name stays in view

    struct Refused {
        const char* email;
        std::string toast;
    } refused[] = {
        {"c@x.y", S().errorEmailTooShort},
        {"carol.example", S().errorEmailMustContainAnAtSign},
        {"carol#1@example", S().errorEmailContainsIllegalCharacters},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.email);
        toasts.clear();
        ASSERT_TRUE(TypeInto("ForgotForm/Email", r.email));
        ASSERT_TRUE(Press("ForgotForm/SendCode"));
        EXPECT_EQ(toasts, (std::vector<std::string>{r.toast}));
        EXPECT_EQ(Screen(), "Forgot Password");
    }
    ASSERT_TRUE(TypeInto("ForgotForm/Email", "someone@example.invalid"));
    ASSERT_TRUE(Press("ForgotForm/SendCode"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(panels.back(), S().errorEmailDoesntMatchTitle + " / " + S().errorEmailDoesntMatchText);
    CloseErrorPanel();

    statuses.clear();
    toasts.clear();
    ASSERT_TRUE(TypeInto("ForgotForm/Email", "Carol@example.invalid"));
    ASSERT_TRUE(Press("ForgotForm/SendCode"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(statuses, (std::vector<std::string>{"Checking email..."}));
    EXPECT_EQ(toasts, (std::vector<std::string>{S().notifCodeSent}));
    ASSERT_EQ(Screen(), "Reset Code");
    auto code = server->ResetCode("Carol");
    ASSERT_TRUE(code);

    toasts.clear();
    ASSERT_TRUE(TypeInto("ResetCode/Code", "ABC123"));
    ASSERT_TRUE(Press("ResetCode/CheckCode"));
    EXPECT_EQ(toasts, (std::vector<std::string>{S().errorCodeMustBeSevenCharacters}));
    toasts.clear();
    ASSERT_TRUE(TypeInto("ResetCode/Code", "zzzzzzz"));
    EXPECT_EQ(ui->Text(Path("ResetCode/Code")), "ZZZZZZZ");  // the field upper-cases itself
    ASSERT_TRUE(Press("ResetCode/CheckCode"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(toasts, (std::vector<std::string>{S().errorWrongCode}));
    EXPECT_EQ(Screen(), "Reset Code");
    EXPECT_EQ(game::AccountInfo::Get().id, "");

    // Pasting goes through the same upper-casing; the right code typed in lower case passes.
    world->App().SetClipboard("pasted1");
    ASSERT_TRUE(Press("ResetCode/Paste"));
    EXPECT_EQ(ui->Text(Path("ResetCode/Code")), "PASTED1");
    std::string lower = *code;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(TypeInto("ResetCode/Code", lower));
    ASSERT_TRUE(Press("ResetCode/CheckCode"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Screen(), "New Password");
    EXPECT_EQ(game::AccountInfo::Get().id, carol.id);
    auto checks = server->To("/id/check-reset-code.php");
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(FieldOf(checks[1], "code"), *code);
    EXPECT_EQ(FieldOf(checks[1], "email"), "false");
    EXPECT_EQ(FieldOf(checks[1], "username"), "Carol");
}

}  // namespace
