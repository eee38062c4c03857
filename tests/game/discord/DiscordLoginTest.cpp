// "Continue with Discord" on the real start-up screens, against the local
// backend and the stand-in Discord client: the presence, the button without
// a client, a new Discord user's account, the automatic login's replies, and
// the ways back.
#include <gtest/gtest.h>

#include "game/account/AccountInputRules.h"
#include "game/account/DiscordController.h"
#include "game/account/StartupFixture.h"
#include "platform/discord/StandInDiscord.h"

namespace {

using backend::ScriptedReply;
using game::DiscordController;
using plat::discord::User;
using testing_support::FieldNames;
using testing_support::FieldOf;
using testing_support::StartupTest;

constexpr int64_t kClientId = 1130462750612345678;  // the start-up scene's application id
// Each user these tests hand to the client carries this id, so the expected password and the
// development registration id can be derived from it again.
constexpr int64_t kDiscordId = 123456789012345678;

// LoginName turns each code point outside the alphabet into one underscore, shortens names over 14
// code points to the first 13 and the last, and appends an underscore with the last four
// characters of the hash. The hash part is translated too: the last row's "c./9" becomes "c_-9",
// so a dot turns into an underscore and a slash into a hyphen.
TEST(DiscordLoginNameTest, KeepsFourteenCodePointsOfTheAlphabetAndTheDeviceSuffix) {
    // Each Ä takes more than one byte in UTF-8, so a limit counted in bytes would give fewer than
    // the 14 underscores expected below.
    const std::string fifteenWide = "ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ";
    struct Case {
        std::string name, hash, expected;
    } cases[] = {
        {"Ada", "hash-wxyz", "Ada_wxyz"},
        {"abcdefghijklmn", "hash-wxyz", "abcdefghijklmn_wxyz"},   // 14 stay whole
        {"abcdefghijklmno", "hash-wxyz", "abcdefghijklmo_wxyz"},  // 15: the first 13 and the last
        {"Zoë Bär", "hash-wxyz", "Zo__B_r_wxyz"},
        {fifteenWide, "hash-wxyz", "______________" "_wxyz"},       // counted in code points, not bytes
        {"a|b&c,d~e", "hash-wxyz", "a_b_c_d_e_wxyz"},
        {"", "hash-wxyz", "_wxyz"},
        {"Q", "$2a$07$abc./9", "Q_c_-9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = DiscordController::LoginName(c.name, c.hash);
        EXPECT_EQ(name, c.expected);
        // The longest result is 14 characters of name, one underscore and 4 of the hash: 19.
        EXPECT_LE(name.size(), 19u);
        EXPECT_TRUE(game::UsesOnlyUsernameAlphabet(name));
    }
}

// Joins the start-up fixture with a Discord client that the tests control. A test sets the
// client's user, its running state and the device flags, then opens the scene or presses a button
// and reads what the screens and the backend recorded.
class DiscordLoginTest : public StartupTest {
protected:
    // The base comes first because it makes the world the client is installed in. The client has
    // to be in place before a test calls Open, as the start-up scene looks for it from then on.
    void SetUp() override {
        StartupTest::SetUp();
        discordClient.Install(world->States());
    }

    // Looked up again on each call instead of being kept, because the tests replace the scene and
    // a stored pointer would outlive its object.
    DiscordController* Discord() const { return world->FindObjectOfType<DiscordController>(true); }
    std::string ButtonLabel() const {
        auto* label = Discord() ? Discord()->continueWithDiscordButtonText.Get() : nullptr;
        return label ? label->text : std::string("<none>");
    }
    // Read from the settings in use, since the expected error panels end with the address the game
    // itself would print.
    std::string Contact() const { return game::BackendSettings::Get().values->contactAddress; }
    // Also false when there is no controller, so a wait for the flow's end does not hang on a
    // scene that has gone.
    bool Flowing() const { return Discord() && Discord()->Busy(); }
    // Steps until the Discord flow that runs now is over.
    bool SettleDiscord() {
        // False means the wait ran out with the flow still busy. After a normal end, one more step
        // and sample let callers read the screen a frame later rather than in the middle of the
        // flow's last frame.
        if (!WaitUntil([&] { return !Flowing(); })) return false;
        world->Step(1);
        Sample();
        return true;
    }
    // The suffix comes from this device's hash, so expected names are computed here and not
    // written out in the tests.
    std::string LoginName(const std::string& discordName) const {
        return DiscordController::LoginName(discordName, Hash());
    }

    // GoogleTest builds a new fixture for each test, so no user or running state carries over. The
    // tests count on a new client being up and having no user yet.
    plat::discord::StandInDiscord discordClient;
};

// No user is set here: the presence and the button need a running client, but not a known user.
TEST_F(DiscordLoginTest, PresenceShowsWhileTheStartupSceneLives) {
    Open();
    world->Step(1);
    EXPECT_EQ(discordClient.ActivityOf(kClientId), (plat::discord::Activity{"Still Testing", "Bigger Test"}));
    EXPECT_EQ(ButtonLabel(), "Continue with Discord");
    EXPECT_TRUE(ui->Interactable(Path("Menu/Discord")));

    // Replacing the scene has to end the connection as well as the presence, which is why both are
    // checked one step later.
    ASSERT_TRUE(world->LoadSceneNow("Menu"));
    world->Step(1);
    EXPECT_FALSE(discordClient.ActivityOf(kClientId));
    EXPECT_EQ(discordClient.Connections(), 0u);
}

// In the Android case the client runs and has a user, so the platform alone must switch the button
// off and choose the label.
TEST_F(DiscordLoginTest, WithoutAClientTheButtonIsOffAndSaysWhy) {
    struct Case {
        const char* name;
        bool clientRunning, android;
        const char* label;
    } cases[] = {
        {"no Discord client", false, false, DiscordController::kNotRunning},
        {"Android", true, true, DiscordController::kUnavailableOnAndroid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        discordClient.SetRunning(c.clientRunning);
        discordClient.SetCurrentUser(User{kDiscordId, "Ada"});
        world->App().device.isAndroid = c.android;
        Open();
        EXPECT_EQ(ButtonLabel(), c.label);
        EXPECT_FALSE(ui->Interactable(Path("Menu/Discord")));
        // The result of the press is ignored because the button is off. The direct call after it
        // skips the button, so the controller must refuse by itself too.
        Press("Menu/Discord");
        Discord()->ContinueWithDiscord();  // bound elsewhere, it still does nothing
        // Five steps give an unwanted flow time to show itself before the counts are expected to
        // be zero.
        world->Step(5);
        EXPECT_EQ(Screen(), "Menu");
        EXPECT_EQ(server->Count("/id/auto-login.php"), 0u);
        EXPECT_EQ(discordClient.Connections(), 0u);
        EXPECT_FALSE(discordClient.ActivityOf(kClientId));
    }

    // A client that quits while the menu shows takes the button with it, and
    // gives it back when it starts again.
    world->App().device.isAndroid = false;
    discordClient.SetRunning(true);
    Open();
    ASSERT_TRUE(ui->Interactable(Path("Menu/Discord")));
    discordClient.SetRunning(false);
    // One step is enough in both directions and the scene is not opened again, so the controller
    // has to follow the client while the menu shows, not just read it at the start.
    world->Step(1);
    EXPECT_FALSE(ui->Interactable(Path("Menu/Discord")));
    EXPECT_EQ(ButtonLabel(), DiscordController::kNotRunning);
    discordClient.SetRunning(true);
    world->Step(1);
    EXPECT_TRUE(ui->Interactable(Path("Menu/Discord")));
    EXPECT_EQ(ButtonLabel(), "Continue with Discord");
}

// The first automatic login finds no account for the device, the registration makes one, and a
// second login succeeds. That is why two login requests and one registration are expected.
TEST_F(DiscordLoginTest, ANewDiscordUserGetsAnAccountAndIsRememberedForAutomaticLogin) {
    Open();
    // Drops the statuses left from opening the scene, because the whole list is compared below.
    statuses.clear();
    ASSERT_TRUE(Press("Menu/Discord"));
    EXPECT_EQ(Screen(), "Discord");
    Discord()->ContinueWithDiscord();  // pressed again before Discord answers
    // The user arrives only after the press, so the flow has to wait on the "Discord" screen and
    // go on by itself.
    discordClient.SetCurrentUser(User{kDiscordId, "Ada Lovelace"});
    ASSERT_TRUE(WaitUntil([&] { return LoggedIn(); }));

    const std::string name = LoginName("Ada Lovelace");
    // "Ada Lovelace" has 12 code points and is not shortened; just its space becomes an
    // underscore.
    EXPECT_EQ(name, "Ada_Lovelace_" + game::NameSuffixOf(Hash()));
    // Exactly one such toast shows that the second press started no flow of its own.
    EXPECT_EQ(std::count(toasts.begin(), toasts.end(), "Success! Registering with Discord..."), 1);
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), "Account created successfully :D"), toasts.end());
    EXPECT_EQ(StatusesToHandOver(), (std::vector<std::string>{"Auto logging in...", "Registering new account...",
                                                               "Auto logging in...", "Logged in successfully!"}));
    EXPECT_TRUE(panels.empty());
    EXPECT_EQ(server->Count("/id/auto-login.php"), 2u);

