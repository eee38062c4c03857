// The start of the start-up scene against the local backend: the device-ban
// list, the version gate (pass, lock, refusal, failed downloads), the
// automatic login from the saved login file, the offline choice, the debug
// version file and the request limiter's hold on the restart button.
#include <gtest/gtest.h>

#include "game/account/StartupFixture.h"

namespace {

using backend::ScriptedReply;
using game::TolvaneStartup;
using testing_support::ErrorShown;
using testing_support::StartupTest;

// The result is -1, 0 or 1, and parts are weighed as numbers from left to right. "1.10" beats
// "1.9" because 10 is more than 9, though as text it would sort lower. A part that one side lacks
// counts as zero, so "1.2" equals "1.2.0" and an empty text equals "0.0". In the last row both
// second parts are held at the same limit, so their different final digits no longer count.
TEST(VersionCompareTest, PartsCompareAsNumbers) {
    struct Case {
        const char* first;
        const char* second;
        int expected;
    } cases[] = {
        {"1.10", "1.9", 1},
        {"1.2", "1.2.0", 0},
        {"1.2.0", "1.2", 0},
        {"1.2.1", "1.2", 1},
        {"1.2", "1.2.1", -1},
        {"1.2\n", "1.2", 0},         // a trailing line break in the file
        {" 2.0\r\n", "10.0", -1},
        {"", "", 0},
        {"", "0.0", 0},
        {"1", "", 1},
        {"1.2a", "1.2", 1},          // a letter counts by its code, as the format always did
        {"99999999999999999999999999", "1", 1},  // held at the 64-bit limit, no overflow
        {"1.99999999999999999999999", "1.99999999999999999999998", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TolvaneStartup::versionCompare(c.first, c.second), c.expected) << c.first << " vs " << c.second;
}

// Adds nothing to StartupTest but the suite name. GoogleTest builds a new fixture object for each
// test, so backend, peer and world start fresh per test, while singletons reached through Get()
// live on in the process.
class StartupFlowTest : public StartupTest {};

TEST_F(StartupFlowTest, ABannedDeviceStopsAtTheBanPanel) {
    const std::string hash = Hash();
    // Hash() gives an empty string on failure. The length has to be settled here because
    // substr(50) below throws on a text shorter than 50 characters; with 60 it yields the last
    // ten, which the panel shows.
    ASSERT_EQ(hash.size(), 60u);
    // The hash stands in the middle of a line with other words around it, so a match must not
    // depend on the hash filling a line of its own.
    server->SetBanList("someone-else\nbanned: " + hash + " (chargeback)\n");
    Open();
    // The ban check comes before the version gate, so a banned device shows this single status and
    // version.txt is not requested at all.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Checking your device info..."}));
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0], S().errorPermaBanTitle + " / " + S().errorPermaBanText + hash.substr(50));
    EXPECT_EQ(game::AccountInfo::Get().banned, "Blocked access to all Tolvane games");
    EXPECT_EQ(server->Count("/files/version.txt"), 0u);
    EXPECT_FALSE(LoadingShown());
    EXPECT_EQ(Screen(), "Start");
    EXPECT_FALSE(LoggedIn());
}

