/*
 * Builds a cluster of game worlds and drives the chat in them from the typed line to the text in
 * the log. AddChatPeer makes a world, loads the level into it and starts its session. The
 * transport it installs comes from OpenTransport, which uses the TLS server if there is one and
 * otherwise one in-process service shared by the peers, so UseTlsServer has to run before the
 * first AddChatPeer. The lookup helpers make the peer's world current while they search. Until
 * advances the whole cluster, while TypeLine steps just the typing peer's world.
 */
#pragma once
// Peers of one level session in one process, each with the level's real
// interface (LevelHud, which carries the chat panel) and the real player
// template (which carries the speech bubble), chatting through one chat
// service: the in-process one, or the TLS server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "apps/sessionserver/DevCertificate.h"
#include "game/core/InputManager.h"
#include "game/interface/ChatBubbleBehavior.h"
#include "game/interface/ChatConnectionBehavior.h"
#include "game/interface/ChatLogBehavior.h"
#include "game/interface/ChatRankTags.h"
#include "game/interface/SpeechBubble.h"
#include "game/player/PlayerSupport.h"
#include "platform/chat/ChatServer.h"
#include "platform/chat/InProcTransport.h"
#include "platform/core/Application.h"
#include "platform/core/Input.h"
#include "platform/ui/Driver.h"

