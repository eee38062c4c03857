// Two players of the game meet in "Level 0" on the session server process,
// each client's account refreshed by the local backend and the level reached
// through the menu's play button, and then the server goes away: stopped
// (SIGTERM) it closes the sessions, killed (SIGKILL) it falls silent. Either way each client's
// session manager shows the connection panel, through the real ENet link, the
// runner and the game's own callbacks.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/backend/BackendFixture.h"
#include "apps/backend/TestDeployment.h"
#include "apps/sessionserver/ServerProcess.h"
#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "platform/core/World.h"
#include "platform/net/EnetLink.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/Driver.h"
#include "platform/net_enet/EnetTestSupport.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"

namespace enettest {
namespace {

struct GamePeer {
    std::string user;
    std::unique_ptr<plat::World> world;
    std::unique_ptr<plat::ui::Driver> ui;
};

class GameSessionEndTest : public EnetTest {
protected:
    void TearDown() override {
        for (auto& p : gamePeers) p->ui.reset();
        gamePeers.clear();
        process.reset();
        EnetTest::TearDown();
    }

    void StartServerProcess() {
        const int udp = testing_support::ClosedPort();
        frontDoorPort = testing_support::ClosedPort();
        WriteServerSettings(dir.File("server.json"), udp, frontDoorPort, backendServer->Origin());
        process = std::make_unique<ServerProcess>(std::vector<std::string>{"--settings", dir.File("server.json")},
                                                  dir.File("out.txt"));
        ASSERT_TRUE(process->WaitListening()) << process->Output();
    }

    // A logged-in client with the start-up scene's session manager switched
    // on, its shared sessions on ENet links to the server process; it has
    // reached the menu.
    GamePeer& AddGamePeer(const std::string& user, uint32_t timeoutMinMs, uint32_t timeoutMaxMs) {
        SeedAccount(user, "1000");
        auto p = std::make_unique<GamePeer>();
        p->user = user;
        p->world = testing_support::MakeGameWorld(gamePeers.size() + 1);
        plat::World& w = *p->world;
        plat::net::EnetLinkOptions options = LinkOptions();
        options.frontDoor.port = static_cast<uint16_t>(frontDoorPort);
        options.timeoutMinMs = timeoutMinMs;
        options.timeoutMaxMs = timeoutMaxMs;
        w.State<NetworkEnvironment>().openLink = [options]() -> std::shared_ptr<ILink> {
            return std::make_shared<EnetLink>(options);
        };
        w.GetPrefs().SetInt("Language", 2);
        EXPECT_TRUE(w.LoadSceneNow("Startup"));
        EXPECT_TRUE(game::BackendSettings::Get().Use(testing_support::TestDeployment(backendServer->Port()),
                                                     testing_support::kTestCosts));
        game::AccountInfo& account = game::AccountInfo::Get();
        account.id = UserInfoOf(user);
        account.username = user;
        account.equipped_skins = {"M,red,red,red,red,red,None"};
        const AuthValues auth = RealAuth(user);
        for (auto& [k, v] : auth.Entries()) account.authValues.Add(k, v);
        game::CommonVars::Get().nextLevel = "Scenes/Levels/Level 0";
        for (const char* name : {"NetworkRunner", "NetManager"})
            if (plat::GameObject* o = Find(w, name)) o->SetActive(true);
        p->ui = std::make_unique<plat::ui::Driver>(w);
        gamePeers.push_back(std::move(p));
        GamePeer& peer = *gamePeers.back();
        EXPECT_TRUE(Until(peer, [&] { return testing_support::StartMenuShown(w); })) << "the menu did not open";
        return peer;
    }

    static plat::GameObject* Find(plat::World& world, const std::string& name) {
        return testing_support::FindEvenInactive(world, name);
    }