TEST_F(StartupFlowTest, TheVersionGatePassesLocksAndRefuses) {
    Open();  // loads the string table the cases below read
    // The peer reports version 1.2.0. Against it "1.2" is equal and "1.1.9" older, so both pass,
    // while "1.10" is newer because 10 is more than 2, and is refused. A lock file is split at the
    // bars into mark, title and message; "LOCK|Closed" has no message and ends in the unknown
    // error instead.
    struct Case {
        const char* name;
        std::string file;
        bool developmentBuild;
        bool languageSet;
        std::string panel;  // empty: the login menu opens
        std::vector<std::string> toasts;
    } cases[] = {
        {"equal, with a line break", "1.2\n", false, false, "", {S().notifNoAutologin}},
        {"older minimum, language chosen", "1.1.9", false, true, "", {S().notifNoAutologin}},
        {"newer minimum", "1.10", false, false, S().errorUpdateTheGameTitle + " / " + S().errorUpdateTheGameText, {}},
        {"lock", "LOCK|Closed for maintenance|Back at <b>noon</b>", false, false,
         "Closed for maintenance / Back at <b>noon</b>", {}},
        {"short lock", "LOCK|Closed", false, false, S().errorUnknownTitle + " / " + S().errorUnknownMessage, {}},
        {"development build ignores the lock and the minimum", "LOCK|Closed|Gone 9.9", true, false, "",
         {"Auto-login cancelled."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world->App().device.isDebugBuild = c.developmentBuild;
        // Preferences outlive a scene load, and SetUp has already stored a language, so the key
        // must be set or deleted again for each case. Without the key a normal build opens the
        // language prompt over the menu.
        if (c.languageSet) world->GetPrefs().SetInt("Language", 2);
        else world->GetPrefs().DeleteKey("Language");
        server->SetFile("version.txt", c.file);
        // The log also outlives the scene. Left uncleared, the "Connected" line of an earlier case
        // would satisfy the check below.
        world->GetLog().ClearRecorded();
        Open();
        // Refused and locked cases, and the development build too, go through both downloads; they
        // part ways after the version file has arrived.
        EXPECT_EQ(statuses,
                  (std::vector<std::string>{"Checking your device info...", "Getting minimum required version..."}));
        EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Info, "Connected to Krevik servers successfully!"));
        EXPECT_FALSE(LoadingShown());
        EXPECT_EQ(toasts, c.toasts);
        if (c.panel.empty()) {
            // The streamed panels[0] is evaluated when the check fails, and then the list has at
            // least one entry.
            EXPECT_TRUE(panels.empty()) << panels[0];
            EXPECT_EQ(Screen(), "Menu");
            EXPECT_TRUE(ui->Visible(Path("Menu/LogIn")));
            EXPECT_EQ(Startup()->myAnimator.Get()->CurrentState(), "Menu");  // the animator follows the screens
            // Traced through the table: the first case shows the prompt, the second has a language
            // chosen, and the development build skips the prompt even though its key is deleted.
            EXPECT_EQ(ui->Visible(Path("LanguagePrompt")), !c.languageSet && !c.developmentBuild);
            EXPECT_EQ(Startup()->music.Get()->IsPlaying(), !c.developmentBuild);
        } else {
            EXPECT_EQ(panels, (std::vector<std::string>{c.panel}));
            EXPECT_EQ(Screen(), "Start");
        }
        if (c.file == "LOCK|Closed") {
            EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, "Error: LOCK|Closed"));
        }
        // The request record is not cleared between cases, so this zero covers all rounds so far.
        // No case has a saved file that asks for a login.
        EXPECT_EQ(server->Count("/id/auto-login.php"), 0u);
        EXPECT_FALSE(LoggedIn());
    }
}

TEST_F(StartupFlowTest, AFailedDownloadStartsOverFromTheBanListAndGivesUpAfterElevenRetries) {
    // One failure of the version file: the ban list is fetched again.
    server->Script("/files/version.txt", ScriptedReply::Status(500));
    Open();
    // Two requests for each file show that a failure repeats the whole sequence, not just the
    // download that failed.
    EXPECT_EQ(server->Count("/id/banned-devices.txt"), 2u);
    EXPECT_EQ(server->Count("/files/version.txt"), 2u);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Checking your device info...",
                                                  "Getting minimum required version...",
                                                  std::string(game::kRetryStatus) + game::kVpnHint,
                                                  "Checking your device info...",
                                                  "Getting minimum required version..."}));
    EXPECT_EQ(Screen(), "Menu");
    EXPECT_EQ(Startup()->channel.Retries(), 1);  // the start checks never reset the count
    // Baseline for the last check of this test: the number of routines still running after a start
    // with one retry.
    const size_t routinesAfterAStart = world->RunningRoutineCount();

    // The version file never comes: 12 rounds, 11 retries a second apart.
    server->Clear();
    // Twenty scripted failures outnumber the 12 requests expected, so the backend cannot start
    // answering properly before the client gives up. The leftovers are dropped by ClearScripts
    // after Open.
    server->Script("/files/version.txt", ScriptedReply::Status(500), 20);
    const double started = world->GetTime().TimeSeconds();
    Open();
    server->ClearScripts();
    EXPECT_EQ(server->Count("/id/banned-devices.txt"), 12u);
    EXPECT_EQ(server->Count("/files/version.txt"), 12u);
    // This is the world's own clock, not wall time: 11 waits of one second make 11.0, and the
    // tolerance leaves room for the frames in which replies arrive.
    EXPECT_NEAR(world->GetTime().TimeSeconds() - started, 11.0, 0.1);
    EXPECT_EQ(toasts, (std::vector<std::string>{S().errorFailedNetworkOperationAfterTenTries}));
    EXPECT_EQ(panels, (std::vector<std::string>{S().error500Title + " / " + S().error500Message}));
    EXPECT_FALSE(LoadingShown());
    EXPECT_EQ(Screen(), "Start");
    // Starting over eleven times left one limiter cooldown, as one start does.
    EXPECT_EQ(world->RunningRoutineCount(), routinesAfterAStart);
}

