// The session server's front door and account check against the local
// backend, its tickets, its settings, and the process itself (--help,
// SIGTERM with a client in a session).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "apps/sessionserver/AccountVerifier.h"
#include "apps/sessionserver/ServerSettings.h"
#include "apps/sessionserver/TicketStore.h"
#include "apps/backend/BackendFixture.h"
#include "apps/sessionserver/ServerProcess.h"
#include "platform/net_enet/EnetTestSupport.h"
#include "game/core/SessionIdentity.h"

namespace enettest {
namespace {

using sessionserver::TicketStore;

// Drives the front door the way a client does: Request builds values that are right in every
// field, Ask sends them and waits for the reply. The options read the running server's port, so
// StartServer has to come before Ask.
class FrontDoorTest : public EnetTest {
protected:
    FrontDoorClientOptions ClientOptions(std::string caFile = "") const {
        FrontDoorClientOptions o;
        o.host = "127.0.0.1";
        o.port = server->FrontDoorPort();
        // Without a `caFile` the client trusts the fixture's own certificate; naming another file
        // is how a test makes it distrust the server.
        o.caFile = caFile.empty() ? dir.File("cert.pem") : caFile;
        o.timeoutMs = 15'000;
        return o;
    }
    FrontDoorReply Ask(FrontDoorRequest request, std::string caFile = "") {
        // Never set, so the exchange ends with a reply, a failure or the client's time-out.
        std::atomic<bool> cancel{false};
        return ExchangeWithFrontDoor(ClientOptions(caFile), request, cancel);
    }
    // Right by default, so a case that changes one value can put the refusal down to that value.
    static FrontDoorRequest Request(AuthValues auth, std::string region = "eu") {
        FrontDoorRequest r;
        r.protocol = kProtocolVersion;
        r.appName = "Vayle";
        r.region = std::move(region);
        r.auth = std::move(auth);
        return r;
    }
};

TEST_F(FrontDoorTest, AnswersEachRequestWithATicketOrTheReasonForRefusing) {
    // The 12000 returns as "12" in the identity checked at the end: whole thousands, the rest
    // dropped.
    SeedAccount("alice", "12000");
    SeedAccount("bob");
    SeedAccount("banned");
    SeedAccount("gone");
    backendServer->Ban("banned", "Cheating");
    backendServer->SetLoggedOut(UserInfoOf("gone"));
    StartServer();

    // The request is a function so that it is built when its row runs. `reason` is compared only
    // for refusals, and `asksBackend` tells a refusal the server makes alone from one that rests
    // on the backend's answer.
    struct Case {
        const char* what;
        std::function<FrontDoorRequest()> request;
        ShutdownReason reason;  // Ok: a ticket
        bool asksBackend;
    };
    const std::vector<Case> cases = {
        {"a good account", [&] { return Request(RealAuth("alice")); }, ShutdownReason::Ok, true},
        {"no token", [&] {
             // The values are copied entry by entry to leave one out, so the token is absent here
             // and not merely empty.
             AuthValues a, all = RealAuth("alice");
             for (auto& [k, v] : all.Entries())
                 if (k != "token") a.Add(k, v);
             return Request(a);
         }, ShutdownReason::InvalidAuthentication, false},
        {"an empty user name", [&] {
             auto a = RealAuth("alice");
             a.Add("username", "");
             return Request(a);
         }, ShutdownReason::InvalidAuthentication, false},
        {"another token", [&] {
             auto a = RealAuth("alice");
             a.Add("token", "not-the-token");
             return Request(a);
         }, ShutdownReason::CustomAuthenticationFailed, false},
        {"\"wrong\" appended after logging out", [&] {
             // bob and not alice: alice's good answer has been remembered since the first row,
             // while nothing remembered can answer for bob.
             auto a = RealAuth("bob");
             a.Add("password", "wrong");
             return Request(a);
         }, ShutdownReason::CustomAuthenticationFailed, true},
        {"someone else's account id", [&] {
             // bob's name with alice's id. The backend has to be asked again, so the refusal in
             // the row before must not answer for this one.
             auto a = RealAuth("bob");
             a.Add("password", UserInfoOf("alice"));
             return Request(a);
         }, ShutdownReason::CustomAuthenticationFailed, true},
        {"a banned account", [&] { return Request(RealAuth("banned")); }, ShutdownReason::CustomAuthenticationFailed, true},
        {"a logged-out account", [&] { return Request(RealAuth("gone")); }, ShutdownReason::CustomAuthenticationFailed, true},
        {"an unknown region", [&] { return Request(RealAuth("alice"), "xx"); }, ShutdownReason::InvalidRegion, false},
        {"a region this server does not serve", [&] { return Request(RealAuth("alice"), "jp"); },
         ShutdownReason::InvalidRegion, false},
        {"another protocol", [&] {
             auto r = Request(RealAuth("alice"));
             r.protocol = kProtocolVersion + 1;
             return r;
         }, ShutdownReason::IncompatibleConfiguration, false},
        {"another application", [&] {
             auto r = Request(RealAuth("alice"));
             r.appName = "Other";
             return r;
         }, ShutdownReason::IncompatibleConfiguration, false},
    };
    // The rows share one server and one backend, so remembered answers carry over from row to row.
    // The good account has to stay first: its row expects a backend request, which a remembered
    // answer would spare.
    for (const Case& c : cases) {
        // The backend's count runs on through the whole test, so each row compares it with its own
        // starting value.
        size_t before = backendServer->Count("/id/user-info.php");
        FrontDoorReply reply = Ask(c.request());
        EXPECT_EQ(reply.ok, c.reason == ShutdownReason::Ok) << c.what;
        if (c.reason != ShutdownReason::Ok) {
            EXPECT_EQ(reply.reason, c.reason) << c.what;
        }
        EXPECT_EQ(backendServer->Count("/id/user-info.php") > before, c.asksBackend) << c.what;
    }
    EXPECT_TRUE(backendServer->Violations().empty());

    // A ticket is bound to its region, lasts one use and carries the identity.
    FrontDoorReply ok = Ask(Request(RealAuth("alice"), "us"));
    ASSERT_TRUE(ok.ok);
    EXPECT_EQ(ok.udpHost, "127.0.0.1");
    EXPECT_EQ(ok.udpPort, server->UdpPort());
    EXPECT_EQ(ok.ttl, 30);
    // Base64 turns each 3 bytes into 4 characters: 30 bytes give 40, and the last 2 bytes give 3
    // characters and one "=", 44 in all.
    EXPECT_EQ(ok.ticket.size(), 44u) << "32 bytes in base64";
    EXPECT_EQ(server->Tickets().Redeem(ok.ticket, "eu").reason, ShutdownReason::InvalidRegion);
    // A fresh ticket, so that the next check does not depend on what the try with the wrong region
    // did to the first.
    FrontDoorReply again = Ask(Request(RealAuth("alice"), "us"));
    VerifyResult used = server->Tickets().Redeem(again.ticket, "us");
    ASSERT_TRUE(used.ok);
    EXPECT_EQ(used.identity, (game::MakeIdentity("alice", "12", false, true)));
    // A spent ticket gets the same reason as one that was never issued, not the one for an expired
    // ticket.
    EXPECT_EQ(server->Tickets().Redeem(again.ticket, "us").reason, ShutdownReason::CustomAuthenticationFailed)
        << "a ticket is good for one connection";
    // Covers the lines of every exchange above, the refused ones included.
    for (auto& l : serverLog) EXPECT_EQ(l.find(testing_support::kTestToken), std::string::npos) << l;
}

TEST_F(FrontDoorTest, AnUnreachableBackendFailsTheAccountAndAnswersAreRememberedForAMinute) {
    SeedAccount("alice");
    auto settings = Settings();
    StartServer(settings);
    ASSERT_TRUE(Ask(Request(RealAuth("alice"))).ok);
    ASSERT_TRUE(Ask(Request(RealAuth("alice"))).ok);
    // Both exchanges were accepted, yet the backend saw one request.
    EXPECT_EQ(backendServer->Count("/id/user-info.php"), 1u) << "the second answer comes from the cache";

    // The new server must start with nothing remembered: alice's earlier answer would let her in
    // and hide that the backend is gone.
    server.reset();
    // A loopback port without a listener refuses at once, so the check fails without waiting for a
    // time-out.
    settings.backendBase = "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort());
    StartServer(settings);
    FrontDoorReply reply = Ask(Request(RealAuth("alice")));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.reason, ShutdownReason::CustomAuthenticationFailed);
}

// A TCP connection from `from` (a loopback address) to the front door that
// sends nothing.
int SilentConnection(const char* from, uint16_t port) {
    // Binding before connecting chooses the source address the server sees, which is what it
    // counts by. The local port stays 0, so the system picks a free one and several connections
    // can share an address. The caller closes the descriptor.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // The system completes the handshake before the server accepts, so this succeeds even for a
    // connection the server then turns away.
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    return fd;
}

// Whether the server closes the connection within `ms`.
bool ClosedWithin(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    // Zero is a time-out and a negative value an error; neither counts as closed.
    if (::poll(&p, 1, ms) <= 0) return false;
    char byte;
    // An orderly close reads as 0 and a reset as -1, and both count. A byte received means the
    // connection still talks.
    return ::recv(fd, &byte, 1, 0) <= 0;
}

// Silent connections from one address hold only a few slots and only until
// the deadline; everyone else is answered meanwhile.
TEST_F(FrontDoorTest, SilentConnectionsAreBoundedPerAddressAndEndAtTheDeadline) {
    SeedAccount("alice");
    auto settings = Settings();
    settings.frontDoorClientsPerAddress = 4;
    settings.frontDoorRequestTimeoutMs = 1'000;
    StartServer(settings);
    std::vector<int> silent;
    // These take all four slots of 127.0.0.2.
    for (int i = 0; i < 4; ++i) silent.push_back(SilentConnection("127.0.0.2", server->FrontDoorPort()));
    const int oneTooMany = SilentConnection("127.0.0.2", server->FrontDoorPort());
    EXPECT_TRUE(ClosedWithin(oneTooMany, 5'000)) << "a fifth connection from one address is turned away";
    EXPECT_TRUE(Ask(Request(RealAuth("alice"))).ok);
    // The four deadlines run side by side, so waiting for the descriptors in turn takes about as
    // long as waiting for one.
    for (int fd : silent) EXPECT_TRUE(ClosedWithin(fd, 10'000)) << "a silent connection outlived the deadline";
    for (int fd : silent) ::close(fd);
    ::close(oneTooMany);
}

TEST_F(FrontDoorTest, AServerDestroyedWhileItChecksAnAccountLetsTheCheckFinishFirst) {
    // A backend that takes the request and never answers: the verifier's
    // thread stays in the check until the backend time-out, and then answers
    // into the front door.
    struct Fd {
        // Closes the socket on every way out, also when an ASSERT leaves the test early. A copy
        // would close the same descriptor twice, so it is only built in place.
        int fd;
        ~Fd() {
            if (fd >= 0) ::close(fd);
        }
    } silent{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the system choose; getsockname below reads back the port that goes into the
    // settings.
    ASSERT_EQ(::bind(silent.fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    // Listening is enough for the verifier to connect and send, since the system finishes the
    // handshake without an accept.
    ASSERT_EQ(::listen(silent.fd, 4), 0);
    ASSERT_EQ(::getsockname(silent.fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    auto settings = Settings();
    settings.backendBase = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    // Also bounds how long destroying the server has to wait for the check below.
    settings.backendTimeoutMs = 500;
    StartServer(settings);

    // Ask would block until the reply; this client lets the test go on while its request is under
    // way.
    FrontDoorClient client(ClientOptions(), Request(RealAuth("alice")));
    pollfd asked{silent.fd, POLLIN, 0};
    // A listening socket turns readable when a connection waits to be accepted, which shows that
    // the check has begun.
    ASSERT_EQ(::poll(&asked, 1, 15'000), 1) << "the verifier never asked the backend";
    // Held open and unanswered: closing it would end the check early instead of leaving it to the
    // time-out.
    Fd request{::accept(silent.fd, nullptr, nullptr)};
    EXPECT_EQ(server->Verifier().BackendRequests(), 1u);
    // Nothing is asserted after this. An answer into a destroyed front door would show as a crash
    // or a sanitizer report.
    server.reset();  // the check's answer must find its front door still there
}

TEST_F(FrontDoorTest, AClientRefusesAServerItsCertificatesDoNotTrust) {
    SeedAccount("alice");
    StartServer();
    std::string error;
    // A sound certificate in itself, but unrelated to the server's, so trusting only this one
    // makes the client break off.
    ASSERT_TRUE(sessionserver::MakeDevCertificate(dir.File("other.pem"), dir.File("other-key.pem"), error)) << error;
    FrontDoorReply reply = Ask(Request(RealAuth("alice")), dir.File("other.pem"));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.reason, ShutdownReason::Error);
    EXPECT_EQ(backendServer->Count("/id/user-info.php"), 0u) << "the values never left the client";
}

TEST(TicketStoreTest, ATicketUsedAfterItsThirtySecondsHasExpired) {
    int64_t now = 1000;
    // The lifetime is in seconds and the clock in milliseconds. The clock reads `now` by
    // reference, so changing the variable moves the store's time.
    TicketStore store(30, [&] { return now; });
    // Two tickets because redeeming one uses it up: one for the last good moment, one for the
    // moment after.
    std::string early = store.Issue(game::MakeIdentity("alice", "1", false, true), "eu");
    std::string late = store.Issue(game::MakeIdentity("bob", "1", false, true), "eu");
    // Issued at 1000, the tickets are good up to and including 31000; the extra millisecond below
    // makes it 31001.
    now += 30'000;
    EXPECT_TRUE(store.Redeem(early, "eu").ok) << "good to the last millisecond";
    now += 1;
    EXPECT_EQ(store.Redeem(late, "eu").reason, ShutdownReason::AuthenticationTicketExpired);
    EXPECT_EQ(store.Redeem("made-up", "eu").reason, ShutdownReason::CustomAuthenticationFailed);
}

TEST(AccountVerifierTest, TheIdentityFollowsTheRecordsRankAndModeratorFields) {
    struct Case {
        std::string rank, mod;
        PlayerIdentity expected;
    };
    // Numbers count in whole thousands: 5321 gives "5" and 999 gives "0". "A", "VIP" and "$" are
    // kept as they are, and other text falls back to "0". "A" sets the third value without the
    // moderator field, while "$" leaves it unset.
    const std::vector<Case> cases = {
        {"5321", "0", game::MakeIdentity("alice", "5", false, true)},
        {"999", "0", game::MakeIdentity("alice", "0", false, true)},
        {"A", "0", game::MakeIdentity("alice", "A", true, true)},
        {"VIP", "1", game::MakeIdentity("alice", "VIP", true, true)},
        {"$", "0", game::MakeIdentity("alice", "$", false, true)},
        {"junk", "0", game::MakeIdentity("alice", "0", false, true)},
    };
    for (auto& c : cases) {
        // Counted from zero, field 2 is the name, 5 the ban reason (empty here), 8 the rank and 12
        // the moderator field. The empty fields have to stay, or the later ones move.
        std::string reply = "Success!|id-alice|alice|0|a@example.invalid||d|d|" + c.rank + "|0|||" + c.mod + "|inv";
        auto id = sessionserver::IdentityFromUserInfo(reply, "alice");
        // Has to stop the test, as the next line reads through `id`.
        ASSERT_TRUE(id) << c.rank;
        EXPECT_EQ(*id, c.expected) << c.rank;
    }
    const std::string good = "Success!|id-alice|alice|0|a@example.invalid||d|d|0|0|||0|inv";
    EXPECT_FALSE(sessionserver::IdentityFromUserInfo(good, "Alice")) << "the name must match exactly";
    EXPECT_FALSE(sessionserver::IdentityFromUserInfo("Success!|id-alice|alice|0", "alice")) << "too few fields";
    EXPECT_FALSE(sessionserver::IdentityFromUserInfo("Logged out!", "alice"));
    EXPECT_FALSE(sessionserver::IdentityFromUserInfo(
        "Success!|id-alice|alice|0|a@example.invalid|Bad Username|d|d|0|0|||0|inv", "alice"))
        << "a ban reason";
}

// ---- the UDP side without the front door ----

class HelloTest : public EnetTest {};

TEST_F(HelloTest, InlineValuesAreRefusedUnlessALoopbackServerAllowsThem) {
    // Each pass has its own server, so the setting is the only thing that differs.
    for (bool allow : {false, true}) {
        auto settings = Settings();
        settings.allowInlineAuth = allow;
        StartServer(settings);
        auto options = LinkOptions();
        options.inlineAuth = true;
        // No front door answers here to name the UDP port, so the test hands it over.
        options.udpPort = server->UdpPort();
        Peer& p = AddPeer(allow ? "inline-ok" : "inline-refused", options);
        p.StartWith(ArgsFor(p, "Room"));
        // Waiting for either outcome lets a wrong one fail at once instead of running out the
        // time.
        ASSERT_TRUE(RunUntil([&] { return p.InSession() || p.R().IsShutdown(); }));
        if (allow) {
            EXPECT_TRUE(p.InSession());
            auto identity = p.R().GetPlayerIdentity(p.R().LocalPlayer());
            ASSERT_TRUE(identity);
            EXPECT_FALSE(identity->verified) << "inline values are never verified";
        } else {
            EXPECT_EQ(p.rec.shutdowns, (std::vector<ShutdownReason>{ShutdownReason::InvalidAuthentication}));
            EXPECT_EQ(p.rec.connectFailures.size(), 1u);
        }
        // The peers go before the server they talk to; `p` refers to one of them and must not be
        // used after this.
        peers.clear();
        server.reset();
    }
}

TEST_F(HelloTest, AStartRefusedAtTheFrontDoorEndsWithItsReason) {
    SeedAccount("alice");
    StartServer();
    Peer& p = AddPeer("alice");
    StartArgs args = ArgsFor(p, "Room");
    args.auth.Add("password", "wrong");
    p.StartWith(args);
    EXPECT_EQ(ShutdownOf(p), ShutdownReason::CustomAuthenticationFailed);
    // The start fails once and as Other; Refused is kept for an address that takes no connection,
    // as in the next test.
    EXPECT_EQ(p.rec.connectFailures, (std::vector<ConnectFailedReason>{ConnectFailedReason::Other}));
    EXPECT_EQ(Only(p.Lines(), {"continuation"}), (std::vector<std::string>{"continuation CustomAuthenticationFailed"}));

    Peer& q = AddPeer("alice");
    StartArgs far = ArgsFor(q, "Room");
    // alice's values are good this time, so only the region can be the cause.
    far.appSettings.fixedRegion = "KR";
    q.StartWith(far);
    EXPECT_EQ(ShutdownOf(q), ShutdownReason::InvalidRegion);
}

TEST_F(HelloTest, AnAddressThatTurnsTheConnectionAwayEndsAsRefused) {
    // A server that has closed: its front door's port now refuses connections.
    StartServer();
    // Taken while the server still runs, since the options have to carry the port that is about to
    // close.
    auto options = LinkOptions();
    server->Shutdown(ShutdownReason::Ok, 0);
    server.reset();
    Peer& p = AddPeer("alice", options);
    p.StartWith(ArgsFor(p, "Room"));
    EXPECT_EQ(ShutdownOf(p), ShutdownReason::Error);
    EXPECT_EQ(p.rec.connectFailures, (std::vector<ConnectFailedReason>{ConnectFailedReason::Refused}));
    EXPECT_EQ(Only(p.Lines(), {"continuation"}), (std::vector<std::string>{"continuation Error"}));
}

// ---- settings and the process ----

TEST(ServerSettingsTest, ReadsTheFileAndTakesTheTokenFromTheDeployment) {
    TempDir dir;
    {
        // The stream is a temporary that closes at the end of the statement, so each file is
        // complete before it is loaded.
        std::ofstream(dir.File("deployment.json")) << R"({"backendBase": "http://127.0.0.1:9", "token": "T", "gameName": "G"})";
        std::ofstream(dir.File("server.json")) << R"({"deployment": "deployment.json", "certificate": "c.pem",
            "key": "k.pem", "udpListen": "127.0.0.1:4000", "regions": {"eu": "", "us": "10.0.0.2:4001"},
            "limits": {"rpcsPerSecond": 50}, "workers": 3, "peers": ["10.0.0.3:27015"]})";
        std::ofstream(dir.File("bad.json")) << R"({"certificate": "c.pem", "key": "k.pem", "token": "T",
            "backendBase": "http://127.0.0.1:9", "regions": {"mars": ""}})";
    }
    sessionserver::ServerSettings s;
    std::string error;
    ASSERT_TRUE(sessionserver::LoadServerSettings(dir.File("server.json"), s, error)) << error;
    EXPECT_EQ(s.token, "T");
    EXPECT_EQ(s.appName, "G");
    EXPECT_EQ(s.udpPort, 4000);
    EXPECT_EQ(s.certificate, dir.File("c.pem")) << "paths are taken beside the settings file";
    // Checked before the lookup below, because [] would add a missing region and change the size.
    EXPECT_EQ(s.regions.size(), 2u);
    EXPECT_EQ(s.regions["us"], "10.0.0.2:4001");
    EXPECT_EQ(s.limits.rpcsPerSecond, 50u);
    EXPECT_EQ(s.workers, 3);
    EXPECT_EQ(s.peers, std::vector<std::string>{"10.0.0.3:27015"});
    {
        std::ofstream(dir.File("plain.json")) << R"({"certificate": "c.pem", "key": "k.pem", "token": "T",
            "backendBase": "http://127.0.0.1:9"})";
        std::ofstream(dir.File("no-workers.json")) << R"({"certificate": "c.pem", "key": "k.pem", "token": "T",
            "backendBase": "http://127.0.0.1:9", "workers": 0})";
    }
    // A fresh object, so the 3 workers read above cannot pass for the default.
    sessionserver::ServerSettings plain;
    ASSERT_TRUE(sessionserver::LoadServerSettings(dir.File("plain.json"), plain, error)) << error;
    EXPECT_EQ(plain.workers, sessionserver::DefaultWorkers()) << "one a core when the file names none";
    sessionserver::ServerSettings bad;
    EXPECT_FALSE(sessionserver::LoadServerSettings(dir.File("no-workers.json"), bad, error));
    // The message has to name the setting at fault, as it has to name the region for bad.json.
    EXPECT_NE(error.find("workers"), std::string::npos);
    EXPECT_FALSE(sessionserver::LoadServerSettings(dir.File("bad.json"), bad, error));
    EXPECT_NE(error.find("mars"), std::string::npos);
    EXPECT_FALSE(sessionserver::LoadServerSettings(dir.File("missing.json"), bad, error));
}

TEST(SessionServerProcessTest, HelpDescribesTheSettingsAndExitsZero) {
    TempDir dir;
    ServerProcess help({"--help"}, dir.File("out.txt"));
    // Waiting first makes sure that the output read next is complete.
    EXPECT_EQ(help.Wait(10'000), 0);
    EXPECT_NE(help.Output().find("--settings FILE"), std::string::npos);
    ServerProcess none({}, dir.File("none.txt"));
    // Distinct from 127, which the child returns when the binary could not be run at all.
    EXPECT_EQ(none.Wait(10'000), 2) << "no settings, no server";
}

class ProcessTest : public EnetTest {};

TEST_F(ProcessTest, SigtermEndsTheServerCleanlyAndTellsTheClientInItsSession) {
    SeedAccount("alice");
    // Both ports are fixed beforehand because the settings file needs them before the process
    // starts, and the client needs the TCP one.
    int udp = testing_support::ClosedPort();
    int tcp = testing_support::ClosedPort();
    WriteServerSettings(dir.File("server.json"), udp, tcp, backendServer->Origin());
    ServerProcess proc({"--settings", dir.File("server.json")}, dir.File("out.txt"));
    // A client that starts before the server listens would end as refused.
    ASSERT_TRUE(proc.WaitListening()) << proc.Output();

    auto options = LinkOptions();
    // Only the front door's port is set; the UDP port comes with its reply.
    options.frontDoor.port = static_cast<uint16_t>(tcp);
    Peer& p = AddPeer("alice", options);
    p.StartWith(ArgsFor(p, "Level 0"));
    ASSERT_TRUE(RunUntil([&] { return p.InSession() || p.R().IsShutdown(); }));
    ASSERT_TRUE(p.InSession()) << proc.Output();

    kill(proc.pid, SIGTERM);
    // The client has to hear of the closing from the server itself, not find out by a time-out.
    EXPECT_EQ(ShutdownOf(p), ShutdownReason::SessionClosed) << "a stopping server closes its sessions";
    // Zero shows that the server handled the signal; if SIGTERM had killed it, Wait would return
    // 128 + 15 = 143.
    EXPECT_EQ(proc.Wait(10'000), 0);
    // Read after the exit, so the closing lines are in it.
    std::string out = proc.Output();
    EXPECT_NE(out.find("session eu \"Level 0\" created"), std::string::npos) << out;
    EXPECT_NE(out.find("session eu \"Level 0\" player 1 joined"), std::string::npos) << out;
    EXPECT_NE(out.find("session eu \"Level 0\" closed"), std::string::npos) << out;
    EXPECT_NE(out.find("stopped"), std::string::npos) << out;
    EXPECT_EQ(out.find(testing_support::kTestToken), std::string::npos) << "the token reached the log";
    EXPECT_EQ(out.find(UserInfoOf("alice")), std::string::npos) << "the account id reached the log";
}

}  // namespace
}  // namespace enettest
