// The chat panel of a level as players use it: typing a line, the logs of
// every peer, the speech bubble over the sender, the report button, the
// refusals, and the connection's life across scenes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ChatFixture.h"
#include "game/core/LangStrings.h"
#include "game/interface/ChatInputFieldBehavior.h"
#include "game/interface/ChatRankTags.h"
#include "platform/ui/RectTransform.h"

using namespace chattest;

namespace {

// Every peer holds its own copy of a player, so the bubble is looked up on the viewer's copy. Null
// if the viewer has no copy or the copy has no bubble.
game::SpeechBubble* BubbleOver(PlayerPeer& viewer, Player* player) {
    Player* copy = viewer.CopyOf(player);
    return copy ? copy->gameObject->GetComponent<game::SpeechBubble>() : nullptr;
}

// A missing copy, a missing bubble and an inactive one all give "<hidden>", so a test can compare
// one string while it waits and need not check pointers first.
std::string SpeechText(PlayerPeer& viewer, Player* player) {
    plat::CurrentWorldScope scope(*viewer.world);
    game::SpeechBubble* s = BubbleOver(viewer, player);
    if (!s || !s->speechBubble || !s->speechBubble->ActiveSelf()) return "<hidden>";
    return s->speech->PlainText();
}

}  // namespace

TEST_F(ChatSessionTest, ALineTypedOverTlsReachesBothLogsAndRisesOverTheSendersAvatar) {
    UseTlsServer();
    PlayerPeer& a = AddChatPeer({"alice", "PRO"});
    PlayerPeer& b = AddChatPeer({"bob"});
    // Alice was added first, so her player is element 0.
    plat::Ref<Player> alice = StartRound()[0];
    ASSERT_TRUE(Until(a, [&] { return Joined(a); }));
    ASSERT_TRUE(Until(b, [&] { return Joined(b); }));

    TypeLine(a, "hello there");
    ASSERT_TRUE(Until(b, [&] { return Bubbles(b).size() == 1; }));
    ASSERT_TRUE(Until(a, [&] { return Bubbles(a).size() == 1; }));  // only through the echo
    for (PlayerPeer* p : {&a, &b}) {
        plat::CurrentWorldScope scope(*p->world);
        // "HH:mm" fills indexes 0 to 4, with the colon at 2. The digits depend on the clock, so
        // only the colon and the text from index 5 on are compared.
        const std::string line = BubbleText(Bubbles(*p)[0]);
        // "HH:mm | [PRO] alice: hello there"
        EXPECT_EQ(line.substr(2, 1), ":") << line;
        EXPECT_EQ(line.substr(5), " | [PRO] alice: hello there");
    }
    {
        // The sender's own line has no report button; the other peer's has.
        plat::CurrentWorldScope scope(*a.world);
        // Children are taken by position: 0 is the sender's name and 2 the report button.
        // Reordering them in the bubble's template breaks these checks.
        EXPECT_FALSE(Bubbles(a)[0]->GetTransform().GetChild(2)->gameObject->ActiveSelf());
        // The inner scope makes bob's world current for the rest of the block, so alice's checks
        // have to stand above it.
        plat::CurrentWorldScope scopeB(*b.world);
        EXPECT_TRUE(Bubbles(b)[0]->GetTransform().GetChild(2)->gameObject->ActiveSelf());
        EXPECT_EQ(Bubbles(b)[0]->GetTransform().GetChild(0)->gameObject->GetComponent<plat::ui::Text>()->text, "alice");
    }
    // The speech bubble rises over alice on both peers: the tag is taken off
    // the chat name to find her player.
    EXPECT_EQ(SpeechText(b, alice.Get()), "hello there");
    EXPECT_EQ(SpeechText(a, alice.Get()), "hello there");

    // The field is empty again and the chat closed.
    plat::CurrentWorldScope scope(*a.world);
    plat::ui::Driver ui(*a.world);
    EXPECT_EQ(ui.Text(std::string(kPanel) + "/Input/Field/InputField"), "");
    EXPECT_FALSE(ui.Visible(std::string(kPanel) + "/Input/Field"));
    EXPECT_TRUE(ui.Visible(std::string(kPanel) + "/Buttons"));
    EXPECT_FALSE(game::CommonVars::Get().chatOpen);
}

