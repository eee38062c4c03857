#pragma once
// Peers of one level session in one process: each a game world on a small
// test scene (a floor, the interface, whatever the test adds), all on one
// in-process session service, stepped together on the fixed clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/Inventory.h"
#include "game/world/InventoryUtil.h"
#include "game/world/Item.h"
#include "platform/core/World.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/Text.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"
#include "support/SessionArgs.h"
#include "game/core/SessionIdentity.h"

namespace world_test {

namespace net = plat::net;
using game::CommonVars;
using game::Item;
using game::Items;
using game::Player;
using testing_support::TextOf;

// A player object as the level needs it here: a body whose box raises
// triggers, the store and the inventory.
inline const char* kPlayer = "Test/Player.json";
inline const char* kPlayerJson = R"({"objects": [{"id": 1, "name": "Player", "tag": "Player", "components": [
    {"type": "NetworkObject"}, {"type": "Player"},
    {"type": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false}},
    {"type": "BoxCollider", "fields": {"size": [0.5, 1.8, 0.5], "center": [0, 0.9, 0]}},
    {"type": "NetworkTransform"},
    {"type": "InventoryUtil", "fields": {"overallCapacity": 20, "almondWaterVolumeInInventory": 2,
        "healthKitVolumeInInventory": 3, "marshmallowVolumeInInventory": 1}},
    {"type": "Inventory"}]}]})";

struct Peer {
    std::unique_ptr<plat::World> world;
    plat::Ref<net::NetworkRunner> runner;
    std::string user;
    bool shared = true;  // on the cluster's service; else on a service of its own

    net::NetworkRunner& R() { return *runner.Get(); }
    bool InSession() const { return runner && runner->IsInSession(); }
    CommonVars& Vars() {
        plat::CurrentWorldScope scope(*world);
        return CommonVars::Get();
    }
    template <class T>
    T* Find(net::NetworkId id) {
        net::NetworkObject* o = runner ? runner->FindObject(id) : nullptr;
        return o ? o->GetComponent<T>() : nullptr;
    }
    Item* ItemOf(net::NetworkId id) { return Find<Item>(id); }
};

class WorldTest : public ::testing::Test {
protected:
    // The scene "name" with a floor at y = 0 and the interface; `objects`
    // are more scene objects (ids from 100).
    static plat::Json SceneJson(const std::string& name, const plat::Json& objects) {
        plat::Json scene = plat::Json::parse(R"({"objects": [
            {"id": 1, "name": "Interface", "instance": "Templates/UI/Interface.json"},
            {"id": 2, "name": "Floor", "transform": {"p": [0, -0.5, 0]},
             "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
            {"id": 3, "name": "Vehicles", "tag": "VehiclesParent"}]})");
        scene["scene"] = name;
        for (const auto& o : objects) scene["objects"].push_back(o);
        return scene;
    }

    Peer& AddPeer(const std::string& sceneName, const plat::Json& objects = plat::Json::array(), bool shared = true) {
        auto p = std::make_unique<Peer>();
        p->user = "player" + std::to_string(peers.size() + 1);
        p->world = testing_support::MakeGameWorld(peers.size() + 1);
        plat::World& w = *p->world;
        p->shared = shared;
        if (shared) cluster.Add(w);
        w.GetAssets().PutJson(kPlayer, plat::Json::parse(kPlayerJson));
        const std::string path = "Scenes/Test/" + sceneName + ".scene";
        w.GetAssets().PutJson(path, SceneJson(sceneName, objects));
        EXPECT_TRUE(w.LoadSceneFileNow(path));
        AttachRunner(*p);
        peers.push_back(std::move(p));
        return *peers.back();
    }

    // A runner in the peer's active scene, as the peer's own player.
    static void AttachRunner(Peer& p) {
        auto* r = p.world->CreateGameObject("Runner")->AddComponent<net::NetworkRunner>();
        r->SetLocalIdentity(game::MakeIdentity(p.user, "5", false, false));
        p.runner.Reset(r);
    }

    void Join(Peer& p, const std::string& session = "Room") {
        p.world->MakeCurrent();
        plat::Async<net::StartResult> started = p.R().StartGame(testing_support::SharedArgs(p.user, session));
        auto in = [&] { return p.InSession(); };
        const bool joined = p.shared ? cluster.RunUntil(in, 120) : p.world->RunUntil(in, 120);
        ASSERT_TRUE(joined) << p.user << " did not get in: "
                            << (started.IsDone() ? net::ToString(started.Value().reason) : "");
        if (p.shared) cluster.Step(2);
        else p.world->Step(2);
    }

    // The peer's own player, spawned with its input authority.
    Player* SpawnPlayer(Peer& p, plat::Vector3 at = {5, 0, 5}) {
        p.world->MakeCurrent();
        net::NetworkObject* o = p.R().Spawn(kPlayer, at, plat::Quaternion::Identity(), p.R().LocalPlayer());
        EXPECT_NE(o, nullptr);
        return o ? o->GetComponent<Player>() : nullptr;
    }

    // An item template spawned by `owner` (state authority), with an optional
    // change before its entry steps run.
    net::NetworkId SpawnItem(Peer& owner, const std::string& templ, plat::Vector3 at,
                             const std::function<void(Item&)>& before = {}) {
        owner.world->MakeCurrent();
        net::NetworkObject* o = owner.R().Spawn(templ, at, plat::Quaternion::Identity(), net::PlayerRef::None,
                                                [&](net::NetworkRunner&, net::NetworkObject& obj) {
                                                    if (before) before(*obj.GetComponent<Item>());
                                                });
        EXPECT_NE(o, nullptr);
        return o ? o->Id() : 0;
    }

    void Step(int frames) { cluster.Step(frames); }
    void StepSeconds(double seconds) { testing_support::StepSeconds(cluster, seconds); }

    static bool Shown(const plat::Ref<plat::GameObject>& o) { return o && o->ActiveInHierarchy(); }

    net::Cluster cluster;
    std::vector<std::unique_ptr<Peer>> peers;
};

}  // namespace world_test
