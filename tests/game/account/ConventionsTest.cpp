// The request conventions every backend component shares, against the local
// backend: retries, counters, the reply order, "Logged out!", the 404 text,
// the give-up panels and one request per component.
#include <gtest/gtest.h>

#include "game/account/AccountFixture.h"

namespace {

using backend::ScriptedReply;
using game::BackendRequest;
using game::ReplyKind;
using game::RetryClass;
using testing_support::AccountTest;
using testing_support::CloseError;
using testing_support::ErrorShown;
namespace endpoints = game::endpoints;

// SetUp starts a backend, builds a world and installs the test settings again before each test, so
// a test may swap or reset the settings without affecting the next one. Request counts and retry
// counters start from zero for the same reason.
class ConventionsTest : public AccountTest {};

TEST_F(ConventionsTest, RetryClassesSendAndWaitAsTheyShould) {
    struct Case {
        const char* name;
        game::Endpoint endpoint;
        // Total sends with the first attempt included: 12 means one attempt and 11 retries, 6
        // means one and 5.
        size_t sends;
        double wait;  // game seconds between attempts
    } cases[] = {
        {"long", endpoints::Login, 12, 1.0},
        {"short", endpoints::Progress, 6, 1.0},
        {"immediate", endpoints::Register, 12, 0.0},
        {"none", endpoints::Donors, 1, 0.0},
    };
    for (const auto& c : cases) {
        // The retry counter lives in the component's channel, so each case gets its own component
        // and starts with the full number of tries.
        auto* component = world->CreateGameObject(c.name)->AddComponent<testing_support::Requester>();
        std::string path(c.endpoint.path);
        // 20 failures are more than the longest case can use up, so the real handler never gets to
        // answer and end the retries early.
        server->Script(path, ScriptedReply::Status(500), 20);
        const auto& reply = SendAndWait(Request(c.endpoint), component);
        // Drops the failures left over, 8 of the 20 after a case of 12 sends. The request log
        // stays, which is why Count still works below.
        server->ClearScripts();
        EXPECT_EQ(reply.kind, ReplyKind::GaveUp) << c.name;
        EXPECT_EQ(server->Count(path), c.sends) << c.name;
        EXPECT_FALSE(LoadingShown()) << c.name;
        if (c.endpoint.retry == RetryClass::None) {
            EXPECT_FALSE(ErrorShown()) << c.name;  // the component logs it
        } else {
            EXPECT_EQ(Notification(), Strings().errorFailedNetworkOperationAfterTenTries) << c.name;
            EXPECT_EQ(ErrorTitle(), Strings().error500Title) << c.name;
        }
        if (c.endpoint.post) {  // a download has no form to build, so no attempt times
            ASSERT_EQ(component->attempts.size(), c.sends) << c.name;
            // The form builder runs again for each send and notes the game time, so 12 sends leave
            // 12 stamps and 11 gaps. Starting at 1 compares each stamp with the one before it.
            for (size_t i = 1; i < c.sends; ++i)
                EXPECT_NEAR(component->attempts[i] - component->attempts[i - 1], c.wait, 0.02) << c.name << " " << i;
        }
        // The panel has to be closed before the next case, because the case without retries
        // expects to see none.
        CloseError();
    }
}

TEST_F(ConventionsTest, RetryStatusLinesAndTheKeptStatus) {
    // Scripted replies are used up in order: the first send gets the 503, the retry gets the
    // success.
    server->Script("/id/login.php", ScriptedReply::Status(503));
    server->Script("/id/login.php", ScriptedReply::Text("Success!|record"));
    BackendRequest request = Request(endpoints::Login);
    request.status = "Checking username and password...";
    request.vpnHint = true;
    // Sent without SendAndWait because the checks below look at the loading panel between two
    // attempts, before a reply exists.
    requester->Send(request);
    // One attempt made and one retry counted is true just in the pause after the failure. Once the
    // second send builds its form, attempts holds 2 and the moment is gone.
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return requester->attempts.size() == 1 && requester->channel.Retries() == 1; }));
    EXPECT_TRUE(LoadingShown());
    // The retry line replaces the request's own status, and vpnHint adds the hint to its end.
    EXPECT_EQ(LoadingStatus(), std::string(game::kRetryStatus) + game::kVpnHint);
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return requester->replies.size() == 1; }));
    EXPECT_EQ(requester->replies[0].kind, ReplyKind::Success);
    EXPECT_FALSE(LoadingShown());

    server->Script("/id/edit-pfp.php", ScriptedReply::Status(503));
    BackendRequest kept = Request(endpoints::EditPfp, {{"id", "x"}, {"device_id", "y"}, {"profile_picture", "1"}});
    kept.status = "Submitting profile picture...";
    // With this flag the loading panel goes on showing the request's own status during the retry,
    // in place of the retry line checked above.
    kept.keepStatusOnRetry = true;
    requester->Send(kept);
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return requester->channel.Retries() == 1; }));
    EXPECT_EQ(LoadingStatus(), "Submitting profile picture...");
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return requester->replies.size() == 2; }));
    server->Clear();  // the forms above are not real ones
}

