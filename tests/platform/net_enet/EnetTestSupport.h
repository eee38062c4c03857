#pragma once
// Peers on ENet links to a session server in this process, on loopback. The
// peers' worlds step on the fixed clock; between frames the server services
// its sockets, waiting at most a millisecond for the next packet, so every
// loop is bounded by a frame budget, never by game time on the wall clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/backend/LocalBackend.h"
#include "apps/backend/TestDeployment.h"
#include "apps/sessionserver/DevCertificate.h"
#include "apps/sessionserver/SessionServer.h"
#include "platform/net/EnetLink.h"
#include "platform/net/NetTestSupport.h"

namespace enettest {

using namespace nettest;

// A folder of its own for one test's files, removed afterwards.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("vayle-enet-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
    static int& Counter() {
        static int n = 0;
        return n;
    }
};

inline std::string UserInfoOf(const std::string& user) { return "id-" + user; }

// The local backend with accounts, the session server on free ports with a
// fresh development certificate, and peers whose runners use ENet links.
class EnetTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sessionserver::MakeDevCertificate(dir.File("cert.pem"), dir.File("key.pem"), error)) << error;
        backendServer = testing_support::StartLocalBackend(&error);
        ASSERT_TRUE(backendServer) << error;
    }
    // Also after a failed SetUp.
    void TearDown() override {
        peers.clear();
        server.reset();
        if (backendServer) backendServer->Stop();
    }

    sessionserver::ServerSettings Settings() const {
        sessionserver::ServerSettings s;
        s.udpHost = "127.0.0.1";
        s.udpPort = 0;
        s.frontDoorHost = "127.0.0.1";
        s.frontDoorPort = 0;
        s.certificate = dir.File("cert.pem");
        s.key = dir.File("key.pem");
        s.regions = {{"eu", ""}, {"us", ""}};
        s.token = testing_support::kTestToken;
        s.backendBase = backendServer->Origin();
        s.appName = "Vayle";
        return s;
    }
    void StartServer(sessionserver::ServerSettings s) {
        server = std::make_unique<sessionserver::SessionServer>(
            std::move(s), [this](const std::string& line) { serverLog.push_back(line); });
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
    }
    void StartServer() { StartServer(Settings()); }

    void SeedAccount(const std::string& user, const std::string& rank = "0", bool isMod = false) {
        backend::Account a;
        a.id = UserInfoOf(user);
        a.username = user;
        a.email = user + "@example.invalid";
        a.rank = rank;
        a.isMod = isMod;
        a.equipped = "M,red,red,red,red,red,None&&&";  // a returning player, with a character
        ASSERT_TRUE(backendServer->Seed(a));
    }

    plat::net::EnetLinkOptions LinkOptions() const {
        plat::net::EnetLinkOptions o;
        o.appName = "Vayle";
        o.frontDoor.host = "127.0.0.1";
        o.frontDoor.port = server ? server->FrontDoorPort() : 0;
        o.frontDoor.caFile = dir.File("cert.pem");
        return o;
    }

    Peer& AddPeer(const std::string& user, plat::net::EnetLinkOptions options) {
        auto p = NewPeer(user, peers.size() + 1);
        auto* made = &links;
        p->world->State<NetworkEnvironment>().openLink = [options, made]() -> std::shared_ptr<ILink> {
            auto link = std::make_shared<EnetLink>(options);
            made->push_back(link);
            return link;
        };
        p->world->MakeCurrent();
        AddRunner(*p);
        peers.push_back(std::move(p));
        return *peers.back();
    }
    Peer& AddPeer(const std::string& user) { return AddPeer(user, LinkOptions()); }

    // One frame of every peer, with the server servicing its sockets before each.
    void Frame() {
        for (auto& p : peers) {
            Service();
            p->world->MakeCurrent();
            p->world->Frame(p->world->FrameDt());
        }
        Service();
    }
    void Service() {
        for (auto* other : otherServers)
            if (other->Running()) other->RunOnce(0);
        if (server && server->Running()) server->RunOnce(1);
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));  // pacing the socket polls only
    }
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    void Settle(int frames = 10) {
        for (int i = 0; i < frames; ++i) Frame();
    }
    // The values a logged-in player carries, with the deployment's token.
    static AuthValues RealAuth(const std::string& user) {
        AuthValues a;
        a.Add("username", user);
        a.Add("password", UserInfoOf(user));
        a.Add("game_name", "Vayle");
        a.Add("token", testing_support::kTestToken);
        return a;
    }
    static StartArgs ArgsFor(const Peer& p, const std::string& session) {
        StartArgs a = p.Args(session);
        a.auth = RealAuth(p.user);
        return a;
    }
    void JoinAll(const std::string& session = "Room") {
        for (auto& p : peers) {
            if (p->InSession()) continue;
            p->StartWith(ArgsFor(*p, session));
            ASSERT_TRUE(RunUntil([&] { return p->InSession() || p->R().IsShutdown(); })) << p->user << " got nowhere";
            ASSERT_TRUE(p->InSession()) << p->user << " did not get in";
        }
        Settle();
    }
    // Runs until the peer's runner is down; its last shutdown reason.
    std::optional<ShutdownReason> ShutdownOf(Peer& p, int maxFrames = 3000) {
        RunUntil([&] { return !p.rec.shutdowns.empty(); }, maxFrames);
        if (p.rec.shutdowns.empty()) return std::nullopt;
        return p.rec.shutdowns.back();
    }

    TempDir dir;
    std::unique_ptr<backend::LocalBackend> backendServer;
    std::unique_ptr<sessionserver::SessionServer> server;
    // More servers on loopback, serviced beside `server` (several processes
    // of one service).
    std::vector<sessionserver::SessionServer*> otherServers;
    std::vector<std::string> serverLog;
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<std::weak_ptr<EnetLink>> links;
};

}  // namespace enettest
