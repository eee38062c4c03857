// The web client against the local backend: what each server behaviour
// becomes, what reaches the wire, and what never leaves the process.
#include <gtest/gtest.h>

#include "apps/backend/BackendFixture.h"

namespace {

using backend::ScriptedReply;
using plat::web::HttpResult;
using testing_support::BackendTest;

// The fixture supplies the running backend, its settings and the stepped world. It also checks at
// the end that the backend recorded no broken rule, so a test that breaks one on purpose has to
// call server->Clear() before it returns.
class TransportTest : public BackendTest {
protected:
    // Sends a small well-formed login-style form and waits for it, so callers can read the result
    // at once. The token is added last because the backend records a violation when any other
    // field follows it.
    std::shared_ptr<plat::web::HttpRequest> PostTo(const std::string& url) {
        plat::web::Form form;
        form.Add("username", "bob");
        form.Add("token", testing_support::kTestToken);
        return Await(Client().PostForm(url, form));
    }
};

TEST_F(TransportTest, ServerBehaviourMapsToResultAndErrorText) {
    // The two 404 rows differ on purpose. Text404 delivers the error page as an ordinary reply, so
    // the client reports Success and the caller has to recognise the text, while Status(404) is a
    // real HTTP status and becomes ProtocolError. The truncated row sends 10 bytes where 100 are
    // announced, which counts as a lost connection, not as a short success.
    struct Case {
        const char* name;
        ScriptedReply script;
        HttpResult result;
        const char* error;
        // Compared only in rows that expect Success; the empty strings in the failing rows are not
        // checked.
        const char* text;
    } cases[] = {
        {"plain reply", ScriptedReply::Text("Success!"), HttpResult::Success, "", "Success!"},
        {"bytes kept", ScriptedReply::Text("\xEF\xBB\xBFSuccess!\r\n"), HttpResult::Success, "",
         "\xEF\xBB\xBFSuccess!\r\n"},
        {"404 as a reply", ScriptedReply::Text404(), HttpResult::Success, "", "Error 404: Page Not Found!"},
        {"status 500", ScriptedReply::Status(500), HttpResult::ProtocolError, "500 Internal Server Error", ""},
        {"status 404", ScriptedReply::Status(404), HttpResult::ProtocolError, "404 Not Found", ""},
        {"status 503", ScriptedReply::Status(503), HttpResult::ProtocolError, "503 Service Unavailable", ""},
        {"custom reason ignored", ScriptedReply::Text("Teapot", 418), HttpResult::ProtocolError, "418 HTTP Error", ""},
        {"truncated body", ScriptedReply::Truncate("Success!|1", 100), HttpResult::ConnectionError,
         "Connection closed before the reply was complete", ""},
    };
    // Every row uses the same path, so each reply is scripted immediately before the one request
    // that consumes it.
    for (auto& c : cases) {
        server->Script("/id/check-username.php", c.script);
        auto request = PostTo(settings.backendBase + "/id/check-username.php");
        server->ReleaseHangs();
        EXPECT_EQ(request->Result(), c.result) << c.name;
        EXPECT_EQ(request->Error(), c.error) << c.name;
        if (c.result == HttpResult::Success) {
            EXPECT_EQ(request->Text(), c.text) << c.name;
            EXPECT_EQ(request->DownloadProgress(), 1.0f) << c.name;
        }
    }
    // One request per row, eight in all: a failed status or a cut-off body does not make the
    // client send the POST again.
    EXPECT_EQ(server->Count("/id/check-username.php"), std::size(cases));
}

// A server that accepts the request and then says nothing fails at the stall
// time-out, and one that dribbles past the total time-out fails at that.
TEST_F(TransportTest, StalledRequestsFailAtTheTimeOut) {
    plat::web::HttpClientOptions options;
    options.stallTimeoutS = 1;
    Client().Configure(options);
    server->Script("/id/check-username.php", ScriptedReply::Hang());
    auto stalled = Client().PostForm(settings.backendBase + "/id/check-username.php", plat::web::Form{});
    // The stall measure averages over a few seconds, so allow more real time.
    ASSERT_TRUE(testing_support::StepUntil(*world, [&] { return stalled->Done(); }, 120, 10));
    // Let go only after the client has given up, so the time-out and not a late answer is what
    // ended the request.
    server->ReleaseHangs();
    EXPECT_EQ(stalled->Result(), HttpResult::ConnectionError);
    EXPECT_EQ(stalled->Error(), "Request timed out");

    // The stall limit goes up to 30 s so that it cannot fire first. The reply is due after 3 s and
    // the total limit is 0.5 s, so only the total limit can end this request.
    options.stallTimeoutS = 30;
    options.totalTimeoutS = 0.5;
    Client().Configure(options);
    server->Script("/id/check-username.php", ScriptedReply::Delay(std::chrono::milliseconds(3000), "Success!"));
    auto slow = Await(Client().PostForm(settings.backendBase + "/id/check-username.php", plat::web::Form{}));
    EXPECT_EQ(slow->Error(), "Request timed out");
    server->ReleaseHangs();
    // Clear also drops the violations recorded for the missing tokens, which would otherwise fail
    // the check at the end of the test.
    server->Clear();  // the forms above carry no token on purpose
}

TEST_F(TransportTest, ConnectionFailuresBeforeAnyReply) {
    // Nothing listens on this port, so the connection itself fails. The closing server below does
    // accept, then hangs up without replying, and gets a different error text.
    auto refused = PostTo("http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) + "/id/login.php");
    EXPECT_EQ(refused->Result(), HttpResult::ConnectionError);
    EXPECT_EQ(refused->Error(), "Cannot connect to destination host");

    testing_support::ClosingServer closing;
    auto closed = PostTo("http://127.0.0.1:" + std::to_string(closing.port) + "/id/login.php");
    EXPECT_EQ(closed->Result(), HttpResult::ConnectionError);
    EXPECT_EQ(closed->Error(), "Connection closed before the reply was complete");
    // Exactly one accepted connection shows that the POST was not retried after the server hung
    // up.
    EXPECT_EQ(closing.accepted.load(), 1);

    // Not loopback and not https: refused before anything is sent.
    auto outside = PostTo("http://192.0.2.10/id/login.php");
    EXPECT_EQ(outside->Error(), "Address not allowed");
    // This uses the real backend's port, so a request that slipped through would be recorded. The
    // host name is refused even though the numeric loopback address is allowed, and the empty
    // request log below proves nothing was sent.
    auto named = PostTo("http://localhost:" + std::to_string(server->Port()) + "/id/login.php");
    EXPECT_EQ(named->Error(), "Address not allowed");
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(TransportTest, PostsNeverFollowRedirectsAndGetsCheckEveryHop) {
    // The target is a valid path on the same backend, so a client that followed the redirect would
    // show up as a second recorded request.
    server->Script("/id/check-username.php", ScriptedReply::Redirect(302, settings.backendBase + "/id/login.php"));
    auto post = PostTo(settings.backendBase + "/id/check-username.php");
    EXPECT_EQ(post->Result(), HttpResult::Success);  // a status below 400: read as a (strange) reply
    EXPECT_EQ(post->Status(), 302);
    EXPECT_EQ(post->Text(), "Moved");
    EXPECT_EQ(server->Requests().size(), 1u);  // the token went nowhere else

    server->SetFile("news.txt", "title|text");
    // The target is relative here, so the client has to resolve it against the address it asked
    // for.
    server->Script("/files/old-news.txt", ScriptedReply::Redirect(301, "/files/news.txt"));
    auto followed = Await(Client().Get(settings.backendBase + "/files/old-news.txt"));
    EXPECT_EQ(followed->Result(), HttpResult::Success);
    EXPECT_EQ(followed->Text(), "title|text");

    // The first address is allowed and the redirect target is not, so the address rule has to be
    // applied again at the hop.
    server->Script("/files/away.txt", ScriptedReply::Redirect(302, "http://192.0.2.10/evil.txt"));
    auto away = Await(Client().Get(settings.backendBase + "/files/away.txt"));
    EXPECT_EQ(away->Error(), "Address not allowed");

    // Ten scripted redirects are more than the six requests the client makes, so its own hop limit
    // ends the loop and not the script running out.
    server->Script("/files/loop.txt", ScriptedReply::Redirect(302, "/files/loop.txt"), 10);
    auto loop = Await(Client().Get(settings.backendBase + "/files/loop.txt"));
    EXPECT_EQ(loop->Result(), HttpResult::ConnectionError);
    EXPECT_EQ(server->Count("/files/loop.txt"), 6u);  // the first request and five hops
    server->ClearScripts();
}

TEST_F(TransportTest, FormFieldsArriveInOrderWithEveryByteIntact) {
    // The values hold characters that form encoding gives a meaning to, an empty value, trailing
    // separators, spaces and multi-byte UTF-8. Any missed or doubled escaping would change what
    // the backend decodes.
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"id", "a&b=c+d%e#f~g|h"},
        {"skin", ""},
        {"equipped_skins", "s0&&Flash&&"},
        {"price", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"buy", "buy and apply"},
    };
    plat::web::Form form;
    for (const auto& [k, v] : fields) form.Add(k, v);
    form.Add("token", testing_support::kTestToken);
    auto request = Await(Client().PostForm(settings.backendBase + "/vayle/buy-or-apply-skin.php", form));
    ASSERT_EQ(request->Result(), HttpResult::Success);
    auto recorded = server->To("/vayle/buy-or-apply-skin.php");
    ASSERT_EQ(recorded.size(), 1u);
    // The five fields plus the token, which goes last.
    ASSERT_EQ(recorded[0].fields.size(), fields.size() + 1);
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(recorded[0].fields[i].name, fields[i].first);
        EXPECT_EQ(recorded[0].fields[i].value, fields[i].second);
        EXPECT_TRUE(recorded[0].fields[i].hasValue);
    }
    EXPECT_EQ(recorded[0].fields.back().value, testing_support::kTestToken);
    // Looks at the raw body: an empty value is still sent as a name with an equals sign, neither
    // dropped nor reduced to a bare name.
    EXPECT_NE(recorded[0].body.find("skin=&"), std::string::npos);
    // The backend's checks found nothing wrong: only standard headers, no
    // Expect, the content type, the token last (asserted in TearDown).
}