TEST_F(ConventionsTest, ASuccessResetsTheCounterButTheStartUpChecksNever) {
    // Three failures and no scripted reply after them, so the fourth send reaches the backend's
    // own handler, which refuses the unknown id.
    server->Script("/vayle/progress.php", ScriptedReply::Status(500), 3);
    auto progress = Request(endpoints::Progress,
                            {{"id", "nobody"}, {"chips", "1"}, {"rank", "0"}, {"level", "L"}, {"inventory", ""}});
    progress.ownErrors = {"Username does not exist!"};
    const auto& reply = SendAndWait(progress);
    EXPECT_EQ(reply.kind, ReplyKind::OwnError);
    EXPECT_EQ(reply.ownError, "Username does not exist!");
    EXPECT_EQ(server->Count("/vayle/progress.php"), 4u);
    // An own error is still an answer from the backend, so it ends the run of failures and sets
    // the counter back from 3 to 0 just as a success does.
    EXPECT_EQ(requester->channel.Retries(), 0);

    // The device-ban list keeps its count: 3 failures, a success, then a
    // dead server gives up after the 8 retries that are left.
    auto* startup = world->CreateGameObject("Startup")->AddComponent<testing_support::Requester>();
    server->Script("/id/banned-devices.txt", ScriptedReply::Status(500), 3);
    EXPECT_EQ(SendAndWait(Request(endpoints::BannedDevices), startup).kind, ReplyKind::Success);
    // Unlike the counter above, this one stays at 3 after the success.
    EXPECT_EQ(startup->channel.Retries(), 3);
    server->Script("/id/banned-devices.txt", ScriptedReply::Status(500), 20);
    // Empties the request log but leaves the 20 scripted failures in place. Without it the count
    // below would include the 4 earlier requests and come to 13.
    server->Clear();
    EXPECT_EQ(SendAndWait(Request(endpoints::BannedDevices), startup).kind, ReplyKind::GaveUp);
    // Of the 11 retries 3 are spent, so 8 are left: one first send and 8 retries make 9.
    EXPECT_EQ(server->Count("/id/banned-devices.txt"), 9u);
    server->ClearScripts();

    // Another component's counter is untouched by that.
    auto* settings = world->CreateGameObject("Settings")->AddComponent<testing_support::Requester>();
    server->Script("/id/rememberme.php", ScriptedReply::Status(500), 20);
    EXPECT_EQ(SendAndWait(Request(endpoints::RememberMe, {{"id", "a"}, {"device_id", "b"}}), settings).kind,
              ReplyKind::GaveUp);
    EXPECT_EQ(server->Count("/id/rememberme.php"), 12u);
    server->ClearScripts();
}