TEST_F(ChatSessionTest, AReportFromTheBubblesButtonReachesTheServer) {
    // The test reads the report from the data directory, which only the TLS setup configures.
    UseTlsServer();
    PlayerPeer& a = AddChatPeer({"alice"});
    PlayerPeer& b = AddChatPeer({"bob"});
    StartRound();
    ASSERT_TRUE(Until(a, [&] { return Joined(a); }));
    ASSERT_TRUE(Until(b, [&] { return Joined(b); }));
    TypeLine(a, "something rude");
    ASSERT_TRUE(Until(b, [&] { return Bubbles(b).size() == 1; }));
    {
        plat::CurrentWorldScope scope(*b.world);
        plat::ui::Driver ui(*b.world);
        // The new name gives this bubble a path of its own, by which the driver can find its
        // report button.
        Bubbles(b)[0]->gameObject->SetName("Reported");
        ASSERT_TRUE(ui.InvokeClick(std::string(kContent) + "/Reported/Report"));
        // The click is handled within b's world, so stepping that one world is enough to bring up
        // the overlay.
        b.world->Step(1);
        const std::string overlay = "Level Interface/Chat/Panel/Window/ReportOverlay";
        ASSERT_TRUE(ui.Visible(overlay));
        EXPECT_EQ(ui.PlainText(overlay + "/Sender"), "alice");
        EXPECT_EQ(ui.PlainText(overlay + "/Message"), "something rude");
        ASSERT_TRUE(ui.SetText(overlay + "/Comment", "not nice"));
        ASSERT_TRUE(ui.InvokeClick(overlay + "/Send"));
        b.world->Step(1);
        EXPECT_FALSE(ui.Visible(overlay));
    }
    const std::string reports = dir + "/chat-reports.jsonl";
    // The service writes on its own thread: wait for a whole line.
    std::string line;
    // A file that does not exist yet reads as empty text and counts as not done. Once the text
    // ends in a newline, `line` gets the first record without that newline.
    ASSERT_TRUE(Until(b, [&] {
        std::ifstream in(reports);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.empty() || text.back() != '\n') return false;
        line = text.substr(0, text.find('\n'));
        return true;
    }));
    auto j = plat::Json::parse(line);
    EXPECT_EQ(j["description"], "not nice");
    EXPECT_EQ(j["message"]["content"], "something rude");
    EXPECT_EQ(j["message"]["sender"]["name"], "alice");
}

TEST_F(ChatSessionTest, TextWithMarkupCharactersStaysInTheFieldWithTheNotice) {
    PlayerPeer& a = AddChatPeer({"alice"});
    StartRound();
    ASSERT_TRUE(Until(a, [&] { return Joined(a); }));
    // Each text holds at least one of the characters <, > and \. "a > b" shows that a lone bracket
    // is refused even where it forms no tag.
    for (const char* bad : {"<b>hi</b>", "a > b", "back\\slash"}) {
        SCOPED_TRACE(bad);
        TypeLine(a, bad);
        // Gives a line that was sent by mistake time to come back, so that the empty log checked
        // at the end means something.
        cluster.Step(3);
        plat::CurrentWorldScope scope(*a.world);
        plat::ui::Driver ui(*a.world);
        EXPECT_EQ(ui.Text(std::string(kPanel) + "/Input/Field/InputField"), bad);
        EXPECT_EQ(a.Toast(), game::LangStrings::Get().errorIllegalCharacterInMessage);
        EXPECT_FALSE(game::CommonVars::Get().chatOpen);
        // Refused text stays in the field, so it is cleared before the next one is typed.
        ui.SetText(std::string(kPanel) + "/Input/Field/InputField", "");
    }
    EXPECT_TRUE(Bubbles(a).empty());
}

