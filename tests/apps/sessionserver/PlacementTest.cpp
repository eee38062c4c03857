// Where the front door sends players: the worker threads of one server
// process, and other server processes of the same region behind it. Players
// of one session always meet on one host, a new session goes to the least
// loaded host, every lobby lists the sessions of every host, and a process
// that stops answering gets nobody new. Real front doors, tickets and ENet
// links on loopback, with accounts in the local backend.
#include <algorithm>

#include "apps/sessionserver/PeerServers.h"
#include "game/core/SessionIdentity.h"
#include "platform/net_enet/EnetTestSupport.h"

namespace enettest {
namespace {

using sessionserver::SessionServer;
using sessionserver::TicketStore;

class PlacementTest : public EnetTest {
protected:
    void TearDown() override {
        peers.clear();
        otherServers.clear();
        second.reset();
        EnetTest::TearDown();
    }
    Peer& Player(const std::string& user) {
        SeedAccount(user);
        return AddPeer(user);
    }
    void Start(Peer& p, const std::string& session) { p.StartWith(ArgsFor(p, session)); }
    void StartAndWait(Peer& p, const std::string& session) {
        Start(p, session);
        ASSERT_TRUE(RunUntil([&] { return p.InSession() || p.R().IsShutdown(); })) << p.user << " got nowhere";
        ASSERT_TRUE(p.InSession()) << p.user << " did not get into " << session;
    }
    void JoinLobby(Peer& p) {
        p.world->MakeCurrent();
        auto* s = p.world->CreateGameObject("Starter")->AddComponent<Starter>();
        s->StartRoutine(s->Lobby(p.runner, RealAuth(p.user)));
    }
    // The players of `session` on each worker of `s` that holds it.
    static std::vector<std::pair<int, size_t>> Holders(SessionServer& s, const std::string& session) {
        std::vector<std::pair<int, size_t>> found;
        for (int w = 0; w < s.Workers(); ++w)
            for (auto& v : s.Core(w).Sessions())
                if (v.name == session) found.emplace_back(w, v.players.size());
        return found;
    }
    // True when the peer's last list shows each session with its players.
    static bool ListShows(const Peer& p, const std::vector<std::pair<std::string, int>>& expected) {
        if (p.rec.lists.empty()) return false;
        const auto& list = p.rec.lists.back();
        return list.size() == expected.size() &&
               std::all_of(expected.begin(), expected.end(), [&](const auto& e) {
                   return std::any_of(list.begin(), list.end(), [&](const SessionInfo& s) {
                       return s.name == e.first && s.playerCount == e.second;
                   });
               });
    }
    // Until the first server has asked its peers `more` times again.
    bool StatusRounds(uint64_t more) {
        const uint64_t until = server->Peers()->Rounds() + more;
        return RunUntil([&] { return server->Peers()->Rounds() >= until; });
    }
    // A second server process of the same regions, on free ports.
    void StartSecond() {
        second = std::make_unique<SessionServer>(Settings(), [this](const std::string& line) { secondLog.push_back(line); });
        std::string error;
        ASSERT_TRUE(second->Start(error)) << error;
        otherServers.push_back(second.get());
    }

