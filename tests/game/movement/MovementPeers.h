#pragma once
// Peers of one level session in one process, each with an input manager,
// the runner callbacks that pack the input of each tick, a floor, the HUD
// pieces that movement and the eye write, and a player spawned from the
// movement fixture template.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/ControllerKCC.h"
#include "game/core/InputManager.h"
#include "game/core/NetCallbacks.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/Eye.h"
#include "platform/anim/Animation.h"
#include "platform/core/World.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/Text.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"
#include "game/core/SessionIdentity.h"

namespace movement_test {

namespace net = plat::net;
using game::CommonVars;
using game::ControllerKCC;
using game::Player;
using game::UIStuff;

inline plat::Json ReadFixture(const std::string& name) { return testing_support::ReadFixtureJson("movement/" + name); }

inline constexpr const char* kPlayerTemplate = "Movement/Player.json";

struct Peer {
    std::unique_ptr<plat::World> world;
    plat::Ref<net::NetworkRunner> runner;
    plat::Ref<game::InputManager> input;
    plat::Ref<net::NetworkObject> player;  // this peer's own player
    std::string user;

    // Runs with this peer's world current (the per-peer records follow it).
    template <class F>
    auto In(F&& f) {
        world->MakeCurrent();
        return f();
    }
    plat::Input& Keys() { return world->GetInput(); }
    // This peer's copy of a player object.
    net::NetworkObject* Copy(net::NetworkId id) { return runner ? runner->FindObject(id) : nullptr; }
    ControllerKCC* Kcc(net::NetworkId id) {
        net::NetworkObject* o = Copy(id);
        return o ? o->GetComponent<ControllerKCC>() : nullptr;
    }
    ControllerKCC& Mine() { return *player->GetComponent<ControllerKCC>(); }
    plat::Vector3 Position(net::NetworkId id) {
        net::NetworkObject* o = Copy(id);
        return o ? o->gameObject->transform.Position() : plat::Vector3{};
    }
};

class MovementPeers : public ::testing::Test {
protected:
    // A peer in the session "Level 0#0", with a floor and the HUD.
    Peer& AddPeer(double frameDt = 1.0 / 60.0) {
        auto p = std::make_unique<Peer>();
        p->user = "player" + std::to_string(peers.size() + 1);
        plat::WorldOptions o;
        o.frameDt = frameDt;
        p->world = testing_support::MakeGameWorld(peers.size() + 1, o);
        cluster.Add(*p->world);
        plat::World& w = *p->world;
        for (const char* f : {"Player.json", "Hud.json", "Blink.anim.json", "HeadBob.controller.json"})
            w.GetAssets().PutJson(std::string("Movement/") + f, ReadFixture(f));
        EXPECT_TRUE(w.LoadSceneFileNow("Movement/Hud.json"));
        UIStuff& ui = UIStuff::Get();
        plat::GameObject* bar = w.Find("Energy Bar");
        ui.energyBar.Reset(bar->GetComponent<plat::ui::Image>());
        ui.energyPercentage.Reset(w.Find("Energy Bar/Percentage")->GetComponent<plat::ui::Text>());
        ui.eyeAnimator.Reset(w.Find("Eye")->GetComponent<plat::Animator>());

        auto* players = w.CreateGameObject("Players");
        players->SetTag("PlayersParent");
        CommonVars::Get().playersParent.Reset(&players->transform);
        auto* inputHolder = w.CreateGameObject("InputManager");
        p->input.Reset(inputHolder->AddComponent<game::InputManager>());
        CommonVars::Get().inputManager = p->input;
        game::AccountInfo::Get().username = p->user;
        game::AccountInfo::Get().rank = rankText;

        auto* holder = w.CreateGameObject("Runner");
        auto* callbacks = holder->AddComponent<game::NetCallbacks>();
        auto* runner = holder->AddComponent<net::NetworkRunner>();
        runner->AddCallbacks(callbacks);
        runner->SetProvideInput(true);
        runner->SetLocalIdentity(game::MakeIdentity(p->user, "5", false, false));
        p->runner.Reset(runner);
        CommonVars::Get().netRunner = p->runner;
        w.Step(1);

        (void)p->runner->StartGame(testing_support::SharedArgs(p->user, "Level 0#0"));
        Peer& peer = *p;
        peers.push_back(std::move(p));
        EXPECT_TRUE(cluster.RunUntil([&] { return peer.runner->IsInSession(); }, 120)) << peer.user;
        return peer;
    }

    // Spawns the peer's own player at `where` and steps until its round has
    // started (controls on).
    net::NetworkId SpawnPlayer(Peer& p, plat::Vector3 where) {
        p.world->MakeCurrent();
        net::NetworkRunner& r = *p.runner;
        net::NetworkObject* o = r.Spawn(kPlayerTemplate, where, plat::Quaternion::Identity(), r.LocalPlayer());
        EXPECT_NE(o, nullptr);
        if (!o) return 0;
        o->GetComponent<Player>()->posToSpawnToPosition = where;
        p.player.Reset(o);
        const net::NetworkId id = o->Id();
        EXPECT_TRUE(cluster.RunUntil(
            [&] {
                p.world->MakeCurrent();
                ControllerKCC& k = p.Mine();
                return k.Enabled() && p.player->GetComponent<Player>()->gameStarted.Get();
            },
            120));
        cluster.Step(10);
        return id;
    }

    void Hold(Peer& p, std::initializer_list<plat::KeyCode> keys, bool down = true) {
        for (plat::KeyCode k : keys) p.Keys().QueueKey(k, down);
    }

    std::string rankText;  // the account rank of peers added from now on
    net::Cluster cluster;
    std::vector<std::unique_ptr<Peer>> peers;
};

}  // namespace movement_test