namespace chattest {

using namespace playertest;
using game::ChatBubbleBehavior;
using game::ChatConnectionBehavior;
using game::ChatLogBehavior;
namespace chat = plat::chat;

// Both paths start at the name that ChatLevelJson gives the template instance, so the two have to
// change together. Tests append child names to them, such as "/Tabs".
inline const char* kPanel = "Level Interface/Chat/Panel";
inline const char* kContent = "Level Interface/Chat/Panel/Window/Log/Viewport/Content";

class ChatSessionTest : public PlayerSessionTest {
protected:
    // The floor's box is one unit high and placed at y -0.5, so its top lies at y 0, the height at
    // which StartRound spawns players. It reaches 30 units each way from the origin.
    static std::string ChatLevelJson() {
        return R"({"scene": "Chat Level", "objects": [
            {"id": 1, "name": "GameManager", "components": [{"type": "GameManager"}]},
            {"id": 2, "name": "InputManager", "components": [{"type": "InputManager"}]},
            {"id": 3, "name": "Players", "tag": "PlayersParent"},
            {"id": 4, "name": "Fallback Camera", "transform": {"p": [0, 1.7, 0]}, "components": [{"type": "Camera"}]},
            {"id": 5, "name": "Floor", "transform": {"p": [0, -0.5, 0]},
             "components": [{"type": "BoxCollider", "fields": {"size": [60, 1, 60]}}]},
            {"id": 6, "name": "EventSystem", "components": [{"type": "EventSystem"}]},
            {"id": 10, "name": "Level Interface", "instance": "Templates/UI/LevelHud.json"}
        ]})";
    }

    // The order matters: the worlds and their chat clients go before the server stops, and the
    // directory goes last because the server's certificate and data lie in it. An empty dir means
    // that UseTlsServer did not run.
    ~ChatSessionTest() override {
        peers.clear();
        if (tls) tls->Stop();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // The TLS chat server on loopback with a certificate made for the test.
    void UseTlsServer() {
        // The process id keeps test programs running at the same time apart, and the clock count
        // separates tests that follow each other in one process.
        dir = (std::filesystem::temp_directory_path() /
               ("vayle-chat-game-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
                  .string();
        std::filesystem::create_directories(dir);
        std::string error;
        ASSERT_TRUE(sessionserver::MakeDevCertificate(dir + "/cert.pem", dir + "/key.pem", error)) << error;
        chat::ChatServerOptions o;
        o.certificate = dir + "/cert.pem";
        o.key = dir + "/key.pem";
        chat::ChatServiceSettings s;
        s.appName = "Vayle";
        s.appSecret = "vayle-chat-public-id";
        // The report test reads the service's report file from this directory.
        s.dataDir = dir;
        s.channels = {ChatConnectionBehavior::kGlobalChannel, ChatConnectionBehavior::kTerminalChannel};
        s.defaultChannel = ChatConnectionBehavior::kGlobalChannel;
        // The tags come from the game's own table, so one added there reaches this server without
        // a change here.
        for (std::string_view tag : game::kChatRankTags) s.namePrefixes.emplace_back(tag);
        tls = std::make_unique<chat::ChatServer>(o, s);
        ASSERT_TRUE(tls->Start(error)) << error;
    }

    // Returns a factory instead of a transport, so that the chat can open a new connection after a
    // drop. What the lambdas need is captured by value and outlives this call.
    std::function<std::unique_ptr<chat::Transport>()> OpenTransport() {
        if (tls) {
            chat::TlsTransportOptions t;
            // The options in UseTlsServer name no port, so it is asked of the server, which must
            // have started by then.
            t.port = tls->Port();
            t.caFile = dir + "/cert.pem";
            return [t] { return chat::MakeTlsTransport(t); };
        }
        // Made once and kept: with a service of its own, each peer would chat alone.
        if (!inproc) {
            chat::ChatServiceSettings s;
            s.channels = {ChatConnectionBehavior::kGlobalChannel, ChatConnectionBehavior::kTerminalChannel};
            s.defaultChannel = ChatConnectionBehavior::kGlobalChannel;
            inproc = chat::InProcChatService::Make(s);
        }
        // Capturing the member would capture `this`. The copied shared pointer instead keeps the
        // service alive for as long as a factory exists.
        auto service = inproc;
        return [service] { return service->OpenTransport(); };
    }

    // Returns once the peer is in the session. Chat may still be connecting then, so tests wait
    // for Joined. The reference stays good when more peers are added, because the list holds
    // pointers.
    PlayerPeer& AddChatPeer(const Account& acc) {
        auto p = std::make_unique<PlayerPeer>();
        p->user = acc.user;
        p->world = testing_support::MakeGameWorld(peers.size() + 1);
        plat::World& w = *p->world;
        cluster.Add(w);
        // The Get() calls below name no world, so this one has to be current before them.
        w.MakeCurrent();
        // Tests rebuild this string to work out a peer's chat user id.
        w.App().device.uniqueIdentifier = "device-of-" + acc.user;
        // Transport and account are set before the scene loads, so the level's chat connection
        // finds them whenever it starts.
        w.State<chat::ChatEnvironment>().openTransport = OpenTransport();
        game::AccountInfo& account = game::AccountInfo::Get();
        account.username = acc.user;
        account.rank = acc.rank;
        account.offlineMode = acc.offline;
        account.equipped_skins = {"M,red,red,red,red,red,None"};
        w.GetAssets().PutJson("Test/ChatLevel.scene", plat::Json::parse(ChatLevelJson()));
        EXPECT_TRUE(w.LoadSceneFileNow("Test/ChatLevel.scene"));
        game::CommonVars::Get().inputManager.Reset(w.FindObjectOfType<game::InputManager>());
        w.Step(1);
        auto* r = w.CreateGameObject("Runner")->AddComponent<net::NetworkRunner>();
        r->SetLocalIdentity(game::MakeIdentity(acc.user, acc.rank, false, false));
        p->runner.Reset(r);
        game::CommonVars::Get().netRunner.Reset(r);
        (void)r->StartGame(testing_support::SharedArgs(acc.user, "Chat Level#0", ""));
        PlayerPeer* raw = p.get();
        peers.push_back(std::move(p));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
        // return a peer.
        EXPECT_TRUE(cluster.RunUntil([raw] { return raw->runner && raw->runner->IsInSession(); }, 300));
        cluster.Step(2);
        return *raw;
    }

    // Frames until `done` holds on `peer`; over TLS each frame also gives
    // the sockets a moment (game time still moves one fixed frame at a time).
    bool Until(PlayerPeer& peer, const std::function<bool()>& done, int maxFrames = 2000) {
        // The condition is tested before each frame and once after the last: with maxFrames 5 that
        // is up to six tests and five frames. A condition that already holds costs no frame.
        for (int i = 0; i < maxFrames; ++i) {
            {
                plat::CurrentWorldScope scope(*peer.world);
                if (done()) return true;
            }
            cluster.Frame();
            if (tls) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        plat::CurrentWorldScope scope(*peer.world);
        return done();
    }

    // Every peer's player spawned and the round running (the countdown).
    std::vector<plat::Ref<Player>> StartRound() {
        // Players come in the order of the peers, so element 0 belongs to the first one added.
        // They stand at x 0, 3, 6 and so on.
        std::vector<plat::Ref<Player>> out;
        float x = 0;
        for (auto& p : peers) {
            out.push_back(SpawnOwn(*p, {x, 0, 0}));
            x += 3;
            cluster.Step(2);
        }
        Seconds(7.5);
        return out;
    }

    // The `true` includes inactive objects; offline, the connection's object is switched off.
    ChatConnectionBehavior* Connection(PlayerPeer& p) {
        plat::CurrentWorldScope scope(*p.world);
        return p.world->FindObjectOfType<ChatConnectionBehavior>(true);
    }
    // The log's bubbles in their order.
    std::vector<ChatBubbleBehavior*> Bubbles(PlayerPeer& p) {
        plat::CurrentWorldScope scope(*p.world);
        std::vector<ChatBubbleBehavior*> out;
        plat::ui::Driver ui(*p.world);
        if (plat::GameObject* content = ui.Find(kContent))
            for (plat::Transform* t : content->transform.Children())
                if (auto* b = t->gameObject->GetComponent<ChatBubbleBehavior>()) out.push_back(b);
        return out;
    }
    static std::string BubbleText(ChatBubbleBehavior* b) {
        auto* text = b->gameObject->GetComponent<plat::ui::Text>();
        return text ? text->PlainText() : "<none>";
    }
    bool Joined(PlayerPeer& p) {
        ChatConnectionBehavior* c = Connection(p);
        plat::CurrentWorldScope scope(*p.world);
        auto* log = p.world->FindObjectOfType<ChatLogBehavior>(true);
        return c && !c->ownDisplayId.empty() && log && log->ChannelName == "Global";
    }
    // Types a line into the chat the way a player does: the chat button,
    // the text, Enter.
    void TypeLine(PlayerPeer& p, const std::string& text) {
        plat::CurrentWorldScope scope(*p.world);
        plat::ui::Driver ui(*p.world);
        // In a running round the chat key frees the cursor for the button.
        if (p.world->GetInput().LockState() == plat::CursorLockMode::Locked) {
            p.world->GetInput().QueueTap(plat::KeyCode::T);
            p.world->Step(1);
        }
        ASSERT_TRUE(ui.Click(std::string(kPanel) + "/Buttons/Chat Button"));
        p.world->Step(1);
        ASSERT_TRUE(ui.Visible(std::string(kPanel) + "/Input/Field/InputField"));
        ASSERT_TRUE(ui.Type(std::string(kPanel) + "/Input/Field/InputField", text));
        // Down and up get a frame each, which leaves the key released for the next line.
        p.world->GetInput().QueueKey(plat::KeyCode::Return, true);
        p.world->Step(1);
        p.world->GetInput().QueueKey(plat::KeyCode::Return, false);
        p.world->Step(1);
    }

    std::string dir;
    // Null selects the in-process service in OpenTransport and spares Until its sleep.
    std::unique_ptr<chat::ChatServer> tls;
    // Null until the first AddChatPeer without a TLS server.
    std::shared_ptr<chat::InProcChatService> inproc;
};

}  // namespace chattest