TEST_F(ConventionsTest, RepliesAreReadInTheFixedOrder) {
    // ClassifyReply is called directly here, so nothing is sent and the result depends on just the
    // text and the request's rules.
    BackendRequest rules = Request(endpoints::Edit);
    rules.ownErrors = {"Username already exists!", "Logged out!"};
    // These match inside a longer reply, which is how "Password is incorrect!:3" is recognised
    // with its number at the end.
    rules.ownErrorsContaining = {"Password is incorrect!"};
    // The cases pin the edges of the success rules. Contains accepts text after "Success!", while
    // Equals refuses even a line break at the end, so replies are not trimmed. An empty reply is
    // unexpected under Contains.
    struct Case {
        std::string reply;
        game::SuccessRule success;
        ReplyKind kind;
    } cases[] = {
        {"Error 404: Page Not Found!", game::SuccessRule::Contains, ReplyKind::NotFound},
        {"Username already exists!", game::SuccessRule::Contains, ReplyKind::OwnError},
        {"Password is incorrect!:3", game::SuccessRule::Contains, ReplyKind::OwnError},
        {"Success!|1|2", game::SuccessRule::Contains, ReplyKind::Success},
        {"Success! but ...", game::SuccessRule::Contains, ReplyKind::Success},
        {"Success! but ...", game::SuccessRule::Equals, ReplyKind::Unexpected},
        {"Success!", game::SuccessRule::Equals, ReplyKind::Success},
        {"Success!\n", game::SuccessRule::Equals, ReplyKind::Unexpected},
        {"", game::SuccessRule::Contains, ReplyKind::Unexpected},
        {"anything", game::SuccessRule::Any, ReplyKind::Success},
    };
    for (const auto& c : cases) {
        rules.success = c.success;
        EXPECT_EQ(game::ClassifyReply(c.reply, rules), c.kind) << c.reply;
    }
    // Own errors come before "Logged out!"; the 404 text only where checked.
    EXPECT_EQ(game::ClassifyReply("Logged out!", rules), ReplyKind::OwnError);
    // With the own errors gone the same text falls through to the logged-out step, which shows
    // that the list came first and not that the endpoint lacks the check.
    rules.ownErrors.clear();
    EXPECT_EQ(game::ClassifyReply("Logged out!", rules), ReplyKind::LoggedOut);
    // The news file's endpoint does not check for the 404 text, so the text counts as the file's
    // content and Any accepts it.
    BackendRequest file = Request(endpoints::NewsFile);
    file.success = game::SuccessRule::Any;
    EXPECT_EQ(game::ClassifyReply("Error 404: Page Not Found!", file), ReplyKind::Success);
    // Login does not handle "Logged out!", so the text matches no rule and ends as unexpected.
    BackendRequest notLo = Request(endpoints::Login);
    EXPECT_EQ(game::ClassifyReply("Logged out!", notLo), ReplyKind::Unexpected);
}

TEST_F(ConventionsTest, NotFoundTextShowsTheEndpointsPairButAStatus404IsATransportFailure) {
    // Each endpoint chooses which title and message the 404 text shows, so the three cases expect
    // three different pairs.
    struct Case {
        game::Endpoint endpoint;
        std::string title, message;
    } cases[] = {
        {endpoints::Login, Strings().errorUnknownTitle, Strings().errorUnknownMessage},
        {endpoints::UserInfo, Strings().error404Title, Strings().error404Message},
        {endpoints::BanPlayer, "Unexpected Error",
         "An unexpected error has occured! Please update your game or contact the developer at "
         "developer@example.invalid"},
    };
    for (const auto& c : cases) {
        // Text404 puts the 404 message in the reply's text, where ClassifyReply finds it. The
        // Status(404) further down fails before any text is classified and therefore goes through
        // the retries.
        server->Script(std::string(c.endpoint.path), ScriptedReply::Text404());
        EXPECT_EQ(SendAndWait(Request(c.endpoint)).kind, ReplyKind::NotFound);
        EXPECT_EQ(ErrorTitle(), c.title);
        EXPECT_EQ(ErrorMessage(), c.message);
        CloseError();
    }
    // Exactly as many failures as the 12 sends use up, so none is left over for a later request to
    // this path.
    server->Script("/id/check-email.php", ScriptedReply::Status(404), 12);
    // Clears earlier entries, so that the log check below can be met just by this request.
    world->GetLog().ClearRecorded();
    EXPECT_EQ(SendAndWait(Request(endpoints::CheckEmail)).kind, ReplyKind::GaveUp);
    EXPECT_EQ(server->Count("/id/check-email.php"), 12u);
    EXPECT_EQ(ErrorTitle(), Strings().errorUnknownTitle);
    EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, "Error: 404 Not Found"));
    server->Clear();  // the forms above are empty on purpose
}

TEST_F(ConventionsTest, TransportErrorsReachTheirPanels) {
    // Unreachable: the network pair.
    auto settings = testing_support::TestDeployment(testing_support::ClosedPort());
    // Points the channel at a port where nothing listens. The fixture's backend keeps running but
    // is not contacted.
    ASSERT_TRUE(game::BackendSettings::Get().Use(settings, testing_support::kTestCosts));
    // Register retries without a pause, so giving up costs no game time between the attempts.
    EXPECT_EQ(SendAndWait(Request(endpoints::Register)).kind, ReplyKind::GaveUp);
    EXPECT_EQ(ErrorTitle(), Strings().errorNetworkTitle);
    EXPECT_EQ(ErrorMessage(), Strings().errorNetworkMessage);
    // The reply keeps hold of its web request, so the transport error can still be read after the
    // channel has given up.
    EXPECT_EQ(requester->replies.back().request->Error(), "Cannot connect to destination host");
}