TEST_F(ChatSessionTest, TheLogShowsOutsideTextLiterallyInTimeOrderAndSkipsShortAndRepeatedLines) {
    PlayerPeer& a = AddChatPeer({"alice"});
    ASSERT_TRUE(Until(a, [&] { return Joined(a); }));
    plat::CurrentWorldScope scope(*a.world);
    // Messages are handed straight to the log, past the input field and the service. That allows
    // markup and chosen times that the normal way would not give.
    auto* log = a.world->FindObjectOfType<ChatLogBehavior>(true);
    auto message = [](int64_t at, std::string content, std::string name = "bob") {
        chat::ChatMessage m{chat::MessageId::Random(), at, "Global", std::move(content), {std::move(name), "BOB01"}};
        return m;
    };
    // What another service (or a changed one) could deliver.
    log->OnChatMessage(message(3000, "third <color=red>x</color>", "<b>mallory</b>"));
    log->OnChatMessage(message(1000, "first"));
    // Kept in a variable so that both calls carry the same message id. "second too" has the same
    // time but a new id, so it counts as another message.
    const auto second = message(2000, "second");
    log->OnChatMessage(second);
    log->OnChatMessage(second);                       // seen already
    log->OnChatMessage(message(2000, "second too"));  // equal times keep their arrival order
    log->OnChatMessage(message(4000, "x"));           // one character
    // The log shows the channel "Global", so a message for another channel must not appear in it.
    auto other = message(5000, "elsewhere");
    other.channel = "Level-4-Terminal";
    log->OnChatMessage(other);
    std::vector<std::string> lines;
    // "HH:mm | " is five characters plus three, so index 8 is where the sender's name starts. The
    // messages went in with times 3000, 1000, 2000 and 2000, and the lines must come out as 1000,
    // 2000, 2000, 3000.
    for (auto* b : Bubbles(a)) lines.push_back(BubbleText(b).substr(8));
    EXPECT_EQ(lines, (std::vector<std::string>{"bob: first", "bob: second", "bob: second too",
                                               "<b>mallory</b>: third <color=red>x</color>"}));
    // The main log takes its fixed size.
    auto* rect = log->gameObject->GetComponent<plat::ui::RectTransform>();
    EXPECT_EQ(rect->sizeDelta.x, 500);
    EXPECT_EQ(rect->sizeDelta.y, 220);
}

TEST_F(ChatSessionTest, PersianTextIsShapedRightToLeftAndLatinTextIsNot) {
    PlayerPeer& a = AddChatPeer({"alice"});
    ASSERT_TRUE(Until(a, [&] { return Joined(a); }));
    plat::CurrentWorldScope scope(*a.world);
    auto* log = a.world->FindObjectOfType<ChatLogBehavior>(true);
    // Mostly Latin text with one Persian letter, written as its two UTF-8 bytes, at the end: a
    // single such letter is enough to force the direction of the whole line.
    log->OnChatMessage({chat::MessageId::Random(), 1000, "Global", "salam \xd8\xb3", {"bob", "B"}});
    log->OnChatMessage({chat::MessageId::Random(), 2000, "Global", "hello", {"bob", "B"}});
    auto bubbles = Bubbles(a);
    ASSERT_EQ(bubbles.size(), 2u);
    EXPECT_EQ(bubbles[0]->gameObject->GetComponent<plat::ui::Text>()->rtl, plat::ui::RtlMode::Forced);
    // Only the forced mode is ruled out, so the text may use any other mode.
    EXPECT_NE(bubbles[1]->gameObject->GetComponent<plat::ui::Text>()->rtl, plat::ui::RtlMode::Forced);
}

TEST_F(ChatSessionTest, ASecondLineWithinSevenSecondsReplacesTheFirstAndRestartsTheTime) {
    PlayerPeer& a = AddChatPeer({"alice"});
    PlayerPeer& b = AddChatPeer({"bob"});
    plat::Ref<Player> alice = StartRound()[0];
    ASSERT_TRUE(Until(a, [&] { return Joined(a); }));
    ASSERT_TRUE(Until(b, [&] { return Joined(b); }));
    TypeLine(a, "first line");
    // The limit of five frames keeps the wait short, so that the seconds counted below stay close
    // to the age of the bubble.
    ASSERT_TRUE(Until(b, [&] { return SpeechText(b, alice.Get()) == "first line"; }, 5));
    Seconds(3);
    TypeLine(a, "second line");
    ASSERT_TRUE(Until(b, [&] { return SpeechText(b, alice.Get()) == "second line"; }, 5));
    // The first line is now about 3 + 6.5 = 9.5 seconds old and the second 6.5. A bubble still
    // timed from the first line would have gone after 7 seconds.
    Seconds(6.5);
    EXPECT_EQ(SpeechText(b, alice.Get()), "second line");
    // The second line is now about 7.5 seconds old, past its seven.
    Seconds(1);
    EXPECT_EQ(SpeechText(b, alice.Get()), "<hidden>");
}

