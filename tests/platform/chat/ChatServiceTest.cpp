// The chat service and its client over TLS on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ChatTestSupport.h"
#include "platform/chat/InProcTransport.h"

using namespace chattest;

namespace {


// Runs real clients against a service and checks what each of them receives, from joining and
// sending lines to whispers, reports, names and reconnects. Peers gather their events in lists; a
// test sends something, waits with Until for what must arrive, and uses Barrier before it checks
// that nothing more came. Tests of the default service share this fixture, which starts the server
// in SetUp, while the identity and connection tests build their own so that they can set a
// verifier or restart the server. The dispatch tests at the end use the in-process service and
// call Service by hand, which lets them decide exactly when events are delivered.
struct ChatServiceTest : ::testing::Test {
    ChatFixture f;
    void SetUp() override { f.Start(); }
    // Connects and waits for the first joined event, so that callers start with a member of
    // Global. It uses EXPECT because googletest's ASSERT macros cannot return from a function with
    // a result, so a timeout is recorded as a failure and the peer is still returned.
    Peer& Joined(const std::string& user, const std::string& name) {
        Peer& p = f.Connect(user, name);
        EXPECT_TRUE(f.Until([&] { return !p.joined.empty(); }));
        return p;
    }
};

}  // namespace

// ---- membership ----

TEST_F(ChatServiceTest, EveryConnectionIsPutInGlobalWithoutAskingAndJoinsAreItsOwn) {
    Peer& main = Joined("user-1", "Ann");
    Peer& terminal = Joined("user-1", "Ann");  // the same user's terminal chat
    // No join was requested, so this entry comes from the connection alone.
    EXPECT_EQ(main.joined, std::vector<std::string>{"Global"});

    terminal.client->JoinChannel("Level-4-Terminal");
    ASSERT_TRUE(f.Until([&] { return terminal.joined.size() == 2; }));
    EXPECT_EQ(terminal.joined.back(), "Level-4-Terminal");
    // A repeated join answers nothing; the other connection heard of none.
    terminal.client->JoinChannel("Level-4-Terminal");
    main.client->JoinChannel("Global");
    // Both connections need their own barrier, because the checks below are about events that must
    // not have arrived on either.
    ASSERT_TRUE(f.Barrier(terminal));
    ASSERT_TRUE(f.Barrier(main));
    EXPECT_EQ(terminal.joined.size(), 2u);
    EXPECT_EQ(main.joined, std::vector<std::string>{"Global"});
    // The display id belongs to the user, not to the connection.
    EXPECT_EQ(main.displayId, terminal.displayId);
}

TEST_F(ChatServiceTest, AChannelOutsideTheConfiguredOnesCannotBeJoined) {
    Peer& p = Joined("user-1", "Ann");
    p.client->JoinChannel("Secret");
    // The refusal comes without a joined event, and the barrier shows that the connection is still
    // usable after it.
    ASSERT_TRUE(f.Barrier(p));
    EXPECT_EQ(p.joined, std::vector<std::string>{"Global"});
}

// ---- messages ----

TEST_F(ChatServiceTest, LinesReachEveryMemberInOrderTheSendersIncludedWithTheServersNames) {
    Peer& ann = Joined("user-1", "Ann");
    Peer& bob = Joined("user-2", "Bob");
    ann.client->SendChatMessage("Global", "hello");
    ann.client->SendChatMessage("Global", "x");  // one character is carried too
    // Bob answers only after both lines have reached him, which fixes his own line as the third in
    // both lists.
    ASSERT_TRUE(f.Until([&] { return bob.chats.size() == 2; }));
    bob.client->SendChatMessage("Global", "hi Ann");
    ASSERT_TRUE(f.Until([&] { return ann.chats.size() == 3 && bob.chats.size() == 3; }));
    for (Peer* p : {&ann, &bob}) {
        EXPECT_EQ(p->chats[0].content, "hello");
        EXPECT_EQ(p->chats[1].content, "x");
        EXPECT_EQ(p->chats[2].content, "hi Ann");
        EXPECT_EQ(p->chats[0].sender.name, "Ann");
        EXPECT_EQ(p->chats[0].sender.displayId, ann.displayId);
        EXPECT_EQ(p->chats[2].sender.displayId, bob.displayId);
        EXPECT_FALSE(p->chats[0].messageId.IsZero());
        // Less or equal, as lines sent in quick succession may carry the same time.
        EXPECT_LE(p->chats[0].sentAt, p->chats[2].sentAt);
    }
}

