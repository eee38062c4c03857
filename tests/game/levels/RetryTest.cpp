// Trying again after a death in the shipped "Level 0", alone, as a player
// does it: public play from the menu, a Duller catches the player far from
// the spawn, and "TRY AGAIN" on the lose panel wakes the player at a spawn
// point of a fresh round, with the level's Dullers far away and none of
// them coming for the player who stays there.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/core/CommonVars.h"
#include "game/core/NetManager.h"
#include "game/core/Player.h"
#include "game/world/Entity.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/Driver.h"
#include "support/GamePeers.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"

namespace {

using game::CommonVars;
using game::Entity;
using game::Player;
namespace net = plat::net;

constexpr const char* kTryAgain = "Level Interface/HUD/LosePanel/TryAgain";

struct Peer : testing_support::GamePeer {
    plat::Ref<game::NetManager> manager;
};

class RetryTest : public testing_support::GamePeersTest<Peer> {
protected:
    void TearDown() override {
        if (server) server->Stop();
        testing_support::GamePeersTest<Peer>::TearDown();
    }

    // A player whose next level is "Level 0", past the start-up and in the
    // menu's session.
    Peer& AddPeer(const std::string& user) {
        backend::Account record;
        record.id = "id-" + user;
        record.username = user;
        record.email = user + "@example.invalid";
        record.rank = "1500";
        record.equipped = "M,red,red,red,red,red,None";
        record.nextLevel = "Scenes/Levels/Level 0";
        return InTheMenu(record, 11);
    }

    // The peer's player is in its round in the level with the level's monsters.
    bool InTheRound(Peer& p) {
        return RunUntil(p, [&] {
            Player* me = p.Mine();
            return testing_support::InSessionOn(*p.world, "Level 0") && me && me->gameStarted.Get() &&
                   p.world->FindObjectsOfType<Entity>().size() == 2;
        }, 60 * 30);
    }

    std::vector<plat::Vector3> SpawnPoints(Peer& p) {
        return p.In([&] {
            std::vector<plat::Vector3> out;
            for (plat::Transform* t : p.world->FindWithTag("Respawn")->transform.Children()) out.push_back(t->Position());
            return out;
        });
    }
    plat::Vector3 MyPosition(Peer& p) { return p.In([&] { return p.Mine()->GetTransform().Position(); }); }
    float NearestDuller(Peer& p) {
        return p.In([&] {
            float nearest = 1e9f;
            for (Entity* e : p.world->FindObjectsOfType<Entity>())
                nearest = std::min(nearest, plat::Distance(e->GetTransform().Position(), p.Mine()->GetTransform().Position()));
            return nearest;
        });
    }
};

TEST_F(RetryTest, TryAgainWakesThePlayerAtTheSpawnOfAFreshRoundAwayFromTheDullers) {
    Peer& ann = AddPeer("ann");
    ann.In([&] { ann.manager->CheckUserInfoThenLoadLevel(-1, net::StartArgs{}, true, false); });
    ASSERT_TRUE(InTheRound(ann));

    // Ann steps in front of a Duller, out in the level, and it catches her.
    ann.In([&] {
        const plat::Transform& duller = ann.world->FindObjectsOfType<Entity>()[0]->GetTransform();
        ann.Mine()->TeleportTo(duller.Position() + duller.Forward() * 1.5f, plat::Quaternion::Identity());
    });
    ASSERT_TRUE(RunUntil(ann, [&] { return ann.ui->Visible(kTryAgain); }, 60 * 60)) << "the Duller did not catch her";

    // She tries again: a fresh round of the level, at a spawn point.
    ASSERT_TRUE(ann.In([&] { return ann.ui->Click(kTryAgain); }));
    ASSERT_TRUE(RunUntil(ann, [&] { return ann.Mine() && !ann.ui->Visible(kTryAgain); }, 60 * 30));
    ASSERT_TRUE(InTheRound(ann));
    bool atASpawnPoint = false;
    for (plat::Vector3 s : SpawnPoints(ann)) atASpawnPoint = atASpawnPoint || plat::Distance(MyPosition(ann), s) < 0.5f;
    EXPECT_TRUE(atASpawnPoint);
    EXPECT_GT(NearestDuller(ann), 10.0f);

    // She stays where she woke for half a minute and nothing finds her.
    testing_support::StepSeconds(cluster, 30);
    ann.In([&] {
        ASSERT_NE(ann.Mine(), nullptr) << "a Duller killed her at the spawn";
        EXPECT_FLOAT_EQ(ann.Mine()->hp.Get(), 100);
        for (Entity* e : ann.world->FindObjectsOfType<Entity>())
            EXPECT_EQ(e->myState.Get(), Entity::EntityState::Patrolling);
    });
}

}  // namespace
