// Trying again after a death in the shipped "Level 0", alone, as a player
// does it: public play from the menu, a Duller catches the player far from
// the spawn, and "TRY AGAIN" on the lose panel wakes the player at a spawn
// point of a fresh round, with the level's Dullers far away and none of
// them coming for the player who stays there. Offline (the start-up scene's
// offline choice, then single player) the same button starts the level
// again on its own, without a word to the backend; so does "CONTINUE" after
// an exit, with the level the exit leads to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/account/StartupFixture.h"
#include "game/core/CommonVars.h"
#include "game/levels/LevelList.h"
#include "game/core/NetManager.h"
#include "game/core/Player.h"
#include "game/world/Entity.h"
#include "game/world/Item.h"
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
constexpr const char* kContinue = "Level Interface/HUD/WinPanel/Continue";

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

// An offline player, from the start-up scene's offline choice to a round of
// "Level 0" through the menu's single player.
class OfflineRetryTest : public testing_support::StartupTest {
protected:
    Player* Me() const { return CommonVars::Get().ourPlayer.Get(); }
    net::NetworkRunner* Runner() const { return CommonVars::Get().netRunner.Get(); }
    bool InTheRound() {
        return WaitUntil([&] {
            return testing_support::InSessionOn(*world, "Level 0") && Me() && Me()->gameStarted.Get() &&
                   world->FindObjectsOfType<Entity>().size() == 2;
        });
    }
    bool InARoundOf(const std::string& level) {
        return WaitUntil([&] { return testing_support::InSessionOn(*world, level) && Me() && Me()->gameStarted.Get(); });
    }
    void PlayLevel0Offline() {
        server->SetFile("discounts.txt", "&NO DISCOUNTS");  // the menu shop's file, as deployed
        Open();
        ASSERT_TRUE(Press("Menu/Offline"));
        world->Step(1);
        ASSERT_TRUE(ui->Click("Interface/YesNoPanel/Window/Yes"));
        ASSERT_TRUE(WaitUntil([&] { return testing_support::StartMenuShown(*world); }));
        ASSERT_TRUE(ui->Click("MainMenu/SinglePlayer"));
        ASSERT_TRUE(InTheRound());
    }
    // A Duller out in the level catches the player who steps in front of it.
    void KilledByADuller() {
        const plat::Transform& duller = world->FindObjectsOfType<Entity>()[0]->GetTransform();
        Me()->TeleportTo(duller.Position() + duller.Forward() * 1.5f, plat::Quaternion::Identity());
        ASSERT_TRUE(WaitUntil([&] { return ui->Visible(kTryAgain); }, 60)) << "the Duller did not catch the player";
    }
    // The player walks into the level's no-clip point with the forward key;
    // returns the level it leads to.
    std::string LeaveThroughTheNoClipPoint() {
        game::Item* exit = nullptr;
        for (game::Item* item : world->FindObjectsOfType<game::Item>())
            if (item->isExit && item->itemName == game::Items::NoClipPoint) exit = item;
        if (!exit) {
            ADD_FAILURE() << "Level 0 holds no no-clip point";
            return {};
        }
        const plat::Vector3 target = exit->GetTransform().Position();
        plat::Vector3 away{-target.x, 0, -target.z};
        const float length = std::sqrt(away.x * away.x + away.z * away.z);
        away = length > 1e-3f ? away * (1.0f / length) : plat::Vector3{0, 0, 1};
        Me()->TeleportTo({target.x + away.x * 2.0f, 0.05f, target.z + away.z * 2.0f},
                         plat::Quaternion::LookRotation({-away.x, 0, -away.z}));
        world->Step(10);
        world->GetInput().QueueKey(plat::KeyCode::W, true);
        EXPECT_TRUE(WaitUntil([&] { return ui->Visible(kContinue); }, 20)) << "walking into the exit did not win";
        world->GetInput().QueueKey(plat::KeyCode::W, false);
        return leveltest::LevelOfKey(CommonVars::Get().nextLevel);
    }
};

TEST_F(OfflineRetryTest, TryAgainStartsAFreshRoundOfTheLevelOfflineWithoutTheBackend) {
    PlayLevel0Offline();
    KilledByADuller();
    plat::Ref<Player> dead(Me());
    const size_t requestsBefore = server->Requests().size();
    panels.clear();

    ASSERT_TRUE(ui->Click(kTryAgain));
    ASSERT_TRUE(WaitUntil([&] { return !dead && Me() && !ui->Visible(kTryAgain); }))
        << "no fresh round began; the error panel read: " << (panels.empty() ? "<none>" : panels.back());
    ASSERT_TRUE(InTheRound());
    EXPECT_EQ(Runner()->Mode(), net::GameMode::Single);
    EXPECT_TRUE(game::AccountInfo::Get().offlineMode);
    EXPECT_FLOAT_EQ(Me()->hp.Get(), 100);
    EXPECT_FALSE(CommonVars::Get().died);
    EXPECT_EQ(panels, std::vector<std::string>{});
    EXPECT_EQ(server->Requests().size(), requestsBefore) << "offline, the backend was asked";
}

TEST_F(OfflineRetryTest, ContinueAfterAnExitStartsTheNextLevelOfflineWithoutTheBackend) {
    PlayLevel0Offline();
    const size_t requestsBefore = server->Requests().size();
    panels.clear();
    toasts.clear();
    const std::string next = LeaveThroughTheNoClipPoint();
    ASSERT_FALSE(next.empty());
    ASSERT_NE(next, "Level 0");

    ASSERT_TRUE(WaitUntil([&] { return !LoadingShown(); }, 20));
    ASSERT_TRUE(ui->Click(kContinue)) << "CONTINUE is covered; panels: " << testing::PrintToString(panels);
    ASSERT_TRUE(InARoundOf(next)) << "the error panel read: " << (panels.empty() ? "<none>" : panels.back());
    EXPECT_EQ(Runner()->Mode(), net::GameMode::Single);
    EXPECT_EQ(panels, std::vector<std::string>{});
    EXPECT_EQ(std::count(toasts.begin(), toasts.end(), S().errorUsernameDoesntExist), 0);
    EXPECT_EQ(server->Requests().size(), requestsBefore) << "offline, the backend was asked";
}

}  // namespace