TEST_F(ChatServiceTest, ContentTheServiceRefuses) {
    Peer& p = Joined("user-1", "Ann");
    // One character over the limit; the line of exactly 300 further down is accepted.
    const std::string tooLong(301, 'a');
    for (const std::string& bad : {std::string("<b>bold</b>"), std::string("a > b"), std::string("back\\slash"),
                                   std::string("   "), std::string("line\nbreak"), tooLong}) {
        p.client->SendChatMessage("Global", bad);
    }
    p.client->SendChatMessage("Level-4-Terminal", "not a member there");
    // Sent last on purpose: lines keep their order, so once this one arrives the refused ones have
    // been dealt with. Seven refusals come before it, more than the five lines the rate test lets
    // through, so refused lines must not use up the sender's allowance.
    p.client->SendChatMessage("Global", std::string(300, 'b'));
    ASSERT_TRUE(f.Until([&] { return !p.chats.empty(); }));
    ASSERT_TRUE(f.Barrier(p));
    ASSERT_EQ(p.chats.size(), 1u);
    EXPECT_EQ(p.chats[0].content.size(), 300u);
}

TEST_F(ChatServiceTest, HistoryFollowsTheJoinAndReachesAHandlerSubscribedInThatDispatch) {
    Peer& ann = Joined("user-1", "Ann");
    ann.client->SendChatMessage("Global", "first");
    ann.client->SendChatMessage("Global", "second");
    ASSERT_TRUE(f.Until([&] { return ann.chats.size() == 2; }));

    // A log subscribes when its tab is made, inside the joined event.
    TlsTransportOptions t;
    t.port = f.server->Port();
    t.caFile = f.cert;
    // Built by hand instead of with f.Connect, because the message handler must not exist until
    // the joined event is being handled.
    ChatClient late(MakeTlsTransport(t));
    late.SetCredentials("Vayle", "public-app-id", "user-3");
    std::vector<std::string> seen;
    auto sub = late.OnChannelJoined.Subscribe([&](const ChannelInfo&, bool, bool) {
        // The history has not been dispatched while this handler runs, so a subscription made here
        // still receives both old lines.
        late.Subscribe<ChatMessage>([&](const ChatMessage& m) { seen.push_back(m.content); });
    });
    late.Connect();
    // This client is not one of the fixture's peers, so the wait has to service it itself.
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 2; }, [&] { late.Service(); }));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ChatServiceTest, TheMessageRateIsLimitedPerUser) {
    Peer& p = Joined("user-1", "Ann");
    for (int i = 0; i < 8; ++i) p.client->SendChatMessage("Global", "line " + std::to_string(i));
    // Waiting for five proves that the first lines pass. The barrier and the second count then
    // prove that the other three were dropped and not merely late.
    ASSERT_TRUE(f.Until([&] { return p.chats.size() == 5; }));
    ASSERT_TRUE(f.Barrier(p));
    EXPECT_EQ(p.chats.size(), 5u);
}

// ---- whispers ----

TEST_F(ChatServiceTest, AWhisperStaysNewUntilTheRecipientAcknowledgesIt) {
    Peer& ann = Joined("user-1", "Ann");
    // A pointer, since each reconnect destroys this peer and puts a new one in its place.
    Peer* bob = &Joined("user-2", "Bob");
    Peer& eve = Joined("user-3", "Eve");
    ann.client->SendWhisper(bob->displayId, "psst");
    ASSERT_TRUE(f.Until([&] { return bob->whispers.size() == 1; }));
    EXPECT_TRUE(bob->whispers[0].isNew);
    EXPECT_EQ(bob->whispers[0].sender.displayId, ann.displayId);
    // Copied, because the list it comes from goes away with the peer on the first reconnect.
    const MessageId id = bob->whispers[0].messageId;
    // If the service accepted this, the whisper would be missing after Bob's first reconnect.
    eve.client->SendWhisperReceived(id);  // not hers to acknowledge
    ASSERT_TRUE(f.Barrier(eve));

    // Removes Bob's peer by its address and connects the same user again. The barrier gives a
    // stored whisper time to arrive, so an empty list afterwards means that none was waiting.
    auto reconnect = [&] {
        f.peers.erase(std::find_if(f.peers.begin(), f.peers.end(), [&](auto& p) { return p.get() == bob; }));
        bob = &Joined("user-2", "Bob");
        return f.Barrier(*bob);
    };
    ASSERT_TRUE(reconnect());
    ASSERT_EQ(bob->whispers.size(), 1u);
    // Having been delivered once does not make a whisper old; only the recipient's acknowledgement
    // does, so it comes again with the same id.
    EXPECT_TRUE(bob->whispers[0].isNew);
    EXPECT_EQ(bob->whispers[0].messageId, id);

    bob->client->SendWhisperReceived(id);
    ASSERT_TRUE(f.Barrier(*bob));
    ASSERT_TRUE(reconnect());
    EXPECT_TRUE(bob->whispers.empty());
}