    std::unique_ptr<SessionServer> second;
    std::vector<std::string> secondLog;
};

TEST_F(PlacementTest, PlayersOfOneSessionMeetOnOneWorkerAndEveryLobbyListsEveryWorkersSessions) {
    auto settings = Settings();
    settings.workers = 3;
    StartServer(settings);
    ASSERT_EQ(server->Workers(), 3);
    Peer& alice = Player("alice");
    Peer& bob = Player("bob");
    Peer& carol = Player("carol");
    Peer& dave = Player("dave");

    // Two players asking for the same new session at once meet in it.
    Start(alice, "Room A");
    Start(bob, "Room A");
    ASSERT_TRUE(RunUntil([&] { return alice.InSession() && bob.InSession(); }));
    ASSERT_NO_FATAL_FAILURE(StartAndWait(carol, "Room B"));
    const auto roomA = Holders(*server, "Room A");
    const auto roomB = Holders(*server, "Room B");
    ASSERT_EQ(roomA.size(), 1u) << "one session lives on one worker";
    EXPECT_EQ(roomA[0].second, 2u);
    ASSERT_EQ(roomB.size(), 1u);
    EXPECT_NE(roomB[0].first, roomA[0].first) << "a new session goes to a worker with fewer players";

    // A lobby member, on the third worker, sees the sessions of the other two
    // and follows their changes.
    JoinLobby(dave);
    EXPECT_TRUE(RunUntil([&] { return ListShows(dave, {{"Room A", 2}, {"Room B", 1}}); }));
    carol.world->MakeCurrent();
    carol.R().Shutdown();
    EXPECT_TRUE(RunUntil([&] { return ListShows(dave, {{"Room A", 2}}); })) << "a closed session leaves every list";
}

TEST(TicketStoreTest, ATicketIsGoodAtTheWorkerItWasIssuedForAlone) {
    TicketStore store;
    const auto alice = game::MakeIdentity("alice", "1", false, true);
    std::string ticket = store.Issue(alice, "eu", 2);
    EXPECT_EQ(store.Outstanding(2), 1u);
    EXPECT_EQ(store.Outstanding(0), 0u);
    EXPECT_EQ(store.Redeem(ticket, "eu", 1).reason, ShutdownReason::CustomAuthenticationFailed);
    EXPECT_FALSE(store.Redeem(ticket, "eu", 2).ok) << "shown once at the wrong worker, it is spent";
    EXPECT_TRUE(store.Redeem(store.Issue(alice, "eu", 2), "eu", 2).ok);
    EXPECT_EQ(store.Outstanding(2), 0u);
}

TEST_F(PlacementTest, TwoProcessesBehindOneFrontDoorShareTheSessionsAndTheLoad) {
    ASSERT_NO_FATAL_FAILURE(StartSecond());
    auto settings = Settings();
    settings.peers = {"127.0.0.1:" + std::to_string(second->FrontDoorPort())};
    settings.peerStatusMs = 20;
    StartServer(settings);
    ASSERT_TRUE(StatusRounds(1));
    Peer& alice = Player("alice");
    Peer& bob = Player("bob");
    Peer& carol = Player("carol");
    Peer& dave = Player("dave");
    Peer& erin = Player("erin");

    // Equal loads keep a session here; once this process has a player, the
    // next new session goes to the other one, and whoever asks for it after
    // is sent there too.
    ASSERT_NO_FATAL_FAILURE(StartAndWait(alice, "Room A"));
    EXPECT_EQ(Holders(*server, "Room A").size(), 1u);
    ASSERT_TRUE(StatusRounds(2));
    ASSERT_NO_FATAL_FAILURE(StartAndWait(bob, "Room B"));
    ASSERT_NO_FATAL_FAILURE(StartAndWait(carol, "Room B"));
    EXPECT_TRUE(Holders(*server, "Room B").empty());
    const auto roomB = Holders(*second, "Room B");
    ASSERT_EQ(roomB.size(), 1u) << "the less loaded process holds it";
    EXPECT_EQ(roomB[0].second, 2u) << "both players meet there";

    // This front door's lobby lists the other process's sessions too.
    JoinLobby(dave);
    EXPECT_TRUE(RunUntil([&] { return ListShows(dave, {{"Room A", 1}, {"Room B", 2}}); }));

    // A ticket is minted for the deployment's own servers only.
    FrontDoorClientOptions tls;
    tls.port = second->FrontDoorPort();
    tls.caFile = dir.File("cert.pem");
    sessionserver::IssueRequest ask{"eu", "Room X", game::MakeIdentity("mallory", "A", true, true)};
    std::atomic<bool> cancel{false};
    const size_t tickets = second->Tickets().Size();
    auto forged = ExchangeFrame(tls, sessionserver::EncodeIssueRequest("not-the-token", ask), cancel);
    ASSERT_TRUE(forged.reply);
    auto refused = DecodeReply(*forged.reply);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->reason, ShutdownReason::CustomAuthenticationFailed);
    EXPECT_EQ(second->Tickets().Size(), tickets);

    // A process that no longer answers gets nobody new.
    second->Kill();
    ASSERT_TRUE(StatusRounds(2));
    ASSERT_NO_FATAL_FAILURE(StartAndWait(erin, "Room B"));
    EXPECT_EQ(Holders(*server, "Room B").size(), 1u);
    for (auto& l : serverLog) EXPECT_EQ(l.find(testing_support::kTestToken), std::string::npos) << l;
}

}  // namespace
}  // namespace enettest