TEST_F(ConventionsTest, AStalledRequestFailsAtTheTimeOutAndIsRetried) {
    auto settings = testing_support::TestDeployment(server->Port());
    settings.stallTimeoutS = 1;
    ASSERT_TRUE(game::BackendSettings::Get().Use(settings, testing_support::kTestCosts));
    // The retry is answered by the real handler, and this gives it a known text to return.
    server->SetBanList("nobody");
    // One hang is scripted, so the first send stalls and the second goes through.
    server->Script("/id/banned-devices.txt", ScriptedReply::Hang());
    requester->Send(Request(endpoints::BannedDevices));
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return requester->channel.Retries() == 1; }, 120, 10));
    // During the pause before the retry the channel still exposes the request that failed.
    EXPECT_EQ(requester->channel.CurrentWebRequest()->Error(), "Request timed out");
    const double failedAt = world->GetTime().TimeSeconds();
    server->ReleaseHangs();  // the backend's one worker is free again
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return !requester->replies.empty(); }));
    EXPECT_EQ(requester->replies[0].kind, ReplyKind::Success);
    EXPECT_EQ(requester->replies[0].text, "nobody");
    EXPECT_NEAR(world->GetTime().TimeSeconds() - failedAt, 1.0, 0.02);  // the retry waited 1 s
    EXPECT_EQ(server->Count("/id/banned-devices.txt"), 2u);

    // With no retry the time-out is the result.
    server->Script("/donors.php", ScriptedReply::Hang());
    const auto& donors = SendAndWait(Request(endpoints::Donors));
    server->ReleaseHangs();
    EXPECT_EQ(donors.kind, ReplyKind::GaveUp);
    EXPECT_EQ(donors.request->Error(), "Request timed out");
}

TEST_F(ConventionsTest, LoggedOutShowsItsPanelAndSpoilsTheSessionLogin) {
    auto& auth = game::AccountInfo::Get().authValues;
    auth.Add("username", "Bob");
    auth.Add("password", "ID-BOB");
    server->Script("/vayle/progress.php", ScriptedReply::Text("Logged out!"), 2);
    game::AccountInfo::Get().chips = 5;
    // Two rounds show that each logged-out reply adds another "wrong" entry rather than replacing
    // the one before.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(SendAndWait(Request(endpoints::Progress)).kind, ReplyKind::LoggedOut);
        EXPECT_EQ(ErrorTitle(), Strings().errorLoggedOutTitle);
        EXPECT_EQ(ErrorMessage(), Strings().errorLoggedOutMessage);
    }
    // Two entries from the start and one more per round make 4.
    ASSERT_EQ(auth.Entries().size(), 4u);
    EXPECT_EQ(auth.Entries()[1], (std::pair<std::string, std::string>{"password", "ID-BOB"}));
    EXPECT_EQ(auth.Entries()[2], (std::pair<std::string, std::string>{"password", "wrong"}));
    EXPECT_EQ(auth.Entries()[3], (std::pair<std::string, std::string>{"password", "wrong"}));
    // Add keeps duplicates, and Get returns a later entry instead of the first, "ID-BOB". Adding
    // "wrong" is therefore enough to spoil the login while the old value stays in the list.
    EXPECT_EQ(auth.Get("password"), "wrong");
    EXPECT_EQ(game::AccountInfo::Get().chips, 5);

    // Where "Logged out!" is not handled it is an unexpected reply.
    server->Script("/id/login.php", ScriptedReply::Text("Logged out!"));
    world->GetLog().ClearRecorded();
    EXPECT_EQ(SendAndWait(Request(endpoints::Login)).kind, ReplyKind::Unexpected);
    EXPECT_EQ(ErrorTitle(), Strings().errorUnknownTitle);
    EXPECT_TRUE(world->GetLog().Contains(plat::LogLevel::Error, "Error: Logged out!"));
    // Still 4: an unhandled "Logged out!" leaves the login values alone.
    EXPECT_EQ(auth.Entries().size(), 4u);
    server->Clear();
}