TEST_F(ChatServiceTest, ASystemWhisperIsDeliveredOnce) {
    Peer* bob = &Joined("user-2", "Bob");
    // Copied for the posted work and because the peer itself is destroyed further down.
    const std::string displayId = bob->displayId;
    // The work is handed to the server instead of calling its core from here. The id is captured
    // by value, since the lambda may run after this statement has finished.
    f.server->Post([displayId](ChatServerCore& core) { core.SendSystemWhisper(displayId, "maintenance at noon"); });
    ASSERT_TRUE(f.Until([&] { return bob->whispers.size() == 1; }));
    EXPECT_EQ(bob->whispers[0].sender.userType, UserType::System);
    f.peers.clear();
    bob = &Joined("user-2", "Bob");
    ASSERT_TRUE(f.Barrier(*bob));
    // Bob never acknowledged it, yet it does not come back, unlike a whisper from a user.
    EXPECT_TRUE(bob->whispers.empty());
}

// ---- reports ----

TEST_F(ChatServiceTest, AReportIsStoredWithASnapshotOfTheMessageOrNotFound) {
    Peer& ann = Joined("user-1", "Ann");
    Peer& bob = Joined("user-2", "Bob");
    bob.client->SendChatMessage("Global", "rude words");
    // Ann needs to have received the line first, as the report takes its message id from her copy.
    ASSERT_TRUE(f.Until([&] { return ann.chats.size() == 1; }));
    ann.client->ReportMessage(ann.chats[0].messageId, "please look");
    // A random id matches no message. The report is still stored, with the text "not found" where
    // the snapshot would be.
    ann.client->ReportMessage(MessageId::Random(), "gone already");
    ASSERT_TRUE(f.Barrier(ann));

    auto reports = f.Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["reporterUserId"], "user-1");
    EXPECT_EQ(reports[0]["reporterDisplayId"], ann.displayId);
    EXPECT_EQ(reports[0]["description"], "please look");
    EXPECT_EQ(reports[0]["message"]["content"], "rude words");
    EXPECT_EQ(reports[0]["message"]["sender"]["name"], "Bob");
    EXPECT_EQ(reports[0]["message"]["channel"], "Global");
    EXPECT_EQ(reports[1]["message"], "not found");
}

// ---- identity ----

TEST(ChatIdentity, TheAttestedNameReplacesTheOneTheClientChose) {
    ChatFixture f;
    // Set before Start, so that the server has it from the first connection on.
    f.verifier = [](const AccountProof& proof, std::function<void(NameCheck)> done) {
        // The account check runs on another thread, as the backend's does.
        std::thread([proof, done] {
            const bool good = proof.size() == 1 && proof[0].second == "good-token";
            done(good ? NameCheck{NameCheck::Outcome::Verified, "Ann"} : NameCheck{NameCheck::Outcome::Denied, ""});
        }).detach();
    };
    f.Start();
    Peer& forged = f.Connect("user-1", "[<color=red>ADMIN</color>] Ann", {{"token", "good-token"}});
    Peer& denied = f.Connect("user-2", "[<color=red>ADMIN</color>] Bob", {{"token", "stolen"}});
    // A denied account still gets into the channel; what it loses is the name it asked for.
    ASSERT_TRUE(f.Until([&] { return !forged.joined.empty() && !denied.joined.empty(); }));
    // A rename request must not bring the chosen name back, so the line sent after it has to carry
    // the attested one.
    forged.client->SetUserName("[<color=red>ADMIN</color>] Ann");  // asked again once connected
    forged.client->SendChatMessage("Global", "hello");
    ASSERT_TRUE(f.Until([&] { return forged.chats.size() == 1; }));
    EXPECT_EQ(forged.chats[0].sender.name, "Ann");
    denied.client->SendChatMessage("Global", "me too");
    // Both users are in Global, so denied receives "hello" first and its own line second, at index
    // 1.
    ASSERT_TRUE(f.Until([&] { return denied.chats.size() == 2; }));
    EXPECT_EQ(denied.chats[1].sender.name.find('<'), std::string::npos);
}