    const auto registrations = server->To("/id/register-discord.php");
    ASSERT_EQ(registrations.size(), 1u);
    const auto& form = registrations[0];
    // Names are compared as an ordered list, so a field that is added, renamed or moved fails
    // here.
    EXPECT_EQ(FieldNames(form), (std::vector<std::string>{"game_name", "id", "username", "device_id", "password",
                                                          "device_model", "token"}));
    EXPECT_EQ(FieldOf(form, "username"), name);
    EXPECT_EQ(FieldOf(form, "device_id"), Hash());
    // If the derivation gives nothing, "?" takes its place and the comparison fails, where an
    // empty text could match an empty field.
    EXPECT_EQ(FieldOf(form, "password"), game::BackendIdentity::DiscordPassword(kDiscordId).value_or("?"));
    EXPECT_EQ(FieldOf(form, "password").size(), 60u);  // the id only ever leaves as its hash
    EXPECT_EQ(FieldOf(form, "id"), game::BackendIdentity::RegistrationId(name).value_or("?"));
    // An error-level entry with the name is expected even though the login succeeds.
    EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, name));

    EXPECT_EQ(game::AccountInfo::Get().username, name);
    EXPECT_EQ(game::AccountInfo::Get().authValues.Get("username"), name);
    // The first field is compared with itself, so its value is left open; the other two and the
    // count of three are pinned.
    EXPECT_EQ(SavedFields(), (std::vector<std::string>{SavedFields()[0], "True", Hash()}));

    // The menu loads; the presence went with the start-up scene.
    ASSERT_TRUE(WaitUntil([&] { return testing_support::MenuOpen(*world); }));
    EXPECT_FALSE(discordClient.ActivityOf(kClientId));
}

