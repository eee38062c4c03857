#pragma once
// Peers of the shared session of the real "Level 0" in one process, each in
// its round with the real player template, its hands and its store; the
// helpers aim the camera with the mouse and press keys the way a player does.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/backend/BackendFixture.h"
#include "apps/backend/LocalBackend.h"
#include "apps/backend/TestDeployment.h"
#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/NetCallbacks.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/Inventory.h"
#include "game/world/InventoryUtil.h"
#include "game/world/Item.h"
#include "platform/core/World.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"
#include "game/core/SessionIdentity.h"

namespace inventory_test {

namespace net = plat::net;
using game::CommonVars;
using game::Inventory;
using game::InventoryUtil;
using game::Item;
using game::Items;
using game::Player;
using game::UIStuff;

struct Peer {
    std::string user;
    std::unique_ptr<plat::World> world;
    plat::Ref<net::NetworkRunner> runner;

    template <class F>
    auto In(F&& f) {
        plat::CurrentWorldScope scope(*world);
        return f();
    }
    Player* Mine() {
        plat::CurrentWorldScope scope(*world);
        return CommonVars::Get().ourPlayer.Get();
    }
    Inventory& Hands() { return *Mine()->GetComponent<Inventory>(); }
    InventoryUtil& Store() { return *Mine()->GetComponent<InventoryUtil>(); }
    net::NetworkObject* Find(net::NetworkId id) { return runner ? runner->FindObject(id) : nullptr; }
    plat::Transform& Camera() { return *Mine()->GetTransform().Find("Camera Root/Look Root/Player Camera"); }
};

class InventoryPeers : public ::testing::Test {
protected:
    // The local backend on loopback that the store uploads to.
    void SetUp() override {
        std::string error;
        server = testing_support::StartLocalBackend(&error);
        ASSERT_TRUE(server) << error;
    }
    void TearDown() override {
        peers.clear();
        testing_support::StopLocalBackend(server);
    }

    // A peer on "Level 0" in the shared session of the level, in its round;
    // `rank` is the account's rank and the session's identity of it.
    Peer& AddPeer(const std::string& user, const std::string& inventory = "0&0&0&0&0&100",
                  const std::string& rank = "5") {
        auto p = std::make_unique<Peer>();
        p->user = user;
        p->world = testing_support::MakeGameWorld(peers.size() + 1);
        plat::World& w = *p->world;
        cluster.Add(w);
        backend::Account record;
        record.id = "id-" + user;
        record.username = user;
        record.rank = rank == "A" ? "A" : "5000";
        record.inventory = inventory;
        EXPECT_TRUE(server->Seed(record));
        EXPECT_TRUE(game::BackendSettings::Get().Use(testing_support::TestDeployment(server->Port()),
                                                     testing_support::kTestCosts));
        EXPECT_TRUE(w.LoadSceneNow(level));
        if (!levelMonsters) testing_support::WithoutLevelMonsters(w);
        game::AccountInfo& account = game::AccountInfo::Get();
        account.id = record.id;
        account.username = user;
        account.rank = rank;
        account.inventory = inventory;
        account.equipped_skins = {"M,red,red,red,red,red,None", "Gold", "Neon"};
        auto* holder = w.CreateGameObject("Runner");
        w.MarkPersistent(holder);
        auto* callbacks = holder->AddComponent<game::NetCallbacks>();
        auto* runner = holder->AddComponent<net::NetworkRunner>();
        runner->AddCallbacks(callbacks);
        runner->SetProvideInput(true);
        runner->SetLocalIdentity(game::MakeIdentity(user, rank, rank == "A", false));
        p->runner.Reset(runner);
        CommonVars::Get().netRunner = p->runner;
        w.Step(1);
        (void)runner->StartGame(testing_support::SharedArgs(user, "Scenes/Levels/" + level + "#0"));
        Peer& peer = *p;
        peers.push_back(std::move(p));
        EXPECT_TRUE(cluster.RunUntil([&] { return peer.runner->IsInSession() && peer.Mine(); }, 600)) << user;
        EXPECT_TRUE(cluster.RunUntil(
            [&] {
                Player* me = peer.Mine();
                return me && me->gameStarted.Get() && peer.Hands().filled;
            },
            60 * 30))
            << user << " did not start the round";
        Frames(30);
        return peer;
    }

    void Frames(int n) { cluster.Step(n); }
    void Seconds(double s) { testing_support::StepSeconds(cluster, s); }
    bool Until(const std::function<bool()>& done, int frames = 600) { return cluster.RunUntil(done, frames); }

    // A point on the floor `ahead` metres in front of the peer's player.
    static plat::Vector3 Ahead(Peer& p, float ahead) {
        return p.In([&] {
            const plat::Transform& t = p.Mine()->GetTransform();
            plat::Vector3 f = t.Forward();
            f.y = 0;
            return t.Position() + f * ahead;
        });
    }

    // An item of `templ` spawned by `owner`, as the level's spawner does.
    net::NetworkId SpawnItem(Peer& owner, const std::string& templ, plat::Vector3 at, float charge) {
        net::NetworkId id = owner.In([&] {
            net::NetworkObject* o = owner.runner->Spawn(templ, at, plat::Quaternion::Identity(), net::PlayerRef::None,
                                                        [&](net::NetworkRunner&, net::NetworkObject& obj) {
                                                            obj.GetComponent<Item>()->charge = charge;
                                                        });
            return o ? o->Id() : net::NetworkId{0};
        });
        EXPECT_NE(id, 0u);
        Seconds(1.5);  // entry, its first second
        return id;
    }

    // Moves the mouse until the peer's camera looks at `target`.
    bool LookAt(Peer& p, plat::Vector3 target) {
        for (int i = 0; i < 600; ++i) {
            const auto [pitchError, yawError] = p.In([&] {
                const plat::Transform& cam = p.Camera();
                plat::Vector3 want = target - cam.Position();
                const float len = std::sqrt(want.x * want.x + want.y * want.y + want.z * want.z);
                want = want * (1.0f / len);
                const plat::Vector3 f = cam.Forward();
                const float pitch = std::asin(std::clamp(want.y, -1.0f, 1.0f)) - std::asin(std::clamp(f.y, -1.0f, 1.0f));
                const float yaw = std::atan2(want.x, want.z) - std::atan2(f.x, f.z);
                return std::pair{pitch, yaw};
            });
            if (std::abs(pitchError) < 0.02f && std::abs(yawError) < 0.02f) return true;
            const float dy = std::clamp(pitchError * 20.0f, -3.0f, 3.0f);
            const float dx = std::clamp(-yawError * 20.0f, -3.0f, 3.0f);
            p.In([&] { p.world->GetInput().QueueMouseDelta({-dx, dy}); });
            Frames(1);
        }
        return false;
    }

    // One press of a key, then a few frames for the ticks to carry it.
    void Tap(Peer& p, plat::KeyCode key, int frames = 5) {
        p.In([&] { p.world->GetInput().QueueTap(key); });
        Frames(frames);
    }

    std::string level = "Level 0";  // the level every peer joins
    bool levelMonsters = true;      // false: the level's spawner adds no monsters (see WithoutLevelMonsters)
    std::unique_ptr<backend::LocalBackend> server;
    net::Cluster cluster;
    std::vector<std::unique_ptr<Peer>> peers;
};

}  // namespace inventory_test