TEST_F(ConventionsTest, OneRequestPerComponentAndEachRoutineReadsItsOwn) {
    // The delay keeps the first request in flight while the second is sent.
    server->Script("/id/check-username.php", ScriptedReply::Delay(std::chrono::milliseconds(200), "Success!"));
    requester->Send(Request(endpoints::CheckUsername, {{"username", "first"}}));
    // Send runs the routine up to its first wait at once, so the channel is busy before the world
    // takes a step.
    EXPECT_TRUE(requester->channel.Busy());
    requester->Send(Request(endpoints::CheckUsername, {{"username", "second"}}));
    // The refused request is answered on the spot, so it takes index 0 although it was sent
    // second. The first request's reply follows at index 1.
    ASSERT_EQ(requester->replies.size(), 1u);
    EXPECT_EQ(requester->replies[0].kind, ReplyKind::Ignored);
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return requester->replies.size() == 2; }));
    EXPECT_EQ(requester->replies[1].kind, ReplyKind::Success);
    EXPECT_FALSE(requester->channel.Busy());
    auto sent = server->To("/id/check-username.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields[0].value, "first");

    // Two components run side by side, each with its own reply.
    auto* other = world->CreateGameObject("Other")->AddComponent<testing_support::Requester>();
    // One scripted reply for two requests: whichever arrives first gets it. The checks therefore
    // compare the two replies with each other and do not say who got which.
    server->Script("/id/check-username.php", ScriptedReply::Text("Username already exists!"));
    requester->Send(Request(endpoints::CheckUsername, {{"username", "a"}}));
    other->Send(Request(endpoints::CheckUsername, {{"username", "b"}}));
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return requester->replies.size() == 3 && other->replies.size() == 1; }));
    // Both references point into the replies vectors, so no further request may be sent on these
    // components while they are in use.
    const auto& mine = requester->replies[2];
    const auto& theirs = other->replies[0];
    EXPECT_NE(mine.request, theirs.request);
    EXPECT_EQ(mine.text, mine.request->Text());
    EXPECT_EQ(theirs.text, theirs.request->Text());
    EXPECT_NE(mine.text, theirs.text);  // one got the scripted refusal, the other the real "Success!"
}

TEST_F(ConventionsTest, StoppingTheRoutineAbortsItsRequest) {
    server->Script("/id/check-username.php", ScriptedReply::Hang());
    requester->Send(Request(endpoints::CheckUsername, {{"username", "x"}}));
    // Waits until the backend has the request, so that the stop hits one that is really under way.
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return server->Count("/id/check-username.php") == 1; }));
    // Taken before the stop, so that the result can be read after the routine has gone.
    auto request = requester->channel.CurrentWebRequest();
    ASSERT_TRUE(request);
    requester->StopAllRoutines();
    // Read with no step in between: stopping the routine aborts the request at once and frees the
    // channel.
    EXPECT_EQ(request->Result(), plat::web::HttpResult::Aborted);
    EXPECT_FALSE(requester->channel.Busy());
    server->ReleaseHangs();
    // Gives a late answer the chance to arrive. The routine ended at its wait, so nothing may be
    // added to replies.
    world->Step(2);
    EXPECT_TRUE(requester->replies.empty());
}

TEST_F(ConventionsTest, FieldsGoOutInOrderWithTheTokenLast) {
    auto reply = SendAndWait(Request(endpoints::Login, {{"game_name", "VayleTest"},
                                                        {"username", "Bob"},
                                                        {"device_id", "H"},
                                                        {"password", "P&=+"},
                                                        {"device_model", testing_support::kTestModel},
                                                        {"platform", "LinuxPlayer"}}));
    // The backend's own handler answered, so it could read the form and got as far as looking up
    // the user.
    EXPECT_EQ(reply.text, "Username does not exist!");
    auto sent = server->To("/id/login.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(testing_support::FieldNames(sent[0]),
              (std::vector<std::string>{"game_name", "username", "device_id", "password", "device_model", "platform",
                                        "token"}));
    // The separators of a form body have to come back unchanged, which fails if the value is sent
    // without escaping.
    EXPECT_EQ(sent[0].fields[3].value, "P&=+");
    EXPECT_EQ(requester->channel.CurrentForm().Fields().back().first, "token");
}

TEST_F(ConventionsTest, WithoutSettingsNothingIsSent) {
    game::BackendSettings::Get().values.reset();
    // Missing settings are caught before the first send, so there are no retries, yet the player
    // still gets an error panel.
    EXPECT_EQ(SendAndWait(Request(endpoints::Login)).kind, ReplyKind::NotSent);
    EXPECT_EQ(ErrorTitle(), "Configuration Error");
    EXPECT_EQ(ErrorMessage(), "The game's deployment settings are missing or invalid.");
    EXPECT_TRUE(server->Requests().empty());

    // A development build may only talk to a local backend.
    world->App().device.isDebugBuild = true;
    auto remote = testing_support::TestDeployment(1);
    remote.backendBase = "https://backend.example";
    EXPECT_FALSE(game::BackendSettings::Get().Use(remote, testing_support::kTestCosts));
    EXPECT_EQ(game::BackendSettings::Get().loadError, "a development build must use a local backend");
    // A refused Use installs nothing, so the settings stay empty as the reset above left them.
    EXPECT_FALSE(game::BackendSettings::Get().Ready());
}

}  // namespace
