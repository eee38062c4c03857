#pragma once
// Peers of the shared session of the real "Level 0" in one process, each in
// its round with the real player template, its hands and its store; the
// helpers aim the camera with the mouse and press keys the way a player does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
#include "support/GamePeers.h"
#include "support/GameWorld.h"

namespace inventory_test {

namespace net = plat::net;
using game::CommonVars;
using game::Inventory;
using game::InventoryUtil;
using game::Item;
using game::Items;
using game::Player;
using game::UIStuff;

struct Peer : testing_support::GamePeer {
    Inventory& Hands() { return *Mine()->GetComponent<Inventory>(); }
    InventoryUtil& Store() { return *Mine()->GetComponent<InventoryUtil>(); }
    net::NetworkObject* Find(net::NetworkId id) { return runner ? runner->FindObject(id) : nullptr; }
    plat::Transform& Camera() { return *Mine()->GetTransform().Find("Camera Root/Look Root/Player Camera"); }
};

// The local backend on loopback that the store uploads to, and the peers.
class InventoryPeers : public testing_support::GamePeersTest<Peer> {
protected:
    // A peer on "Level 0" in the shared session of the level, in its round;
    // `rank` is the account's rank and the session's identity of it.
    Peer& AddPeer(const std::string& user, const std::string& inventory = "0&0&0&0&0&100",
                  const std::string& rank = "5") {
        Peer& peer = NewPeer(user, peers.size() + 1);
        plat::World& w = *peer.world;
        const backend::Account record = SeedAccount(peer, rank == "A" ? "A" : "5000", inventory);
        EXPECT_TRUE(w.LoadSceneNow(level));
        if (!levelMonsters) testing_support::WithoutLevelMonsters(w);
        LogIn(peer, record, rank, skins);
        testing_support::StartSharedRunner(peer, "Scenes/Levels/" + level + "#0", rank, rank == "A");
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
    bool LookAt(Peer& p, plat::Vector3 target) { return testing_support::LookWithMouse(cluster, p, target); }

    // One press of a key, then a few frames for the ticks to carry it.
    void Tap(Peer& p, plat::KeyCode key, int frames = 5) {
        p.In([&] { p.world->GetInput().QueueTap(key); });
        Frames(frames);
    }

    std::string level = "Level 0";  // the level every peer joins
    bool levelMonsters = true;      // false: the level's spawner adds no monsters (see WithoutLevelMonsters)
    // The account's equipped skins (avatar, knife, wall mask, car...).
    std::vector<std::string> skins = {"M,red,red,red,red,red,None", "Gold", "Neon"};
};

}  // namespace inventory_test