TEST_F(StartupFlowTest, TheSavedLoginFileDecidesTheAutomaticLogin) {
    const std::string hash = Hash();
    auto account = Seed("Dana", "dana-password", {hash});
    // A request goes out when the record has three fields, the second is "True" and the third
    // equals this device's hash. The rows break these conditions in turn: another hash, "False", a
    // missing third field. The last two rows send the same record and differ in the backend's
    // answer alone.
    struct Case {
        const char* name;
        std::string record;  // empty: no file at all
        bool knownDevice;
        bool asks;
        bool logsIn;
    } cases[] = {
        {"first run", "", true, false, false},
        {"remembered, another device", "Login memo: keep safe|True|" + PasswordHash("elsewhere"), true, false, false},
        {"not remembered", "Login memo: keep safe|False|" + hash, true, false, false},
        {"short file", "Login memo: keep safe|True", true, false, false},
        {"remembered, unknown to the backend", "Login memo: keep safe|True|" + hash, false, true, false},
        {"remembered", "Login memo: keep safe|True|" + hash, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case leaves a file behind, and even the first run creates one, so the old file has
        // to go before the next record is written.
        plat::files::Delete(peer->SavedFilePath());
        if (!c.record.empty()) WriteSavedFile(c.record);
        if (!c.knownDevice) server->Script("/id/auto-login.php", ScriptedReply::Text("Device ID does not exist!"));
        // Clears the recorded requests so the count below belongs to this case. The reply scripted
        // just above must survive it, since the account does list this device and would otherwise
        // log in.
        server->Clear();
        // The account record is shared by the whole process. Without this reset, values from an
        // earlier login could pass the checks of this case.
        game::AccountInfo::Get() = {};
        Open();
        EXPECT_TRUE(panels.empty()) << panels[0];
        EXPECT_EQ(server->Count("/id/auto-login.php"), c.asks ? 1u : 0u);
        if (c.logsIn) {
            // Open returns once the component is no longer busy; the hand-over to the network
            // objects may take further frames.
            ASSERT_TRUE(WaitUntil([&] { return LoggedIn(); }));
            EXPECT_EQ(StatusesToHandOver(),
                      (std::vector<std::string>{"Checking your device info...", "Getting minimum required version...",
                                                "Auto logging in...", "Logged in successfully!"}));
            EXPECT_EQ(Screen(), "Start");  // an automatic login moves no screen
            const auto& info = game::AccountInfo::Get();
            EXPECT_EQ(info.id, account.id);
            EXPECT_EQ(info.username, "Dana");
            // The seeded rank "12345" is kept whole in rankRaw, while the rank shown is "12".
            EXPECT_EQ(info.rank, "12");
            EXPECT_EQ(info.rankRaw, 12345);
            EXPECT_EQ(info.chips, 250);
            EXPECT_EQ(info.emotes, "wave,dance&wave");
            // The account was seeded with nothing equipped, so the list holds one entry, the
            // default avatar.
            ASSERT_EQ(info.equipped_skins.size(), 1u);
            EXPECT_EQ(info.equipped_skins[0], game::BackendSettings::Get().values->defaultAvatarLink);
            EXPECT_EQ(game::CommonVars::Get().nextLevel, "Scenes/Levels/Level 1");
            // The pairs are compared in order. The value sent as "password" is the account's id,
            // not the player's password or its hash.
            EXPECT_EQ(info.authValues.Entries(),
                      (std::vector<std::pair<std::string, std::string>>{{"username", "Dana"},
                                                                         {"password", account.id},
                                                                         {"game_name", "VayleTest"},
                                                                         {"token", testing_support::kTestToken}}));
            auto sent = server->To("/id/auto-login.php");
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].fields[1].value, hash);
        } else {
            EXPECT_EQ(Screen(), "Menu");
            // A refusal by the backend looks the same to the player as having no remembered login:
            // the toast and the menu, with no error panel.
            EXPECT_EQ(toasts, (std::vector<std::string>{S().notifNoAutologin}));
            EXPECT_TRUE(Startup()->music.Get()->IsPlaying());
            EXPECT_FALSE(LoggedIn());
            EXPECT_EQ(game::AccountInfo::Get().username, "");
        }
        // The first run leaves a file that does not log in.
        if (c.record.empty()) {
            EXPECT_EQ(SavedFields(), (std::vector<std::string>{"Login memo: keep safe", "False", ""}));
        }
        server->ClearScripts();
    }
}