TEST_F(ChatSessionTest, TheUserNameCarriesTheRankTag) {
    auto world = testing_support::MakeGameWorld();
    struct Case {
        const char* rank;
        const char* name;
    };
    // The rank "12" gives no tag, so the plain user name is expected.
    for (const Case& c : {Case{"$", "[<color=green>DONOR</color>] dora"}, Case{"12", "dora"},
                          Case{"A", "[<color=red>ADMIN</color>] dora"}, Case{"ART", "[<color=orange>ARTIST</color>] dora"}}) {
        game::AccountInfo::Get().rank = c.rank;
        game::AccountInfo::Get().username = "dora";
        EXPECT_EQ(ChatConnectionBehavior::ChatUserName(), c.name) << c.rank;
        // PlainChatName has to undo what ChatUserName adds, and leave the untagged name as it is.
        // The name after the loop lacks the space behind the bracket, so it does not match a tag
        // and nothing is cut off.
        EXPECT_EQ(game::PlainChatName(c.name), "dora");
    }
    // A name that only looks tagged keeps all it has.
    EXPECT_EQ(game::PlainChatName("[<color=red>ADMIN</color>]dora"), "[<color=red>ADMIN</color>]dora");
}

TEST_F(ChatSessionTest, OfflineTheChatStaysHiddenAndConnectsNothing) {
    // The last value turns on offline mode, which AddChatPeer copies into the account before the
    // level loads.
    PlayerPeer& a = AddChatPeer({"alice", "5", "", 0, true});
    // Thirty frames give a connection that should not be made the time to show up.
    cluster.Step(30);
    plat::CurrentWorldScope scope(*a.world);
    ChatConnectionBehavior* c = a.world->FindObjectOfType<ChatConnectionBehavior>(true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Client(), nullptr);
    EXPECT_FALSE(c->gameObject->ActiveSelf());
    // AddChatPeer sets up the service for an offline peer too, so a count of zero shows that the
    // peer opened no connection.
    EXPECT_EQ(inproc ? inproc->Core().Connections() : 0u, 0u);
}

TEST_F(ChatSessionTest, AReconnectKeepsOneTabAndOneSetOfSubscriptions) {
    PlayerPeer& a = AddChatPeer({"alice"});
    PlayerPeer& b = AddChatPeer({"bob"});
    ASSERT_TRUE(Until(a, [&] { return Joined(a); }));
    ASSERT_TRUE(Until(b, [&] { return Joined(b); }));
    // TypeLine clicks a button that must be visible, and the chat is drawn only while a round
    // runs.
    StartRound();
    // Cuts both peers off at once, so the wait below needs two connections to return.
    inproc->DropAll();
    Seconds(2.5);  // the first retry comes after a second
    ASSERT_TRUE(Until(a, [&] { return inproc->Core().Connections() == 2; }));
    cluster.Step(2);
    TypeLine(b, "after the drop");
    cluster.Step(2);
    plat::CurrentWorldScope scope(*a.world);
    // A subscription made a second time on reconnect would show this one line twice.
    EXPECT_EQ(Bubbles(a).size(), 1u);
    plat::ui::Driver ui(*a.world);
    size_t tabs = 0;
    for (plat::Transform* t : ui.Find(std::string(kPanel) + "/Tabs")->transform.Children())
        tabs += t->gameObject->ActiveSelf();
    EXPECT_EQ(tabs, 1u);
}

