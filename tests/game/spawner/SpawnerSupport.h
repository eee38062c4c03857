#pragma once
// Peers of one level session in one process, on the spawner's test level:
// four spawn points, item, wall, monster and car points, three car-room
// doors, and stand-in templates for the player, items, monsters and a car.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/NetCallbacks.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/Player.h"
#include "game/world/Entity.h"
#include "game/world/Item.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"
#include "game/core/SessionIdentity.h"

namespace spawner_test {

namespace net = plat::net;
using game::ObjectSpawner;
using game::Player;
using game::Item;
using game::Entity;

inline plat::Json ReadFixture(const std::string& name) { return testing_support::ReadFixtureJson("spawner/" + name); }

inline void PutFixtures(plat::World& world, const std::string& sceneName) {
    for (const char* name : {"Player", "Exit", "Flashlight", "SquirtGun", "Chips", "Poster", "MonsterChips", "KnifeHit",
                             "Smiler", "Wretch", "Car"})
        world.GetAssets().PutJson(std::string("Test/Spawner/") + name + ".json", ReadFixture(std::string(name) + ".json"));
    plat::Json scene = ReadFixture("Level.scene");
    scene["scene"] = sceneName;
    world.GetAssets().PutJson("Test/Spawner/Level.scene", scene);
}

struct Peer {
    std::unique_ptr<plat::World> world;
    plat::Ref<net::NetworkRunner> runner;
    std::string user;

    net::NetworkRunner& R() const { return *runner.Get(); }
    ObjectSpawner* Spawner() const { return world->FindObjectOfType<ObjectSpawner>(); }
    // The player this peer has input authority over.
    Player* Local() const {
        for (Player* p : world->FindObjectsOfType<Player>())
            if (p->HasInputAuthority()) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> All() const {
        return world->FindObjectsOfType<T>();
    }
};

class Session {
public:
    explicit Session(uint64_t seedBase = 1, std::string scene = "Spawner Test")
        : seedBase(seedBase), sceneName(std::move(scene)) {}

    // A peer on the test level, not yet in the session.
    Peer& Add(const std::string& user) {
        auto p = std::make_unique<Peer>();
        p->user = user;
        p->world = testing_support::MakeGameWorld(seedBase + peers.size());
        cluster.Add(*p->world);
        PutFixtures(*p->world, sceneName);
        EXPECT_TRUE(p->world->LoadSceneFileNow("Test/Spawner/Level.scene"));
        p->world->Step(1);
        game::AccountInfo& account = game::AccountInfo::Get();
        account.username = user;
        account.id = "id-" + user;
        auto* holder = p->world->CreateGameObject("Net");
        auto* runner = holder->AddComponent<net::NetworkRunner>();
        runner->SetLocalIdentity(game::MakeIdentity(user, "5", false, false));
        runner->SetProvideInput(true);
        auto* callbacks = holder->AddComponent<game::NetCallbacks>();
        runner->AddCallbacks(callbacks);
        p->runner.Reset(runner);
        game::CommonVars::Get().netRunner.Reset(runner);
        peers.push_back(std::move(p));
        return *peers.back();
    }

    // Joins the session and lets the join settle on every peer.
    bool Join(Peer& p) {
        p.world->MakeCurrent();
        (void)p.R().StartGame(testing_support::SharedArgs(p.user, "Spawner Test#0"));
        bool in = cluster.RunUntil([&] { return p.runner && p.runner->IsInSession() && p.Local(); }, 120);
        cluster.Step(3);
        return in;
    }

    Peer& AddAndJoin(const std::string& user) {
        Peer& p = Add(user);
        EXPECT_TRUE(Join(p)) << user << " did not get into the session";
        return p;
    }

    // Runs the round-start batch of a peer, as its player's round start does.
    void Batch(Peer& p, const std::string& car = "No Car Default") {
        p.world->MakeCurrent();
        Player* me = p.Local();
        ASSERT_NE(me, nullptr);
        p.Spawner()->SpawnItemsAndEntities(p.R().LocalPlayer(), car, me);
    }

    void Step(int frames) { cluster.Step(frames); }

    net::Cluster cluster;
    std::vector<std::unique_ptr<Peer>> peers;

private:
    uint64_t seedBase;
    std::string sceneName;
};

}  // namespace spawner_test