TEST_F(StartupFlowTest, ABanAtTheAutomaticLoginShowsTheBanPanel) {
    const std::string hash = Hash();
    Seed("Eve", "eve-password", {hash});
    server->Ban("Eve", "Bad Username");
    WriteSavedFile("Login memo: keep safe|True|" + hash);
    Open();
    // The reason is wrapped in noparse, so markup inside it would be shown as plain text. The
    // account record below keeps the bare reason without the tags.
    EXPECT_EQ(panels, (std::vector<std::string>{S().errorBanTitle + " / " + S().errorBanMessage +
                                                "<noparse>Bad Username</noparse></color>"}));
    EXPECT_EQ(game::AccountInfo::Get().banned, "Bad Username");
    EXPECT_FALSE(LoggedIn());
    EXPECT_EQ(SavedFields()[1], "True");  // the automatic login does not write the file
}

TEST_F(StartupFlowTest, TheOfflineChoiceAsksThenHandsOverWithoutALogin) {
    Open();
    ASSERT_EQ(Screen(), "Menu");
    // Drops the requests made by the start checks, so the zero counts at the end speak for the
    // offline choice alone.
    server->Clear();
    ASSERT_TRUE(Press("Menu/Offline"));
    world->Step(1);
    EXPECT_TRUE(ui->Visible("Interface/YesNoPanel"));
    EXPECT_EQ(ui->Text("Interface/YesNoPanel/Window/Title"), S().promptEnterOfflineModeTitle);
    EXPECT_EQ(ui->Text("Interface/YesNoPanel/Window/Message"), S().promptEnterOfflineModeText);
    ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/No"));
    world->Step(1);
    EXPECT_FALSE(game::AccountInfo::Get().offlineMode);
    EXPECT_FALSE(LoggedIn());

    // Asking a second time also shows that answering No leaves the button working.
    ASSERT_TRUE(Press("Menu/Offline"));
    world->Step(1);
    ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/Yes"));
    world->Step(1);
    EXPECT_TRUE(game::AccountInfo::Get().offlineMode);
    EXPECT_TRUE(LoggedIn());
    for (const char* path : {"/id/login.php", "/id/auto-login.php", "/id/register.php"})
        EXPECT_EQ(server->Count(path), 0u) << path;
}

TEST_F(StartupFlowTest, TheTwentySecondActionInAMinuteIsRefusedAndHoldsTheRestartButton) {
    Open();
    ASSERT_TRUE(Press("Menu/LogIn"));
    ASSERT_TRUE(TypeInto("Account/Username", "x"));  // too short: refused before sending, but counted
    // These 21 presses are all let through to the length check. They add one toast to the list,
    // not 21: Sample records a repeated text again when its animation had stopped or its time ran
    // back, and the test steps no frames between presses.
    for (int i = 0; i < 21; ++i) ASSERT_TRUE(Press("LoginForm/LogIn")) << i;
    EXPECT_TRUE(panels.empty());
    EXPECT_EQ(toasts, (std::vector<std::string>{S().notifNoAutologin, S().errorUsernameTooShort}));
    EXPECT_TRUE(ui->Interactable(Path("Restart")));
    ASSERT_TRUE(Press("LoginForm/LogIn"));
    EXPECT_EQ(panels, (std::vector<std::string>{S().errorTooManyRequestsTitle + " / " + S().errorTooManyRequestsText}));
    EXPECT_FALSE(ui->Interactable(Path("Restart")));
    EXPECT_EQ(Screen(), "Login");
    EXPECT_EQ(server->Count("/id/login.php"), 0u);
    // The minute counts from the component's start.
    CloseErrorPanel();
    // Steps to just past the minute. If 2.5 seconds have gone by since the scene loaded, this
    // steps 57.6 and ends at 60.1.
    world->StepSeconds(60.0 - world->GetTime().TimeSinceLevelLoad() + 0.1);
    EXPECT_TRUE(ui->Interactable(Path("Restart")));
    ASSERT_TRUE(Press("LoginForm/LogIn"));
    EXPECT_FALSE(ErrorShown());

    // The restart button reloads the start-up scene.
    ASSERT_TRUE(Press("Restart"));
    // The reload makes a new component, which Startup() looks up afresh on each call. Two frames
    // are few enough to still find it on "Start" before its checks end.
    world->Step(2);
    EXPECT_EQ(Screen(), "Start");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Screen(), "Menu");
}