// Checks the checker: the token comes first here, and the backend must both answer with its own
// error text and record one violation. Without this, the clean runs of the other tests would prove
// little.
TEST_F(TransportTest, TheBackendFlagsMalformedForms) {
    plat::web::Form form;
    form.Add("token", testing_support::kTestToken);
    form.Add("username", "bob");
    auto request = Await(Client().PostForm(settings.backendBase + "/id/check-username.php", form));
    EXPECT_EQ(request->Text(), "TEST-BACKEND: bad token");
    auto violations = server->Violations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_NE(violations[0].find("token is not the last field"), std::string::npos);
    // Removes the violation provoked above, so that the end-of-test check passes.
    server->Clear();
}

TEST_F(TransportTest, SizeCapsAndImages) {
    plat::web::HttpClientOptions options;
    options.maxTextBytes = 1000;
    Client().Configure(options);
    // One byte over the cap of 1000, so the request fails outright instead of returning a
    // shortened text.
    server->SetFile("big.txt", std::string(1001, 'x'));
    auto big = Await(Client().Get(settings.backendBase + "/files/big.txt"));
    EXPECT_EQ(big->Result(), HttpResult::DataProcessingError);
    EXPECT_EQ(big->Error(), "Reply too large");

    auto thumb = Await(Client().Get(settings.backendBase + "/render/abc.png?size=256&pose=relaxed",
                                    {plat::web::ReplyKind::Image, {}}));
    ASSERT_EQ(thumb->Result(), HttpResult::Success) << thumb->Error();
    ASSERT_NE(thumb->Image(), nullptr);
    EXPECT_EQ(thumb->Image()->width, 2);
    // Four bytes per pixel: 16 bytes at a width of 2 make a 2 by 2 image.
    EXPECT_EQ(thumb->Image()->rgba.size(), 16u);
    // The backend files requests under the path alone and keeps the query separately, so the
    // lookup leaves the query out.
    EXPECT_EQ(server->To("/render/abc.png")[0].query, "size=256&pose=relaxed");

    // The download itself works; it is decoding these five bytes as an image that fails, hence a
    // data error and not a connection error.
    server->SetFile("not-an-image.png", "hello");
    auto bad = Await(Client().Get(settings.backendBase + "/files/not-an-image.png", {plat::web::ReplyKind::Image, {}}));
    EXPECT_EQ(bad->Result(), HttpResult::DataProcessingError);
    EXPECT_EQ(bad->Error(), "Image could not be decoded");
}