// A development build stops after the registration: the second automatic login is left out and the
// player gets the menu back.
TEST_F(DiscordLoginTest, ADevelopmentBuildMakesTheAccountButLeavesTheLoginToThePlayer) {
    world->App().device.isDebugBuild = true;
    discordClient.SetCurrentUser(User{kDiscordId, "Tester"});
    Open();
    ASSERT_TRUE(Press("Menu/Discord"));
    ASSERT_TRUE(WaitUntil([&] { return server->Count("/id/register-discord.php") == 1 && !Flowing(); }));
    ASSERT_TRUE(SettleDiscord());

    const std::string name = LoginName("Tester");
    const auto form = server->To("/id/register-discord.php").at(0);
    // Here the device id is derived from the login name instead of being the device's hash, and
    // the registration id takes in the Discord id as well as the name.
    EXPECT_EQ(FieldOf(form, "device_id"), game::BackendIdentity::DevelopmentIdentity(name).value_or("?"));
    EXPECT_EQ(FieldOf(form, "id"),
              game::BackendIdentity::DiscordDevelopmentRegistrationId(kDiscordId, name).value_or("?"));
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "Auto-login is disabled, log in manually...");
    // Only the login before the registration was sent; the ordinary build sends two.
    EXPECT_EQ(server->Count("/id/auto-login.php"), 1u);
    EXPECT_FALSE(LoggedIn());
    EXPECT_TRUE(SavedFields().empty()) << "nothing is remembered for an automatic login";
    EXPECT_EQ(Screen(), "Discord Menu");
    EXPECT_TRUE(ui->Interactable(Path("Menu/LogIn")));
}