TEST_F(ChatSessionTest, AConnectionWhoseSceneIsLoadedAgainKeepsTheOlderOne) {
    PlayerPeer& a = AddChatPeer({"alice"});
    ASSERT_TRUE(Until(a, [&] { return Joined(a); }));
    plat::CurrentWorldScope scope(*a.world);
    ChatConnectionBehavior* first = a.world->FindObjectOfType<ChatConnectionBehavior>(true);
    // The menu keeps its chat across loads: a level that brings its own
    // chat leaves the kept one in charge.
    first->GetTransform().SetParent(nullptr);
    a.world->MarkPersistent(first->gameObject);
    ASSERT_TRUE(a.world->LoadSceneFileNow("Test/ChatLevel.scene"));
    cluster.Step(3);
    auto connections = a.world->FindObjectsOfType<ChatConnectionBehavior>(true);
    // Stops here if a second connection survived or none did, since the next check reads element
    // 0. Comparing pointers then proves that the older object was kept, not a new one in its
    // place.
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0], first);
    EXPECT_EQ(game::UIStuff::Get().chat.Get(), first->gameObject);
    // The level's own chat must not have left a second connection open on the service.
    EXPECT_EQ(inproc->Core().Connections(), 1u);
}

TEST_F(ChatSessionTest, WithoutAUserIdTwoDevicesPresentTwoChatIdsNeitherTheDeviceId) {
    // Worked out from the same device strings that AddChatPeer sets, so these are the ids the two
    // peers should present.
    const std::string a = chat::ChatUserIdForDevice("device-of-alice"), b = chat::ChatUserIdForDevice("device-of-bob");
    EXPECT_NE(a, b);
    PlayerPeer& pa = AddChatPeer({"alice"});
    PlayerPeer& pb = AddChatPeer({"bob"});
    ASSERT_TRUE(Until(pa, [&] { return Joined(pa); }));
    ASSERT_TRUE(Until(pb, [&] { return Joined(pb); }));
    EXPECT_NE(Connection(pa)->ownDisplayId, Connection(pb)->ownDisplayId);
    // The service finds alice's display id under the derived id, which shows that her client
    // signed in with that one.
    EXPECT_EQ(inproc->Core().DisplayIdOf(a), Connection(pa)->ownDisplayId);
}