TEST_F(TransportTest, UserAgentOnlyWhenConfigured) {
    Await(Client().Get(settings.backendBase + "/donors.php"));
    // A copy of the log, taken before the client is reconfigured. The log is not cleared in
    // between, so the second request is found at index 1 below.
    const auto first = server->Requests();
    for (const auto& [name, value] : first[0].headers) EXPECT_NE(name, "User-Agent");
    plat::web::HttpClientOptions options;
    options.userAgent = "VayleTest/1";
    Client().Configure(options);
    Await(Client().Get(settings.backendBase + "/donors.php"));
    bool found = false;
    const auto second = server->Requests();
    for (const auto& [name, value] : second[1].headers) found |= name == "User-Agent" && value == "VayleTest/1";
    EXPECT_TRUE(found);
    server->Clear();  // the backend was not told of the agent
}

}  // namespace

namespace {

// Certificates are always checked: a self-signed one fails with the TLS
// text, and passes once the client is given it as its trust store.
TEST(TlsTransportTest, UntrustedCertificatesFailAndTrustedOnesPass) {
    const std::string dir = std::string(CONTENT_DIR) + "/../tests/apps/backend/tls/";
    backend::LocalBackendOptions options;
    options.token = testing_support::kTestToken;
    // With a certificate and key set, the backend serves https, which the origin check below
    // confirms.
    options.tlsCertificate = dir + "loopback-test-cert.pem";
    options.tlsKey = dir + "loopback-test-key.pem";
    backend::LocalBackend server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ASSERT_TRUE(server.Origin().starts_with("https://127.0.0.1:"));
    // There is no fixture here, so the test owns its world and steps it by hand until each request
    // is done. The world is declared after the server and is therefore destroyed first, taking the
    // client with it while the server still exists.
    plat::World world;
    auto& client = world.State<plat::web::HttpClient>();
    auto untrusted = client.Get(server.Origin() + "/donors.php");
    ASSERT_TRUE(testing_support::StepUntil(world, [&] { return untrusted->Done(); }));
    EXPECT_EQ(untrusted->Result(), plat::web::HttpResult::ConnectionError);
    EXPECT_EQ(untrusted->Error(), "TLS handshake or certificate check failed");

    plat::web::HttpClientOptions trusting;
    // The server's own self-signed certificate serves as the trust store. Server and address stay
    // the same, so the changed outcome comes from the trust setting.
    trusting.caBundle = options.tlsCertificate;
    client.Configure(trusting);
    server.SetDonors("Thanks!");
    auto trusted = client.Get(server.Origin() + "/donors.php");
    ASSERT_TRUE(testing_support::StepUntil(world, [&] { return trusted->Done(); }));
    EXPECT_EQ(trusted->Result(), plat::web::HttpResult::Success) << trusted->Error();
    EXPECT_EQ(trusted->Text(), "Thanks!");
    // Checked by hand because no fixture does it here; it also shows that the failed handshake
    // left no violation behind.
    EXPECT_TRUE(server.Violations().empty()) << testing_support::Joined(server.Violations());
}

}  // namespace