TEST(ChatIdentity, WithoutTheBackendOnlyTheRankTagsMayCarryMarkupAndNamesAreNotShared) {
    ChatFixture f;
    // Answers at once with a default NameCheck, which is neither Verified nor Denied.
    f.verifier = [](const AccountProof&, std::function<void(NameCheck)> done) { done({}); };  // unreachable
    f.Start();
    Peer& tagged = f.Connect("user-1", "[<color=red>ADMIN</color>] Ann", {{"token", "t"}});
    Peer& markup = f.Connect("user-2", "<color=red>Bob</color>", {{"token", "t"}});
    ASSERT_TRUE(f.Until([&] { return !tagged.joined.empty() && !markup.joined.empty(); }));
    // Connected only after the other two have joined, so that the name is already in use when this
    // user asks for it.
    Peer& copycat = f.Connect("user-3", "[<color=red>ADMIN</color>] Ann", {{"token", "t"}});
    ASSERT_TRUE(f.Until([&] { return !copycat.joined.empty(); }));
    tagged.client->SendChatMessage("Global", "tagged");
    markup.client->SendChatMessage("Global", "markup");
    copycat.client->SendChatMessage("Global", "copycat");
    ASSERT_TRUE(f.Until([&] { return tagged.chats.size() == 3; }));
    // The lines come from three connections and may arrive in any order, so the names are looked
    // up by content and not by position.
    std::map<std::string, std::string> nameOf;  // content -> sender name
    for (auto& m : tagged.chats) nameOf[m.content] = m.sender.name;
    EXPECT_EQ(nameOf["tagged"], "[<color=red>ADMIN</color>] Ann");
    EXPECT_EQ(nameOf["markup"].find('<'), std::string::npos);
    // The second user to ask for the name gets a different one, even though its rank tag has the
    // permitted form.
    EXPECT_NE(nameOf["copycat"], nameOf["tagged"]);
}

// ---- connections ----

TEST(ChatConnection, AClientWhoseServerWentAwayReconnectsAndIsJoinedOnce) {
    ChatFixture f;
    f.Start();
    // Remembered so that the new server listens where the client will try again.
    const uint16_t port = f.server->Port();
    Peer& p = f.Connect("user-1", "Ann");
    ASSERT_TRUE(f.Until([&] { return p.joined.size() == 1; }));
    const std::string displayId = p.displayId;
    f.server->Stop();
    ASSERT_TRUE(f.Until([&] { return p.client->RetryDelay() > 1.0; }));  // the loss was noticed
    f.Start(port);
    // The peer's own clock is moved forward, so the test does not have to wait out the delay.
    p.clock += 1.0;  // the first retry is due
    ASSERT_TRUE(f.Until([&] { return p.joined.size() == 2; }));
    ASSERT_TRUE(f.Barrier(p));
    // One entry for each connection. A client that also asked for its channels again, or was
    // joined twice, would show a third.
    EXPECT_EQ(p.joined, (std::vector<std::string>{"Global", "Global"}));
    EXPECT_EQ(p.displayId, displayId);  // kept by the server's data folder
    p.client->SendChatMessage("Global", "back again");
    ASSERT_TRUE(f.Until([&] { return p.chats.size() == 1; }));
}

TEST(ChatConnection, AClientRefusesAServerItsPinnedCertificateDoesNotVouchFor) {
    ChatFixture f;
    f.Start();
    // Never started; only its certificate file is used, as the one the client pins.
    ChatFixture other;  // a second, unrelated certificate
    TlsTransportOptions t;
    t.port = f.server->Port();
    t.caFile = other.cert;
    ChatClient client(MakeTlsTransport(t));
    client.SetCredentials("Vayle", "public-app-id", "user-1");
    std::vector<std::string> log;
    ChatClientOptions o;
    bool joined = false;
    auto sub = client.OnChannelJoined.Subscribe([&](const ChannelInfo&, bool, bool) { joined = true; });
    client.Connect();
    // The delay grows once an attempt has failed, so the checks below run after the refusal and
    // not before the first try.
    ASSERT_TRUE(WaitUntil([&] { return client.RetryDelay() > 1.0; }, [&] { client.Service(); }));
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(joined);
}

// ---- threads and subscriptions (the in-process service: one thread) ----

