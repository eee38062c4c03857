// The chat service as the session server runs it: its own TLS port, the
// front door's certificate, and names attested by the same account check
// as the sessions' (the local backend on loopback).
#include <fstream>
#include <thread>

#include "apps/sessionserver/ChatModule.h"
#include "apps/sessionserver/SessionServer.h"
#include "platform/chat/ChatClient.h"
#include "platform/net_enet/EnetTestSupport.h"

namespace enettest {
namespace {

using namespace plat::chat;

// Each test seeds accounts, starts the session server, then writes a settings file and builds a
// chat service from it. StartServer has to come first, because the chat service takes its account
// check from server->Verifier(). A client is then pointed at the port the service reports, and
// Wait services it on the test's own thread until the expected callback has fired.
class ChatModuleTest : public EnetTest {
protected:
    // `extra` is pasted in just before the closing brace, so a non-empty value must start with a
    // comma, as in `, "key": 1`.
    std::unique_ptr<sessionserver::ChatModule> StartChat(const std::string& extra = "") {
        const std::string path = dir.File("chat-settings.json");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before ChatModule is given its path. Port 0 lets the system pick a free port,
        // which callers read back from Port().
        std::ofstream(path) << R"({"chatListen": "127.0.0.1:0", "chatAppSecret": "public-app-id", "chatData": ")"
                            << dir.File("chat") << "\"" << extra << "}";
        auto chat = std::make_unique<sessionserver::ChatModule>(path, Settings(), server->Verifier(),
                                                                [](const std::string&) {});
        std::string error;
        // ASSERT_TRUE needs a void function, so a failed start is only recorded here and the
        // module is still returned.
        EXPECT_TRUE(chat->Start(error)) << error;
        return chat;
    }

    std::unique_ptr<ChatClient> Client(uint16_t port, const std::string& user, const std::string& name) {
        TlsTransportOptions t;
        t.port = port;
        t.caFile = dir.File("cert.pem");
        auto c = std::make_unique<ChatClient>(MakeTlsTransport(t));
        c->SetCredentials("Vayle", "public-app-id", "chat-" + user);
        AccountProof proof;
        const AuthValues auth = RealAuth(user);
        for (auto& [k, v] : auth.Entries()) proof.emplace_back(k, v);
        c->SetAccountProof(proof);
        c->SetUserName(name);
        c->Connect();
        return c;
    }

    // The condition is tested before every pass and once more at the end, so it must be cheap and
    // repeatable, and a result arriving in the last pass still counts.
    static bool Wait(ChatClient& c, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            c.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
};

TEST_F(ChatModuleTest, TheChatNameIsTheAccountsAttestedNameWithItsRankTag) {
    SeedAccount("alice", "PRO");
    SeedAccount("bob", "7000");
    StartServer();
    auto chat = StartChat();
    ASSERT_NE(chat->Port(), 0);
    struct Case {
        const char* user;
        const char* asked;
        const char* shown;
    };
    // Both players ask for a tag they don't hold: alice, seeded as PRO, claims ADMIN and is shown
    // PRO, while bob, seeded with 7000, claims DONOR and is shown with no tag.
    for (const Case& c : {Case{"alice", "[<color=red>ADMIN</color>] alice", "[<color=purple>PRO</color>] alice"},
                          Case{"bob", "[<color=green>DONOR</color>] bob", "bob"}}) {
        SCOPED_TRACE(c.user);
        auto client = Client(chat->Port(), c.user, c.asked);
        std::vector<ChatMessage> seen;
        client->Subscribe<ChatMessage>([&](const ChatMessage& m) { seen.push_back(m); });
        bool joined = false;
        auto sub = client->OnChannelJoined.Subscribe([&](const ChannelInfo&, bool, bool) { joined = true; });
        ASSERT_TRUE(Wait(*client, [&] { return joined; }));
        client->SendChatMessage("Global", std::string("hi from ") + c.user);
        // Matching the sender's suffix keeps an earlier "hi from alice" from ending bob's wait.
        ASSERT_TRUE(Wait(*client, [&] { return !seen.empty() && seen.back().content.ends_with(c.user); }));
        EXPECT_EQ(seen.back().sender.name, c.shown);
    }
}

TEST_F(ChatModuleTest, WithoutChatListenTheServerHostsSessionsOnly) {
    StartServer();
    const std::string path = dir.File("plain.json");
    std::ofstream(path) << "{}";
    sessionserver::ChatModule chat(path, Settings(), server->Verifier(), {});
    std::string error;
    // Leaving chat out of the settings counts as a successful start, and port 0 is what tells it
    // apart from a running service.
    EXPECT_TRUE(chat.Start(error));
    EXPECT_EQ(chat.Port(), 0);
}

}  // namespace
}  // namespace enettest