    // One frame of every client; the server is another process, so the loop
    // only paces its socket polls.
    void GameFrame() {
        for (auto& p : gamePeers) {
            plat::CurrentWorldScope scope(*p->world);
            auto& web = p->world->State<plat::web::HttpClient>();
            if (web.ActiveCount() > 0) web.WaitForActivity(1);
            p->world->Frame(p->world->FrameDt());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool Until(GamePeer& p, const std::function<bool()>& done, int maxFrames = 6000) {
        for (int i = 0; i < maxFrames; ++i) {
            {
                plat::CurrentWorldScope scope(*p.world);
                if (done()) return true;
            }
            GameFrame();
        }
        plat::CurrentWorldScope scope(*p.world);
        return done();
    }

    // Both clients press play: the first creates the level's session, the
    // second joins it, and each has its own player in the level.
    void MeetInLevel0(GamePeer& a, GamePeer& b) {
        for (GamePeer* p : {&a, &b}) {
            {
                plat::CurrentWorldScope scope(*p->world);
                ASSERT_TRUE(p->ui->Click("MainMenu/Play")) << p->user;
            }
            ASSERT_TRUE(Until(*p, [&] { return testing_support::InSessionOn(*p->world, "Level 0"); }))
                << p->user << " did not reach Level 0\n" << process->Output();
        }
        for (GamePeer* p : {&a, &b}) {
            ASSERT_TRUE(Until(*p, [&] {
                auto* runner = game::CommonVars::Get().netRunner.Get();
                return game::CommonVars::Get().ourPlayer && runner && runner->ActivePlayers().size() == 2;
            })) << p->user;
        }
    }

    static bool Logged(plat::World& w, const std::string& text) {
        const auto& lines = w.GetLog().Recorded();
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.text == text; });
    }

    // Each client shows the connection panel and logs `line`.
    void ExpectConnectionPanel(const std::string& line) {
        for (auto& p : gamePeers) {
            SCOPED_TRACE(p->user);
            ASSERT_TRUE(Until(*p, [] { return testing_support::ErrorShown(); }, 20'000)) << "no panel";
            plat::CurrentWorldScope scope(*p->world);
            const game::LangStrings& s = game::LangStrings::Get();
            EXPECT_EQ(testing_support::TextOf(game::UIStuff::Get().errorTitle), s.errorConnectionTitle);
            EXPECT_EQ(testing_support::TextOf(game::UIStuff::Get().errorText), s.errorConnectionMessage);
            EXPECT_TRUE(Logged(*p->world, line));
            EXPECT_FALSE(Logged(*p->world, "Disconnected By Plugin Logic"));
            auto* runner = game::CommonVars::Get().netRunner.Get();
            EXPECT_TRUE(!runner || !runner->IsRunning()) << "the session is over";
        }
    }

    int frontDoorPort = 0;
    std::unique_ptr<ServerProcess> process;
    std::vector<std::unique_ptr<GamePeer>> gamePeers;
};

TEST_F(GameSessionEndTest, AStoppedServerClosesTheSessionAndEveryClientShowsTheConnectionPanel) {
    StartServerProcess();
    GamePeer& a = AddGamePeer("alice", plat::net::kEnetTimeoutMinMs, plat::net::kEnetTimeoutMaxMs);
    GamePeer& b = AddGamePeer("bob", plat::net::kEnetTimeoutMinMs, plat::net::kEnetTimeoutMaxMs);
    MeetInLevel0(a, b);
    ASSERT_FALSE(HasFatalFailure());

    kill(process->pid, SIGTERM);
    ExpectConnectionPanel("The Room is Closed");
    EXPECT_EQ(process->Wait(10'000), 0);
    EXPECT_NE(process->Output().find("shutting down (SessionClosed), 2 connections told"), std::string::npos)
        << process->Output();
}

TEST_F(GameSessionEndTest, AKilledServerReachesEveryClientAsTheCloudTimeOut) {
    StartServerProcess();
    // Short time-outs; the shipped ones are checked on their own.
    GamePeer& a = AddGamePeer("alice", 300, 1000);
    GamePeer& b = AddGamePeer("bob", 300, 1000);
    MeetInLevel0(a, b);
    ASSERT_FALSE(HasFatalFailure());

    kill(process->pid, SIGKILL);
    EXPECT_EQ(process->Wait(10'000), 128 + SIGKILL);
    ExpectConnectionPanel("Connection Timeout!");
}

}  // namespace
}  // namespace enettest
