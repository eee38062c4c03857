#pragma once
// Peers of one session in one process, for game tests: each peer is a world
// of its own on one cluster, and the fixture runs the local web backend on
// loopback that the peers log in to. A peer either gets into a level session
// through a runner of its own (as a player who loaded the level does) or
// through the start-up scene's session manager and public play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/backend/BackendFixture.h"
#include "apps/backend/LocalBackend.h"
#include "apps/backend/TestDeployment.h"
#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/NetCallbacks.h"
#include "game/core/NetManager.h"
#include "game/core/Player.h"
#include "game/core/SessionIdentity.h"
#include "platform/core/World.h"
#include "platform/ui/Driver.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/Driver.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"

namespace testing_support {

// One peer: its world, the interface driver of tests that press buttons, and
// the runner of peers that start their session themselves.
struct GamePeer {
    std::string user;
    std::unique_ptr<plat::World> world;
    std::unique_ptr<plat::ui::Driver> ui;
    plat::Ref<plat::net::NetworkRunner> runner;

    // `f`'s result, run with the peer's world current.
    template <class F>
    auto In(F&& f) {
        plat::CurrentWorldScope scope(*world);
        return f();
    }
    // The player this peer plays, once it has spawned.
    game::Player* Mine() {
        plat::CurrentWorldScope scope(*world);
        return game::CommonVars::Get().ourPlayer.Get();
    }
};

// Gives the peer's scene a runner kept across loads, as the start-up scene
// keeps it, with the game's callbacks and the peer's input, and starts the
// shared session `session` on it as `rank`.
inline void StartSharedRunner(GamePeer& p, const std::string& session, const std::string& rank = "5",
                              bool admin = false) {
    plat::CurrentWorldScope scope(*p.world);
    plat::World& w = *p.world;
    auto* holder = w.CreateGameObject("Runner");
    w.MarkPersistent(holder);
    auto* callbacks = holder->AddComponent<game::NetCallbacks>();
    auto* runner = holder->AddComponent<plat::net::NetworkRunner>();
    runner->AddCallbacks(callbacks);
    runner->SetProvideInput(true);
    runner->SetLocalIdentity(game::MakeIdentity(p.user, rank, admin, false));
    p.runner.Reset(runner);
    game::CommonVars::Get().netRunner = p.runner;
    w.Step(1);
    (void)runner->StartGame(SharedArgs(p.user, session));
}

// Moves the peer's mouse, a frame of the cluster at a time, until its camera
// looks at `target`; false if it never gets there.
inline bool LookWithMouse(plat::net::Cluster& cluster, GamePeer& p, plat::Vector3 target) {
    for (int i = 0; i < 600; ++i) {
        const auto [pitchError, yawError] = p.In([&] {
            const plat::Transform& cam = *p.Mine()->GetTransform().Find("Camera Root/Look Root/Player Camera");
            const plat::Vector3 want = (target - cam.Position()).Normalized();
            const plat::Vector3 f = cam.Forward();
            const float pitch = std::asin(std::clamp(want.y, -1.0f, 1.0f)) - std::asin(std::clamp(f.y, -1.0f, 1.0f));
            const float yaw = std::atan2(want.x, want.z) - std::atan2(f.x, f.z);
            return std::pair{pitch, yaw};
        });
        if (std::abs(pitchError) < 0.02f && std::abs(yawError) < 0.02f) return true;
        const float dy = std::clamp(pitchError * 20.0f, -3.0f, 3.0f);
        const float dx = std::clamp(-yawError * 20.0f, -3.0f, 3.0f);
        p.In([&] { p.world->GetInput().QueueMouseDelta({-dx, dy}); });
        cluster.Step(1);
    }
    return false;
}

// Peers (of type `Peer`, a GamePeer) on one cluster and the local backend
// they log in to, started for each test and checked when it ends.
template <class Peer, class Base = ::testing::Test>
class GamePeersTest : public Base {
protected:
    void SetUp() override {
        std::string error;
        server = StartLocalBackend(&error);
        ASSERT_TRUE(server) << error;
    }
    void TearDown() override {
        peers.clear();
        StopLocalBackend(server);
    }

    // A new peer `user` with a game world of its own on the cluster; the
    // world is current on return.
    Peer& NewPeer(const std::string& user, uint64_t seed) {
        auto p = std::make_unique<Peer>();
        p->user = user;
        p->world = MakeGameWorld(seed);
        cluster.Add(*p->world);
        peers.push_back(std::move(p));
        return *peers.back();
    }