// Each reply leads to its own panel, recorded as title, " / " and text. None of the four in the
// table may cause a registration, because that is kept for a device the backend does not know.
TEST_F(DiscordLoginTest, TheAutomaticLoginsRepliesAndAShortRecord) {
    discordClient.SetCurrentUser(User{kDiscordId, "Mallory"});
    Open();
    const std::string unknown = "Unknown Error / Failed to log in due to an unknown error! Try again with any VPN. "
                                "If it didn't work, please contact the developer at " + Contact();
    struct Case {
        const char* name;
        std::string reply, panel;
    } cases[] = {
        {"missing page", "Error 404: Page Not Found!",
         "Unexpected Error / An unexpected error has occured! Please update your game or contact the developer at " +
             Contact()},
        {"banned", "Success!|ID-M|Mal|1|m@e|Cheating <b>x</b>|d|d|5|0|||0|0|Scenes/Levels/Level 1",
         "You are Banned! / Your account is banned for the following reason:\n<color=white><noparse>Cheating "
         "<b>x</b></noparse></color>"},
        {"record too short", "Success!|ID-M|Mal|1", unknown},
        {"anything else", "Nope", unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->Script("/id/auto-login.php", ScriptedReply::Text(c.reply));
        // From the menu and, after a failure, again from the menu it leaves.
        ASSERT_TRUE(Press("Menu/Discord"));
        // Both conditions count: the panel is the result, and the flow has to be over before the
        // screen is read and the button pressed again.
        ASSERT_TRUE(WaitUntil([&] { return !panels.empty() && !Flowing(); }));
        EXPECT_EQ(panels.back(), c.panel);
        EXPECT_EQ(Screen(), "Discord Menu");
        EXPECT_FALSE(LoggedIn());
        EXPECT_EQ(server->Count("/id/register-discord.php"), 0u);
        CloseErrorPanel();
        // An emptied list makes the next round wait for its own panel instead of accepting the
        // last one.
        panels.clear();
    }
    // The reason is stored as it was sent, markup included; the noparse wrapping belongs to the
    // panel alone. The short record and the unknown reply that followed did not overwrite it.
    EXPECT_EQ(game::AccountInfo::Get().banned, "Cheating <b>x</b>");

    // A device the backend still does not know right after its account was
    // made: one account, then the unknown-error panel, not another account.
    server->Script("/id/auto-login.php", ScriptedReply::Text("Device ID does not exist!"), 2);
    ASSERT_TRUE(Press("Menu/Discord"));
    ASSERT_TRUE(WaitUntil([&] { return !panels.empty() && !Flowing(); }));
    EXPECT_EQ(panels.back(), unknown);
    EXPECT_EQ(server->Count("/id/register-discord.php"), 1u);
    EXPECT_FALSE(LoggedIn());
    CloseErrorPanel();
    panels.clear();

    // Fields 15 and 16 may be missing; an empty avatar slot stays empty.
    game::AccountInfo::Get().banned.clear();
    // Set beforehand so the check below can tell "left alone" from "emptied": the record ends at
    // field 14, counted from zero, and brings no emotes.
    game::AccountInfo::Get().emotes = "kept&kept";
    server->Script("/id/auto-login.php",
                   ScriptedReply::Text("Success!|ID-X|Xan|2|x@e||d|d|VIP|10|a&b||0|1|Scenes/Levels/Level 2"));
    ASSERT_TRUE(Press("Menu/Discord"));
    ASSERT_TRUE(WaitUntil([&] { return LoggedIn(); }));
    const auto& info = game::AccountInfo::Get();
    EXPECT_EQ(info.username, "Xan");
    EXPECT_EQ(info.rank, "VIP");
    // An empty slot is read as a list with one empty entry, not as an empty list.
    EXPECT_EQ(info.equipped_skins, (std::vector<std::string>{""}));
    EXPECT_EQ(info.emotes, "kept&kept");
    EXPECT_EQ(game::CommonVars::Get().nextLevel, "Scenes/Levels/Level 2");
    EXPECT_TRUE(panels.empty());
}

// Leaving the waiting screen must cancel the wait itself, not just hide it, so the user is made
// known only after Back.
TEST_F(DiscordLoginTest, GoingBackDropsTheWaitAndTheConnectionCheckSaysWhenNotConnected) {
    Open();
    ASSERT_TRUE(Press("Menu/Discord"));
    ASSERT_TRUE(Press("DiscordWait/Back"));
    EXPECT_EQ(Screen(), "Menu");
    discordClient.SetCurrentUser(User{kDiscordId, "Ada"});
    world->Step(10);
    EXPECT_EQ(server->Count("/id/auto-login.php"), 0u) << "no login behind the player's back";

    // Pressed again, the user Discord already knows is taken at once.
    server->Script("/id/auto-login.php", ScriptedReply::Text404());
    ASSERT_TRUE(Press("Menu/Discord"));
    // The 404 ends the flow without a registration, so the device still has no account when the
    // connection check runs below.
    ASSERT_TRUE(WaitUntil([&] { return server->Count("/id/auto-login.php") == 1 && !Flowing(); }));
    CloseErrorPanel();

    // The connection check, from the waiting screen: this device has no account.
    discordClient.SetCurrentUser(std::nullopt);
    // With no user known, the press stays on the waiting screen, where the check button is; a
    // known user would be taken at once.
    ASSERT_TRUE(Press("Menu/Discord"));
    ASSERT_EQ(Screen(), "Discord");
    ASSERT_TRUE(Press("DiscordWait/CheckDiscord/CheckConnection"));
    EXPECT_FALSE(Active("CheckDiscord"));
    ASSERT_TRUE(SettleDiscord());
    EXPECT_EQ(panels.back(),
              "Account Not Connected! / Your Discord account is not connected to Tolvane properly! Please try again.");
    EXPECT_EQ(Screen(), "Menu");
    const auto checks = server->To("/id/check-discord-code.php");
    ASSERT_EQ(checks.size(), 1u);
    // The check identifies the player by device alone; no Discord id is sent.
    EXPECT_EQ(FieldNames(checks[0]), (std::vector<std::string>{"device_id", "token"}));
    EXPECT_EQ(FieldOf(checks[0], "device_id"), Hash());

    // Back on the waiting screen, the check is offered again.
    CloseErrorPanel();
    ASSERT_TRUE(Press("Menu/Discord"));
    // Pressing the check hid its button, so a new wait has to bring it back.
    EXPECT_TRUE(Active("CheckDiscord"));
}

}  // namespace