TEST_F(StartupFlowTest, TheDebugVersionFileNamesTheTestersAndCanExpire) {
    Seed("Tess", "tess-password");
    Seed("Vic", "vic-password");
    for (const bool valid : {true, false}) {
        SCOPED_TRACE(valid);
        server->SetFile("debug.txt", valid ? "letmein|Tess|Una|Wes\n" : "oldpass|Tess");
        // Open is not used here because it steps a frame straight after loading. The debug fields
        // must be in place before the first step, when the start checks begin, and the recorded
        // lists are cleared by hand for the same reason.
        ASSERT_TRUE(world->LoadSceneNow("Startup"));
        plat::Ref<TolvaneStartup> startup(Startup());
        startup->debugVersion = true;
        startup->debugVersionPassword = "letmein";
        // The size of this list sets how many names are taken from the file: two slots take "Tess"
        // and "Una" and leave "Wes" out.
        startup->debugUsers.resize(2);
        startup->buttonsToDeactivate = {plat::Ref<plat::ui::Button>(
            ui->Find(Path("Menu/Offline"))->GetComponent<plat::ui::Button>())};
        statuses.clear();
        toasts.clear();
        panels.clear();
        world->Step(1);
        ASSERT_TRUE(Settle());
        // The debug file takes the place of the public version file, which is not requested in
        // either round.
        EXPECT_EQ(server->Count("/files/version.txt"), 0u);
        EXPECT_EQ(statuses.back(), "Getting debug version info...");
        if (!valid) {
            EXPECT_EQ(panels, (std::vector<std::string>{
                                  "<color=yellow>Update The Game!</color> / This debug version is no longer valid. "
                                  "Play the latest public version!"}));
            // The file's first field, "oldpass", differs from the component's "letmein", so the
            // start ends at the panel and there is no menu to test.
            continue;
        }
        EXPECT_EQ(startup->debugUsers, (std::vector<std::string>{"Tess", "Una"}));  // further names are ignored
        EXPECT_EQ(toasts, (std::vector<std::string>{"Debug version is valid."}));
        EXPECT_EQ(Screen(), "Menu");  // "Go", then a "Back" the menu has no step for
        EXPECT_FALSE(startup->buttonsToDeactivate[0].Get()->interactable);

        // Only the named testers get in; the record is filled all the same.
        ASSERT_TRUE(Press("Menu/LogIn"));
        ASSERT_TRUE(TypeInto("Account/Username", "Vic"));
        ASSERT_TRUE(TypeInto("LoginForm/Password", "vic-password"));
        ASSERT_TRUE(Press("LoginForm/LogIn"));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(panels.back(), "Not a Test User! / This account is not a part of Tolvane testing team! Please "
                                 "check the username and try again.");
        // Vic's password is right, so the backend accepts the login and the record is filled; the
        // tester list is checked afterwards, on the client.
        EXPECT_EQ(game::AccountInfo::Get().username, "Vic");
        EXPECT_EQ(Screen(), "Login");
        EXPECT_FALSE(LoggedIn());
        // The panel has to be closed first, since a click on an element that something covers does
        // not land.
        CloseErrorPanel();
        ASSERT_TRUE(TypeInto("Account/Username", "Tess"));
        ASSERT_TRUE(TypeInto("LoginForm/Password", "tess-password"));
        ASSERT_TRUE(Press("LoginForm/LogIn"));
        ASSERT_TRUE(WaitUntil([&] { return LoggedIn(); }));
    }
}

}  // namespace
