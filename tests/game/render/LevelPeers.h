#pragma once
// Peers of the shared session of the real "Level 0" in one process, each
// with the level's own spawner and a runner kept across loads as the
// start-up scene keeps it; each peer's pipeline records what it draws.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/render/RenderPipeline.h"
#include "support/GamePeers.h"
#include "support/GameWorld.h"

namespace leveltest {

namespace net = plat::net;
using game::CommonVars;
using game::Player;
using Kind = plat::RenderRecord::Kind;

struct Peer : testing_support::GamePeer {
    plat::RenderRecorder recorder;

    // The cameras one frame drew to the screen, in order.
    std::vector<std::string> ScreenCameras(net::Cluster& cluster) {
        recorder.records.clear();
        cluster.Step(1);
        std::vector<std::string> out;
        for (const auto* r : recorder.OfKind(Kind::BeginCamera))
            if (r->depth == 0 && r->target.empty()) out.push_back(r->camera);
        return out;
    }
};

class LevelPeersTest : public ::testing::Test {
protected:
    ~LevelPeersTest() override {
        for (auto& p : peers) {
            plat::CurrentWorldScope scope(*p->world);
            if (p->world->State<plat::RenderPipeline>().Backend() == &p->recorder)
                p->world->State<plat::RenderPipeline>().SetBackend(nullptr);
        }
    }

    // A peer on "Level 0" in the shared session of the level, its runner
    // kept across loads as the start-up scene keeps it.
    // `before` runs on the new world before the level loads.
    Peer& AddPeer(const std::string& user, const std::function<void(plat::World&)>& before = {},
                  const std::string& avatar = "M,red,red,red,red,red,None") {
        auto p = std::make_unique<Peer>();
        p->user = user;
        p->world = testing_support::MakeGameWorld(peers.size() + 1);
        plat::World& w = *p->world;
        if (before) before(w);
        cluster.Add(w);
        EXPECT_TRUE(w.LoadSceneNow("Level 0"));
        if (!levelMonsters) testing_support::WithoutLevelMonsters(w);
        if (!w.State<plat::RenderPipeline>().Backend()) w.State<plat::RenderPipeline>().SetBackend(&p->recorder);
        game::AccountInfo::Get().username = user;
        game::AccountInfo::Get().rank = "5";
        game::AccountInfo::Get().equipped_skins = {avatar};
        testing_support::StartSharedRunner(*p, "Scenes/Levels/Level 0#0");
        Peer& peer = *p;
        peers.push_back(std::move(p));
        EXPECT_TRUE(cluster.RunUntil([&] { return peer.runner->IsInSession() && peer.Mine(); }, 600)) << user;
        return peer;
    }

    // Steps until the peer's own player is in its round (controls on).
    bool InRound(Peer& p) {
        return cluster.RunUntil(
            [&] {
                Player* me = p.Mine();
                return me && me->gameStarted.Get();
            },
            60 * 30);
    }

    net::Cluster cluster;
    std::vector<std::unique_ptr<Peer>> peers;
    bool levelMonsters = true;  // false: the level's spawner adds no monsters (see WithoutLevelMonsters)
};

}  // namespace leveltest