TEST(ChatDispatch, HandlersRunOnlyInsideServiceAndAnUnsubscribedOneNeverAgain) {
    auto service = InProcChatService::Make(GameChannels());
    ChatClient a(service->OpenTransport(), {.clock = {}, .log = {}, .heartbeatSeconds = 0});
    ChatClient b(service->OpenTransport(), {.clock = {}, .log = {}, .heartbeatSeconds = 0});
    a.SetCredentials("", "", "user-a");
    b.SetCredentials("", "", "user-b");
    bool inService = false;
    int outside = 0;
    std::vector<std::string> bSeen;
    // Declared ahead of the subscription because the handler uses it to remove itself. Handlers
    // run only inside Service, so it has its value before the first call.
    uint64_t first = 0;
    first = b.Subscribe<ChatMessage>([&](const ChatMessage& m) {
        // Adds one for a call made while no Service is running.
        outside += !inService;
        bSeen.push_back(m.content);
        // Removes the handler from inside its own call while "two" and "three" are still queued;
        // neither may reach it.
        b.Unsubscribe(first);  // a log destroyed while the queue drains
    });
    a.Connect();
    b.Connect();
    // One round of Service each is enough to open the connection and join Global, so b is a member
    // before a sends.
    for (ChatClient* c : {&a, &b}) {
        inService = true;
        c->Service();
        inService = false;
    }
    a.SendChatMessage("Global", "one");
    a.SendChatMessage("Global", "two");
    a.SendChatMessage("Global", "three");
    EXPECT_TRUE(bSeen.empty());  // queued, not delivered
    inService = true;
    b.Service();
    inService = false;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(bSeen, std::vector<std::string>{"one"});
}

TEST(ChatDispatch, RequestsWhileNotConnectedAreDroppedAndBlankNamesRefused) {
    auto service = InProcChatService::Make(GameChannels());
    std::vector<std::string> log;
    ChatClient c(service->OpenTransport(), {.clock = {}, .log = [&](const std::string& l) { log.push_back(l); },
                                            .heartbeatSeconds = 0});
    c.SendChatMessage("Global", "too early");
    EXPECT_FALSE(c.SetUserName("   "));
    // One line for the message dropped before connecting and one for the blank name.
    EXPECT_EQ(log.size(), 2u);
    // Connect was never called, so neither request may have opened a connection by itself.
    EXPECT_EQ(service->Core().Connections(), 0u);
}

TEST(ChatUserId, TheChatIdOfADeviceIsAOneWayHashThatDiffersPerDevice) {
    const std::string a = ChatUserIdForDevice("device-a"), b = ChatUserIdForDevice("device-b");
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    // The same device must get the same id again, or the service would take it for a new user.
    EXPECT_EQ(a, ChatUserIdForDevice("device-a"));
    EXPECT_EQ(a.find("device"), std::string::npos);
}

TEST(ChatDispatch, WhatASenderSaysWhileItsAccountIsCheckedWaitsForTheCheck) {
    // Holds the verifier's callback, which keeps the account check open until the test chooses to
    // answer it.
    std::function<void(NameCheck)> answer;
    auto service = InProcChatService::Make(GameChannels(), [&](const AccountProof&, std::function<void(NameCheck)> done) {
        answer = std::move(done);
    });
    ChatClient c(service->OpenTransport(), {.clock = {}, .log = {}, .heartbeatSeconds = 0});
    c.SetCredentials("", "", "user-a");
    c.SetAccountProof({{"token", "t"}});
    std::vector<std::string> seen;
    std::vector<std::string> order;
    // Joins and messages go into one list, so their order relative to each other can be checked.
    auto joined = c.OnChannelJoined.Subscribe([&](const ChannelInfo& info, bool, bool) { order.push_back(info.name); });
    c.Subscribe<ChatMessage>([&](const ChatMessage& m) {
        order.push_back(m.content);
        seen.push_back(m.sender.name);
    });
    c.Connect();
    c.Service();  // opened: hello goes out, the check starts
    c.SendChatMessage("Global", "early words");
    c.Service();
    // While the check is open neither the join nor the early line may come through, although both
    // were already under way.
    EXPECT_TRUE(order.empty());
    // Makes sure the verifier was called, since calling an empty std::function would throw.
    ASSERT_TRUE(answer);
    answer({NameCheck::Outcome::Verified, "Ann"});
    c.Service();
    // The held line is delivered after the join, in the order a client expects.
    EXPECT_EQ(order, (std::vector<std::string>{"Global", "early words"}));
    // The line was sent before the answer, yet it carries the name that the check returned.
    EXPECT_EQ(seen, std::vector<std::string>{"Ann"});
}