TEST_F(ChatSessionTest, QuickChatSendsOnePhrasePerCooldownAndKeepsSavedPhrases) {
    PlayerPeer& a = AddChatPeer({"alice"});
    ASSERT_TRUE(Until(a, [&] { return Joined(a); }));
    // The test level has no round, so the chat never draws here: the lock is
    // checked by being up, not by being seen.
    const std::string quick = std::string(kPanel) + "/QuickChat";
    {
        plat::CurrentWorldScope scope(*a.world);
        plat::ui::Driver ui(*a.world);
        // InvokeClick is used here because Click, as in TypeLine, is for a button that is drawn.
        ASSERT_TRUE(ui.InvokeClick(quick + "/Quick Chat Button"));
        a.world->Step(1);
        // Choosing a phrase sends it, raises the lock and closes the list in the same call, so the
        // next two checks need no frame between.
        ASSERT_TRUE(ui.InvokeClick(quick + "/Phrases/Phrase 0"));
        EXPECT_TRUE(ui.Find(quick + "/Lock")->ActiveInHierarchy());
        EXPECT_FALSE(ui.Find(quick + "/Phrases")->ActiveSelf());
        ASSERT_TRUE(ui.InvokeClick(quick + "/Quick Chat Button"));
        a.world->Step(1);
        ASSERT_TRUE(ui.InvokeClick(quick + "/Phrases/Phrase 1"));  // in the cooldown: nothing
    }
    cluster.Step(3);
    // Two phrases were chosen and one line arrived, so the second was dropped and not queued.
    ASSERT_EQ(Bubbles(a).size(), 1u);
    {
        plat::CurrentWorldScope scope(*a.world);
        EXPECT_EQ(BubbleText(Bubbles(a)[0]).substr(8), "alice: Hello!");
        plat::ui::Driver ui(*a.world);
        // "Cooldown\n" is nine characters long. What follows it on the label is left out of the
        // comparison.
        EXPECT_EQ(ui.PlainText(quick + "/Lock/Cooldown").substr(0, 9), "Cooldown\n");
    }
    // Runs the game past the end of the cooldown, so the lock must be down again.
    Seconds(10.1);
    {
        plat::CurrentWorldScope scope(*a.world);
        plat::ui::Driver ui(*a.world);
        EXPECT_FALSE(ui.Find(quick + "/Lock")->ActiveInHierarchy());
        // A saved phrase with ">" is refused by the chat input, and the
        // cooldown starts all the same; an empty edit field saves nothing.
        ASSERT_TRUE(ui.SetText(quick + "/Phrases/Edit 1", "a > b"));
        ASSERT_TRUE(ui.InvokeClick(quick + "/Phrases/Save 1"));
        // Edit 2 was never filled, so this save must leave no key behind, not even an empty one.
        ASSERT_TRUE(ui.InvokeClick(quick + "/Phrases/Save 2"));
        EXPECT_EQ(a.world->GetPrefs().GetString("Quick Chat 1"), "a > b");
        EXPECT_FALSE(a.world->GetPrefs().HasKey("Quick Chat 2"));
        ASSERT_TRUE(ui.InvokeClick(quick + "/Quick Chat Button"));
        a.world->Step(1);
        ASSERT_TRUE(ui.InvokeClick(quick + "/Phrases/Phrase 1"));
        EXPECT_TRUE(ui.Find(quick + "/Lock")->ActiveInHierarchy());
        EXPECT_EQ(a.Toast(), game::LangStrings::Get().errorIllegalCharacterInMessage);
    }
    cluster.Step(3);
    // Still the one line from before: the refused phrase never reached the log.
    EXPECT_EQ(Bubbles(a).size(), 1u);
    // The saved phrase is the label after the next start.
    plat::CurrentWorldScope scope(*a.world);
    // Loading the level again builds a new panel, while the preferences belong to the world and
    // last. The label can therefore only come from the saved value.
    ASSERT_TRUE(a.world->LoadSceneFileNow("Test/ChatLevel.scene"));
    a.world->Step(2);
    plat::ui::Driver ui(*a.world);
    EXPECT_EQ(ui.PlainText(quick + "/Phrases/Phrase 1/Text"), "a > b");
}

TEST_F(ChatSessionTest, APlayersWhisperIsShownAndAcknowledgedSoItIsNotDeliveredAgain) {
    PlayerPeer& a = AddChatPeer({"alice"});
    PlayerPeer& b = AddChatPeer({"bob"});
    ASSERT_TRUE(Until(a, [&] { return Joined(a); }));
    ASSERT_TRUE(Until(b, [&] { return Joined(b); }));
    // A whisper is addressed by display id, which bob has once Joined holds.
    const std::string bobId = Connection(b)->ownDisplayId;
    {
        plat::CurrentWorldScope scope(*a.world);
        // Called directly on the connection, so no round and no visible chat are needed.
        Connection(a)->Whisper(bobId, "psst, over here");
    }
    ASSERT_TRUE(Until(b, [&] { return Bubbles(b).size() == 1; }));
    {
        plat::CurrentWorldScope scope(*b.world);
        // A whisper's line carries neither a time nor the sender's name, so the whole text can be
        // compared.
        EXPECT_EQ(BubbleText(Bubbles(b)[0]), "Whisper> psst, over here");
    }
    // Gives bob's acknowledgement time to reach the service before the next client asks.
    cluster.Step(2);
    // Bob's next connection finds nothing pending: his client acknowledged it.
    chat::ChatClient later(inproc->OpenTransport(), {.clock = {}, .log = {}, .heartbeatSeconds = 0});
    // The same device string gives the same chat user id, so the service takes this client for
    // bob.
    later.SetCredentials("Vayle", "vayle-chat-public-id", chat::ChatUserIdForDevice("device-of-bob"));
    int whispers = 0;
    // Subscribed before Connect, so that a whisper delivered on connecting would be counted.
    later.Subscribe<chat::WhisperMessage>([&](const chat::WhisperMessage&) { ++whispers; });
    later.Connect();
    // Handles what the service has delivered so far. A whisper still pending would make the count
    // 1.
    later.Service();
    EXPECT_EQ(whispers, 0);
}