    // The current world talks to the test's backend.
    void UseTheBackend() {
        EXPECT_TRUE(game::BackendSettings::Get().Use(TestDeployment(server->Port()), kTestCosts));
    }

    // The peer's account on the backend, with the backend's form of its rank
    // and `inventory`; the peer's world talks to that backend.
    backend::Account SeedAccount(Peer& p, const std::string& recordRank = "5000",
                                 const std::string& inventory = "0&0&0&0&0&100") {
        backend::Account record;
        record.id = "id-" + p.user;
        record.username = p.user;
        record.rank = recordRank;
        record.inventory = inventory;
        EXPECT_TRUE(server->Seed(record));
        plat::CurrentWorldScope scope(*p.world);
        UseTheBackend();
        return record;
    }
    // The peer is logged in as `record` with the game's form of its rank,
    // wearing `skins` (the avatar first).
    static void LogIn(Peer& p, const backend::Account& record, const std::string& rank,
                      std::vector<std::string> skins) {
        plat::CurrentWorldScope scope(*p.world);
        game::AccountInfo& account = game::AccountInfo::Get();
        account.id = record.id;
        account.username = p.user;
        account.rank = rank;
        account.inventory = record.inventory;
        account.equipped_skins = std::move(skins);
    }

    // The peer loads the scene file and joins the shared session of `level`;
    // returns once its player stands in the level.
    void JoinLevelRoom(Peer& p, const std::string& sceneFile, const std::string& level) {
        {
            plat::CurrentWorldScope scope(*p.world);
            ASSERT_TRUE(p.world->LoadSceneFileNow(sceneFile));
        }
        StartSharedRunner(p, level + " room");
        ASSERT_TRUE(cluster.RunUntil([&] { return p.runner->IsInSession() && p.Mine() && p.Mine()->IsEntered(); }, 900))
            << p.user << " did not get into " << level;
    }

    // The start-up scene past a login as the peer's user, whose next level
    // is `nextLevel`: its session manager goes on to the menu's session (the
    // menu left empty), and public play goes on from there.
    plat::Ref<game::NetManager> PastTheLogin(Peer& p, const std::string& nextLevel) {
        plat::CurrentWorldScope scope(*p.world);
        plat::World& w = *p.world;
        EXPECT_TRUE(w.LoadSceneNow("Startup"));
        UseTheBackend();
        game::AccountInfo& account = game::AccountInfo::Get();
        account.id = "id-" + p.user;
        account.username = p.user;
        account.authValues = SessionAuth(p.user);
        game::CommonVars::Get().nextLevel = nextLevel;  // as the login reply gives it
        auto* holder = w.CreateGameObject("Managers");
        holder->SetTag("NetManager");
        holder->AddComponent<plat::net::NetworkSceneManager>();
        holder->AddComponent<game::NetCallbacks>();
        plat::Ref<game::NetManager> manager(holder->AddComponent<game::NetManager>());
        w.GetAssets().PutJson("Scenes/Menu.scene", plat::Json::parse(R"({"objects": []})"));
        return manager;
    }

    // A peer logged in as the backend's `record` (seeded here), past the
    // start-up and in the menu's session. The peer keeps its session manager
    // (`manager`) and a driver of its interface (`ui`).
    Peer& InTheMenu(const backend::Account& record, uint64_t seed) {
        EXPECT_TRUE(server->Seed(record));
        Peer& peer = NewPeer(record.username, seed);
        peer.manager = PastTheLogin(peer, record.nextLevel);
        peer.ui = std::make_unique<plat::ui::Driver>(*peer.world);
        EXPECT_TRUE(RunUntil(peer, [&] {
            return game::CommonVars::Get().netRunner && game::CommonVars::Get().netRunner->IsInSession() &&
                   peer.world->ActiveScene().name == "Menu";
        })) << record.username << " did not reach the menu";
        return peer;
    }

    // Steps every peer until `done`, read with the peer's world current,
    // holds; the web client may deliver replies in between.
    bool RunUntil(Peer& p, const std::function<bool()>& done, int maxFrames = 3000) {
        return RunClusterUntil(cluster, *p.world, done, maxFrames);
    }

    std::unique_ptr<backend::LocalBackend> server;
    plat::net::Cluster cluster;
    std::vector<std::unique_ptr<Peer>> peers;
};

}  // namespace testing_support
