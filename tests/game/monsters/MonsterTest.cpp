// Monsters in the real "Level 0" with the peers of one session: the level's
// Dullers (and the Partygoers of "Level Fun =)") roam their level and leave
// the players who wake alone; the Dullers find one who goes out into the
// hall; a Duller roams the wander points, hears, chases,
// strikes and gives up; the closest player's client takes a monster over;
// strikes kill it once and it leaves chips once; a Smiler hunts only the
// player who provoked it, and only that player's client may provoke it.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "game/core/ObjectSpawner.h"
#include "game/world/EnemyTrigger.h"
#include "game/world/Entity.h"
#include "game/world/Eye.h"
#include "game/inventory/InventoryPeers.h"
#include "game/levels/LevelList.h"
#include "platform/net/NetworkTransform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/GameWorld.h"
#include "support/GameUi.h"

namespace monster_test {

// The walks out of "Level 0"'s wake-up room, one from each spawn point, in
// the order the players take them: north up the room, then east through its
// way out into the corridor round the corner, where each stops in a place of
// her own (the first go deepest, so nobody walks through another).
const std::vector<std::vector<plat::Vector3>> kLevel0WalksOut = {
    {{-6, 0.05f, -5.5f}, {-6, 0.05f, 3.2f}, {-3.1f, 0.05f, 3.2f}},
    {{-7.4f, 0.05f, -7.5f}, {-7.4f, 0.05f, 2.1f}, {-3.1f, 0.05f, 2.1f}},
    {{-9.8f, 0.05f, -7.5f}, {-9.8f, 0.05f, 3.2f}, {-3.8f, 0.05f, 3.2f}},
    {{-8.5f, 0.05f, -10}, {-8.5f, 0.05f, 2.1f}, {-3.8f, 0.05f, 2.1f}},
    {{-6.5f, 0.05f, -10}, {-6.5f, 0.05f, 3.2f}, {-4.5f, 0.05f, 3.2f}},
    {{-10.5f, 0.05f, -10}, {-10.5f, 0.05f, 2.1f}, {-4.5f, 0.05f, 2.1f}},
};

namespace {

using namespace inventory_test;
using game::Entity;
using game::EyeState;
using State = Entity::EntityState;

// A corner of "Level 0" far from every other: behind walls, out of earshot.
const plat::Vector3 kFarCorner{10.5f, 0.05f, 10.5f};

class MonsterTest : public InventoryPeers {
protected:
    // Most cases follow a monster of their own, put where they need it; the
    // level's own Dullers are the subject of the first case only.
    MonsterTest() { levelMonsters = false; }
    // A Duller spawned by `owner` at the level's first monster point and let
    // go, as the level's spawner does it.
    net::NetworkId SpawnDuller(Peer& owner, plat::Vector3 at = {-10, 0.05f, 6}) {
        const net::NetworkId id = owner.In([&] {
            net::NetworkObject* o = owner.runner->Spawn("Templates/Entities/Duller.json", at,
                                                        plat::Quaternion::Euler(0, 90, 0), owner.runner->LocalPlayer());
            if (!o) return net::NetworkId{0};
            o->ReleaseStateAuthority();
            return o->Id();
        });
        EXPECT_NE(id, 0u);
        Frames(5);
        return id;
    }
    static Entity* Monster(Peer& p, net::NetworkId id) {
        net::NetworkObject* o = p.Find(id);
        return o ? o->GetComponent<Entity>() : nullptr;
    }
    // The peer that simulates the monster, or null.
    Peer* Simulating(net::NetworkId id) {
        for (auto& p : peers)
            if (Entity* e = Monster(*p, id); e && p->In([&] { return e->HasStateAuthority(); })) return p.get();
        return nullptr;
    }
    // Puts the monster at `at` on its simulating peer; the others follow.
    void PlaceMonster(net::NetworkId id, plat::Vector3 at) {
        Peer* sim = Simulating(id);
        ASSERT_NE(sim, nullptr);
        sim->In([&] {
            Entity* e = Monster(*sim, id);
            e->GetComponent<plat::CharacterController>()->Teleport(at);
            e->GetComponent<net::NetworkTransform>()->Teleport(at, e->GetTransform().Rotation());
        });
        Frames(3);
    }
    void PlacePlayer(Peer& p, plat::Vector3 at) {
        p.In([&] { p.Mine()->TeleportTo(at, plat::Quaternion::Identity()); });
        Frames(3);
    }
    State StateOn(Peer& p, net::NetworkId id) { return p.In([&] { return Monster(p, id)->myState.Get(); }); }
    // Walks the peer's player along `route` (from where she stands) as a
    // player does: the mouse turns her towards the next corner and the
    // forward key is held while she faces it. `step` runs one frame; the walk
    // ends early when a step fails, and is false when a corner is not reached
    // within 30 s.
    bool WalkAlong(Peer& p, const std::vector<plat::Vector3>& route, const std::function<void()>& step) {
        bool forward = false;
        auto hold = [&](bool down) {
            if (down != forward) p.In([&] { p.world->GetInput().QueueKey(plat::KeyCode::W, down); });
            forward = down;
        };
        bool reached = true;
        for (size_t corner = 1; corner < route.size() && reached; ++corner) {
            reached = false;
            for (int frame = 0; frame < 60 * 30 && !reached && !HasFatalFailure(); ++frame) {
                const auto [distance, yawError] = p.In([&] {
                    const plat::Vector3 at = p.Mine()->GetTransform().Position();
                    const plat::Vector3 f = p.Camera().Forward();
                    const float want = std::atan2(route[corner].x - at.x, route[corner].z - at.z);
                    const float error = std::remainder(want - std::atan2(f.x, f.z), 2 * std::numbers::pi_v<float>);
                    return std::pair{std::hypot(route[corner].x - at.x, route[corner].z - at.z), error};
                });
                reached = distance < 0.25f;
                if (reached) break;
                p.In([&] { p.world->GetInput().QueueMouseDelta({std::clamp(yawError * 20.0f, -3.0f, 3.0f), 0}); });
                hold(std::abs(yawError) < 0.15f);
                step();
            }
        }
        hold(false);
        return reached;
    }
    float Hp(Peer& p) { return p.In([&] { return p.Mine()->hp.Get(); }); }
};

// A level with monsters of its own, and the monsters it starts with (of one
// kind, or of any of the level's kinds when empty).
struct MonsterLevel {
    std::string level;
    std::string monster;
    size_t monsters;
    std::vector<std::vector<plat::Vector3>> walksOut;  // out of the wake-up room, from the spawn points
    friend void PrintTo(const MonsterLevel& m, std::ostream* os) { *os << '"' << m.level << '"'; }
};

class LevelMonsterTest : public MonsterTest, public testing::WithParamInterface<MonsterLevel> {};

// A player wakes at every spawn point of the level while its monsters roam:
// nobody is seen, heard or struck. The wake-up room lies off every patrol
// route and out of sight of all of them; where the level has walks out of it,
// the players take them one after another with the keys and the mouse and
// wait out there: its way out turns away from the monsters' rounds.
TEST_P(LevelMonsterTest, TheMonstersRoamTheLevelAndNeverFindThePlayersWhoWakeOrWalkOutOfTheRoom) {
    const MonsterLevel& param = GetParam();
    level = param.level;
    levelMonsters = true;
    Peer& ann = AddPeer("ann");
    const std::vector<Entity*> monsters = ann.world->FindObjectsOfType<Entity>();
    ASSERT_EQ(monsters.size(), param.monsters);
    std::vector<net::NetworkId> ids;
    std::vector<std::set<size_t>> targets(monsters.size());  // the wander points each set off for
    std::vector<bool> roams;                                  // a Smiler waits where it is
    for (Entity* e : monsters) {
        if (!param.monster.empty()) {
            EXPECT_EQ(e->MonsterName(), param.monster);
        }
        ids.push_back(e->Object()->Id());
        roams.push_back(!e->IsSmiler());
    }
    std::vector<plat::Vector3> spawnPoints;
    for (plat::Transform* t : ann.world->FindWithTag("Respawn")->transform.Children()) spawnPoints.push_back(t->Position());
    const std::array others{"ben", "cat", "dan", "eve", "fay"};
    ASSERT_LE(spawnPoints.size(), others.size() + 1);
    for (size_t n = 1; n < spawnPoints.size(); ++n) {
        AddPeer(others[n - 1]);
        for (auto& p : peers) ASSERT_NE(p->Mine(), nullptr) << p->user << " was killed as the others woke";
    }
    auto flat = [](plat::Vector3 v) { return plat::Vector3{v.x, 0, v.z}; };
    std::map<size_t, Peer*> woke;  // by spawn point
    for (auto& p : peers) {
        const plat::Vector3 at = p->In([&] { return p->Mine()->GetTransform().Position(); });
        for (size_t i = 0; i < spawnPoints.size(); ++i)
            if (plat::Distance(flat(at), flat(spawnPoints[i])) < 0.3f) woke[i] = p.get();
    }
    ASSERT_EQ(woke.size(), spawnPoints.size()) << "one player at every spawn point";

    // One frame: every monster still roams; the wander points it sets off
    // for are kept where it is simulated.
    auto watch = [&] {
        Frames(1);
        for (size_t i = 0; i < ids.size(); ++i) {
            ASSERT_EQ(StateOn(ann, ids[i]), State::Patrolling) << "a " << param.monster << " found someone";
            if (Peer* sim = Simulating(ids[i]))
                sim->In([&] {
                    const Entity* e = Monster(*sim, ids[i]);
                    for (size_t w = 0; w < e->wanderPoints.size(); ++w)
                        if (plat::Distance(e->wanderPoints[w]->Position(), e->target) < 0.01f) targets[i].insert(w);
                });
        }
    };
    for (const auto& walk : param.walksOut) {
        Peer* walker = nullptr;
        for (const auto& [i, p] : woke)
            if (plat::Distance(flat(spawnPoints[i]), flat(walk.front())) < 0.3f) walker = p;
        ASSERT_NE(walker, nullptr) << "a walk from (" << walk.front().x << ", " << walk.front().z << ")";
        const bool out = WalkAlong(*walker, walk, watch);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(out) << walker->user << " did not get out of the room";
    }
    // A minute more, or half a minute once all are out of the room (the first
    // out has waited there as long as the others took): the first to wake
    // has waited close to the inactivity kick by then.
    for (int frame = 0; frame < 60 * (param.walksOut.empty() ? 60 : 30) && !HasFatalFailure(); ++frame) watch();
    if (HasFatalFailure()) return;
    for (size_t i = 0; i < targets.size(); ++i)
        if (roams[i]) {
            EXPECT_GE(targets[i].size(), 3u) << "it roams from wander point to wander point";
        }
    for (auto& p : peers) {
        EXPECT_FLOAT_EQ(Hp(*p), 100) << p->user;
        // Unseen, the eye rests: Normal, or DarkArea where she stands in the dark.
        const EyeState resting = p->In([&] { return p->Hands().inDarkArea; }) ? EyeState::DarkArea : EyeState::Normal;
        EXPECT_EQ(p->In([&] { return p->Mine()->eye->currentState; }), resting) << p->user;
    }
}

INSTANTIATE_TEST_SUITE_P(LevelsWithMonsters, LevelMonsterTest,
                         testing::Values(MonsterLevel{"Level 0", "Duller", 2, kLevel0WalksOut},
                                         MonsterLevel{"Level Fun =)", "Partygoer", 2, {}},
                                         MonsterLevel{"Level 1", "Duller", 2, {}}, MonsterLevel{"Level 4", "Duller", 2, {}},
                                         MonsterLevel{"Level 202", "", 2, {}}, MonsterLevel{"Level 2", "Smiler", 1, {}},
                                         MonsterLevel{"Level 19", "Smiler", 1, {}}, MonsterLevel{"Level 6", "", 3, {}}),
                         [](const testing::TestParamInfo<MonsterLevel>& info) {
                             return leveltest::TestNameOf(info.param.level);
                         });

// Sent to each wander point of "Level 0" in turn, a Duller walks up to it
// before it draws the next: every point lies where its path can lead.
TEST_F(MonsterTest, APatrollingDullerReachesEachWanderPointOfLevel0BeforeDrawingTheNext) {
    Peer& ann = AddPeer("ann");
    PlacePlayer(ann, kFarCorner);
    const net::NetworkId id = SpawnDuller(ann);
    Entity* duller = Monster(ann, id);
    ASSERT_NE(duller, nullptr);
    ASSERT_TRUE(Until([&] { return Simulating(id) == &ann; }, 60 * 5));
    ann.In([&] { duller->hearingRange = duller->eyesightDistance = 0; });
    Seconds(3.5);
    ASSERT_EQ(StateOn(ann, id), State::Patrolling);
    auto flat = [](plat::Vector3 v) { return plat::Vector3{v.x, 0, v.z}; };
    const auto points = ann.In([&] {
        std::vector<plat::Vector3> out;
        for (const auto& w : duller->wanderPoints) out.push_back(w->Position());
        return out;
    });
    ASSERT_FALSE(points.empty());
    for (const plat::Vector3 point : points) {
        ann.In([&] { duller->target = point; });
        plat::Vector3 at = ann.In([&] { return duller->GetTransform().Position(); });
        // The position on the tick before the monster drew its next point.
        ASSERT_TRUE(Until(
            [&] {
                if (ann.In([&] { return duller->target != point; })) return true;
                at = ann.In([&] { return duller->GetTransform().Position(); });
                return false;
            },
            60 * 60))
            << "never drew a point after (" << point.x << ", " << point.z << ")";
        EXPECT_LT(plat::Distance(flat(at), flat(point)), Entity::kReach + 0.1f)
            << "turned back from (" << point.x << ", " << point.z << ") at (" << at.x << ", " << at.z << ")";
        ASSERT_EQ(StateOn(ann, id), State::Patrolling);
    }
}

// A player who leaves the wake-up room for the hall, where the exits are,
// is found there and struck.
TEST_F(MonsterTest, Level0sDullersHuntAPlayerWhoGoesOutIntoTheHall) {
    levelMonsters = true;
    Peer& ann = AddPeer("ann");
    PlacePlayer(ann, {0, 0.05f, 9.5f});
    const float before = Hp(ann);
    ASSERT_TRUE(Until([&] {
        for (Entity* e : ann.world->FindObjectsOfType<Entity>())
            if (e->myState.Get() == State::Pursuiting) return true;
        return false;
    }, 60 * 60));
    EXPECT_EQ(ann.In([&] { return ann.Mine()->eye->currentState; }), EyeState::Pursuit);
    ASSERT_TRUE(Until([&] { return Hp(ann) < before; }, 60 * 10));
}

TEST_F(MonsterTest, ADullerRoamsHearsChasesStrikesAndGivesUp) {
    Peer& ann = AddPeer("ann");
    PlacePlayer(ann, kFarCorner);
    const net::NetworkId id = SpawnDuller(ann);
    Entity* duller = Monster(ann, id);
    ASSERT_NE(duller, nullptr);
    // Ann's client is the closest: it takes the monster over and it roams.
    ASSERT_TRUE(Until([&] { return Simulating(id) == &ann; }, 60 * 5));
    Seconds(3.5);
    ASSERT_EQ(StateOn(ann, id), State::Patrolling);

    // Roaming: its targets are wander points, never the same one twice in a
    // row. It is made to notice nobody meanwhile, wherever Ann is.
    const auto senses = ann.In([&] { return std::array{duller->hearingRange, duller->eyesightDistance}; });
    ann.In([&] { duller->hearingRange = duller->eyesightDistance = 0; });
    std::set<std::pair<int, int>> visited;
    plat::Vector3 last = ann.In([&] { return duller->target; });
    bool repeated = false;
    for (int i = 0; i < 60 * 120 && visited.size() < 3; ++i) {  // the points lie across the level
        Frames(1);
        const plat::Vector3 now = ann.In([&] { return duller->target; });
        if (now != last) {
            repeated = repeated || plat::Distance(now, last) < 0.01f;
            visited.insert({static_cast<int>(std::lround(now.x)), static_cast<int>(std::lround(now.z))});
            last = now;
        }
        ASSERT_EQ(StateOn(ann, id), State::Patrolling) << "nobody is near it";
    }
    EXPECT_GE(visited.size(), 3u) << "it walked from wander point to wander point";
    EXPECT_FALSE(repeated);
    ann.In([&] {
        duller->hearingRange = senses[0];
        duller->eyesightDistance = senses[1];
    });

    // Ann steps up behind it, within earshot: it hears her and gives chase.
    const plat::Vector3 at = ann.In([&] { return duller->GetTransform().Position() - duller->GetTransform().Forward() * 4.0f; });
    PlacePlayer(ann, at);
    ASSERT_TRUE(Until([&] { return StateOn(ann, id) == State::Pursuiting; }, 30));
    ann.In([&] {
        EXPECT_EQ(ann.Mine()->eye->currentState, EyeState::Pursuit);
        EXPECT_EQ(testing_support::TextOf(UIStuff::Get().actionText), "A Duller has seen you. Run!");
    });

    // It closes in and strikes, for its damage, once per attack.
    const float before = Hp(ann);
    ASSERT_TRUE(Until([&] { return Hp(ann) < before; }, 60 * 5));
    EXPECT_FLOAT_EQ(Hp(ann), before - 20);

    // Ann runs and hides: out of its senses, she keeps to the corner farthest
    // from it. It follows where she was last for a while, gives up and cools
    // down, then roams again.
    ann.In([&] { duller->pursuitHearingRange = duller->pursuitEyesightDistance = duller->hearingRange = duller->eyesightDistance = 0; });
    const plat::Vector3 corners[] = {{-10.5f, 0.05f, 10.5f}, {10.5f, 0.05f, 10.5f}, {-10.5f, 0.05f, -10.5f}, {10.5f, 0.05f, -10.5f}};
    bool cooled = false;
    for (int i = 0; i < 40 && !cooled; ++i) {
        const plat::Vector3 m = ann.In([&] { return duller->GetTransform().Position(); });
        const plat::Vector3* far = &corners[0];
        for (const auto& c : corners)
            if (plat::Distance(c, m) > plat::Distance(*far, m)) far = &c;
        PlacePlayer(ann, *far);
        cooled = Until([&] { return StateOn(ann, id) == State::Cooldown; }, 15);
    }
    ASSERT_TRUE(cooled);
    EXPECT_EQ(ann.In([&] { return ann.Mine()->eye->currentState; }), EyeState::Cooldown);
    ASSERT_TRUE(Until([&] { return StateOn(ann, id) == State::Patrolling; }, 60 * 7));
    EXPECT_EQ(ann.In([&] { return ann.Mine()->eye->currentState; }), EyeState::Normal);
}

TEST_F(MonsterTest, TheClosestPlayersClientTakesTheMonsterOverAndRestartsItRoaming) {
    Peer& ann = AddPeer("ann");
    Peer& ben = AddPeer("ben");
    PlacePlayer(ben, kFarCorner);
    const net::NetworkId id = SpawnDuller(ann);
    ASSERT_NE(Monster(ben, id), nullptr);
    for (Peer* p : {&ann, &ben})
        p->In([&] {
            Entity* e = Monster(*p, id);
            e->hearingRange = e->eyesightDistance = e->pursuitHearingRange = e->pursuitEyesightDistance = 0;
        });
    PlacePlayer(ben, kFarCorner);
    PlacePlayer(ann, {0, 0.05f, 9});
    PlaceMonster(id, {0, 0.05f, 6});  // in the hall, by the doorway to the wake-up room
    ASSERT_TRUE(Until([&] { return Simulating(id) == &ann; }, 60 * 5));

    // Ben walks up to it and Ann goes away: Ben's client takes it over, and
    // 3 s after asking it roams under him. Meanwhile it roams on, never off
    // to a destination of Ben's client's own making (his copy was made with
    // none, at the origin, behind the doorway).
    PlacePlayer(ann, kFarCorner);
    PlacePlayer(ben, {-3, 0.05f, 9});
    ASSERT_TRUE(Until([&] { return Simulating(id) == &ben; }, 60 * 2));
    float southmost = 6;
    for (int i = 0; i < 60 * 3 + 12; ++i) {
        Frames(1);
        southmost = std::min(southmost, ben.In([&] { return Monster(ben, id)->GetTransform().Position().z; }));
    }
    EXPECT_GT(southmost, 4.0f) << "it went through the doorway";
    EXPECT_EQ(StateOn(ben, id), State::Patrolling);
    EXPECT_EQ(StateOn(ann, id), State::Patrolling);
}

TEST_F(MonsterTest, StrikesKillItOnceItLeavesChipsOnceAndForgedCallsChangeNothing) {
    Peer& ann = AddPeer("ann");
    Peer& ben = AddPeer("ben");
    const net::NetworkId id = SpawnDuller(ann);
    for (Peer* p : {&ann, &ben})
        p->In([&] {
            Entity* e = Monster(*p, id);
            e->hearingRange = e->eyesightDistance = e->pursuitHearingRange = e->pursuitEyesightDistance = 0;
        });
    PlacePlayer(ben, kFarCorner);
    ASSERT_TRUE(Until([&] { return Simulating(id) != nullptr; }, 60 * 5));
    auto hit = [&](Peer& from, Peer& as, int32_t damage) {
        const net::NetworkId striker = as.In([&] { return as.Mine()->Object()->Id(); });
        from.In([&] { Monster(from, id)->Rpc(&Entity::RPC_Hit, damage, plat::Ref<net::NetworkObject>(from.Find(striker))); });
        Frames(5);
    };
    auto hpOn = [&](Peer& p) { return p.In([&] { return Monster(p, id)->hp.Get(); }); };
    const float full = hpOn(ann);

    // Ben strikes in Ann's name, or for negative damage: nothing.
    hit(ben, ann, 30);
    hit(ben, ben, -50);
    EXPECT_FLOAT_EQ(hpOn(ann), full);
    EXPECT_FLOAT_EQ(hpOn(ben), full);
    // A death that the simulating peer did not send: nothing.
    ben.In([&] { Monster(ben, id)->Rpc(&Entity::RPC_Die); });
    Frames(5);
    EXPECT_GT(hpOn(ann), 0);

    // A first strike that empties it is handled as its first change only:
    // it stands at 0 until the next strike kills it.
    hit(ben, ben, static_cast<int32_t>(full));
    Frames(10);
    EXPECT_LE(hpOn(ann), 0);
    EXPECT_NE(StateOn(ann, id), State::Died);
    hit(ben, ben, 10);
    ASSERT_TRUE(Until([&] { return hpOn(ann) == Entity::kDead && hpOn(ben) == Entity::kDead; }, 60));
    EXPECT_EQ(StateOn(ann, id), State::Died);

    // 5 s later it is gone on every peer, and one chips pile lies where it died.
    const plat::Vector3 corpse = ann.In([&] { return Monster(ann, id)->GetTransform().Position(); });
    auto chipsNear = [&](Peer& p) {
        int n = 0;
        for (Item* i : p.world->FindObjectsOfType<Item>())
            if (i->itemName == Items::Chips && plat::Distance(i->GetTransform().Position(), corpse) < 2.0f) ++n;
        return n;
    };
    Seconds(5.5);
    EXPECT_EQ(Monster(ann, id), nullptr);
    EXPECT_EQ(Monster(ben, id), nullptr);
    EXPECT_EQ(ann.In([&] { return chipsNear(ann); }), 1);
    EXPECT_EQ(ben.In([&] { return chipsNear(ben); }), 1);
}

TEST_F(MonsterTest, ASmilerHuntsOnlyThePlayerWhoProvokedItOnThatPlayersClient) {
    Peer& ann = AddPeer("ann");
    Peer& ben = AddPeer("ben");
    PlacePlayer(ben, kFarCorner);
    PlacePlayer(ann, {9, 0.05f, -9});
    const net::NetworkId id = ben.In([&] {
        net::NetworkObject* o = ben.runner->Spawn("Templates/Entities/Smiler.json", {9, 0.05f, -3}, plat::Quaternion::Identity());
        o->ReleaseStateAuthority();
        return o->Id();
    });
    Frames(10);
    auto annObject = [&](Peer& p) {
        return plat::Ref<net::NetworkObject>(p.Find(ann.In([&] { return ann.Mine()->Object()->Id(); })));
    };
    auto smilerAt = [&](Peer& p) { return p.In([&] { return Monster(p, id)->GetTransform().Position(); }); };
    const plat::Vector3 start = smilerAt(ann);

    // Ben's client sets it on Ann: refused everywhere.
    ben.In([&] { Monster(ben, id)->Rpc(&Entity::RPC_SetSmilerAttackState, annObject(ben), true); });
    Seconds(1.0);
    EXPECT_FALSE(ann.In([&] { return Monster(ann, id)->smilerAttack.Get(); }));
    EXPECT_FALSE(ben.In([&] { return Monster(ben, id)->smilerAttack.Get(); }));

    // Ann's own client: it hunts her, simulated by her client, and strikes.
    const float before = Hp(ann);
    ann.In([&] { Monster(ann, id)->Rpc(&Entity::RPC_SetSmilerAttackState, annObject(ann), true); });
    Frames(5);
    EXPECT_TRUE(ben.In([&] { return Monster(ben, id)->smilerAttack.Get(); }));
    EXPECT_EQ(ann.In([&] { return ann.Mine()->eye->currentState; }), EyeState::Pursuit);
    ASSERT_TRUE(Until([&] { return Simulating(id) == &ann; }, 60 * 2));
    ASSERT_TRUE(Until([&] { return Hp(ann) < before; }, 60 * 6));
    EXPECT_FLOAT_EQ(Hp(ann), before - 25);
    EXPECT_LT(plat::Distance(smilerAt(ann), ann.In([&] { return ann.Mine()->GetTransform().Position(); })), 2.5f);
    EXPECT_GT(plat::Distance(smilerAt(ann), start), 3.0f);
    // Its next strike waits for its cooldown.
    Seconds(1.0);
    EXPECT_FLOAT_EQ(Hp(ann), before - 25);
    Seconds(0.8);
    EXPECT_FLOAT_EQ(Hp(ann), before - 50);

    // Called off: it stands still.
    ann.In([&] { Monster(ann, id)->Rpc(&Entity::RPC_SetSmilerAttackState, annObject(ann), false); });
    Frames(5);
    const plat::Vector3 stopped = smilerAt(ann);
    Seconds(1.0);
    EXPECT_LT(plat::Distance(smilerAt(ann), stopped), 0.05f);
}

TEST_F(MonsterTest, NoWanderPointOrOnlyOneLeavesItStandingWithoutHanging) {
    Peer& ann = AddPeer("ann");
    PlacePlayer(ann, kFarCorner);
    const net::NetworkId id = SpawnDuller(ann);
    ASSERT_TRUE(Until([&] { return Simulating(id) == &ann; }, 60 * 5));
    Seconds(3.5);
    const auto all = ann.In([&] { return Monster(ann, id)->wanderPoints; });
    ASSERT_GE(all.size(), 2u);
    for (size_t points : {0u, 1u}) {
        SCOPED_TRACE(points);
        const plat::Vector3 point = ann.In([&] {
            Entity* e = Monster(ann, id);
            e->wanderPoints.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(points));
            e->target = points == 1 ? e->wanderPoints[0]->Position() : e->GetTransform().Position();
            return e->target;
        });
        PlaceMonster(id, point);
        Seconds(4.0);
        const plat::Vector3 a = ann.In([&] { return Monster(ann, id)->GetTransform().Position(); });
        Seconds(4.0);
        const plat::Vector3 b = ann.In([&] { return Monster(ann, id)->GetTransform().Position(); });
        EXPECT_EQ(StateOn(ann, id), State::Patrolling);
        EXPECT_LT(plat::Distance(a, b), 0.05f) << "it stands guard, or waits at its one point";
    }
}

TEST_F(MonsterTest, AHarmfulTriggerHurtsAPlayerOnceOnEntering) {
    Peer& ann = AddPeer("ann");
    Peer& ben = AddPeer("ben");
    PlacePlayer(ann, {8, 0.05f, -9});
    const plat::Vector3 at{8, 1, -5};
    for (Peer* p : {&ann, &ben})
        p->In([&] {
            plat::GameObject* zone = p->world->CreateGameObject("Harm");
            zone->transform.SetPosition(at);
            auto* box = zone->AddComponent<plat::BoxCollider>();
            box->SetTrigger(true);
            box->SetSize({2, 2, 2});
            zone->AddComponent<game::EnemyTrigger>()->damage = 15;
        });
    const float before = Hp(ann);
    PlacePlayer(ann, {8, 0.05f, -5});
    Seconds(1.0);
    EXPECT_FLOAT_EQ(Hp(ann), before - 15) << "counted once, on her own client";
    Seconds(1.0);
    EXPECT_FLOAT_EQ(Hp(ann), before - 15) << "standing in it does not hurt again";
}

TEST_F(MonsterTest, EntityTestHoldsEveryKindAndItsAttacksDealNoDamage) {
    level = "Entity Test";
    levelMonsters = true;
    Peer& ann = AddPeer("ann");
    std::map<std::string, int> kinds;
    for (Entity* e : ann.world->FindObjectsOfType<Entity>()) ++kinds[e->MonsterName()];
    int total = 0;
    for (const auto& [kind, n] : kinds) total += n;
    EXPECT_EQ(total, 6);
    EXPECT_LE(kinds["Smiler"], 1);

    // The first monster that is not a Smiler catches Ann and strikes: nothing.
    net::NetworkId id = 0;
    for (Entity* e : ann.world->FindObjectsOfType<Entity>())
        if (!e->IsSmiler()) id = e->Object()->Id();
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Until([&] { return Simulating(id) == &ann; }, 60 * 5));
    const float before = Hp(ann);
    const plat::Vector3 at = ann.In([&] { return Monster(ann, id)->GetTransform().Position(); });
    PlacePlayer(ann, at + plat::Vector3{1.5f, 0, 0});
    ASSERT_TRUE(Until([&] { return StateOn(ann, id) == State::Attacking; }, 60 * 8));
    Seconds(2.0);
    EXPECT_FLOAT_EQ(Hp(ann), before);
}

}  // namespace
}  // namespace monster_test

namespace monster_sight_test {
namespace {

// "Level 0" loaded on its own: its walls are all the sight line may meet.
class MonsterSightLevel0Test : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::MakeGameWorld();
        ASSERT_TRUE(world->LoadSceneNow("Level 0"));
        world->Step(2);
        for (plat::BoxCollider* box : world->FindObjectsOfType<plat::BoxCollider>())
            if (box->gameObject->Name() != "Carpet") walls.push_back(box);
        ASSERT_GE(walls.size(), 10u);
        const plat::Json duller = DullerTemplate();
        for (const plat::Json& layer : duller["ignoreLinecast"]) sightMask.value |= 1u << layer.get<int>();
    }
    // The walls the segment runs through, by the boxes' own bounds.
    std::vector<std::string> WallsCrossed(plat::Vector3 a, plat::Vector3 b) const {
        std::vector<std::string> crossed;
        for (const plat::BoxCollider* box : walls) {
            const plat::Bounds bounds = box->WorldBounds();
            float enter = 0, leave = 1;
            bool meets = true;
            for (int i = 0; i < 3 && meets; ++i) {
                const float d = b[i] - a[i];
                if (std::fabs(d) < 1e-9f) {
                    meets = a[i] >= bounds.Min()[i] && a[i] <= bounds.Max()[i];
                    continue;
                }
                float t0 = (bounds.Min()[i] - a[i]) / d, t1 = (bounds.Max()[i] - a[i]) / d;
                if (t0 > t1) std::swap(t0, t1);
                enter = std::max(enter, t0);
                leave = std::min(leave, t1);
                meets = enter <= leave;
            }
            if (meets) crossed.push_back(box->gameObject->Name());
        }
        return crossed;
    }
    bool LinecastBlocked(plat::Vector3 a, plat::Vector3 b) {
        plat::CurrentWorldScope scope(*world);
        return plat::PhysicsWorld::Of(*world).Linecast(a, b, sightMask);
    }
    // The fields of the Duller template's monster, as shipped.
    static plat::Json DullerTemplate() {
        std::ifstream in(std::string(CONTENT_DIR) + "/Templates/Entities/Duller.json");
        const plat::Json j = plat::Json::parse(in);
        for (const plat::Json& c : j["objects"][0]["components"])
            if (c["type"] == "Entity") return c["fields"];
        ADD_FAILURE() << "no monster in the Duller template";
        return plat::Json::object();
    }
    std::unique_ptr<plat::World> world;
    std::vector<plat::BoxCollider*> walls;
    plat::LayerMask sightMask;  // what the Duller's sight line meets
};

// The Duller's sight line from its eyes to a player's feet, against the
// walls as they stand: the line meets a wall exactly when the boxes say so.
TEST_F(MonsterSightLevel0Test, TheSightLineStopsAtEveryWallAndPassesTheOpenings) {
    struct Row {
        const char* what;
        plat::Vector3 eye, target;
        bool blocked;
    };
    const Row rows[] = {
        {"from the hall doorway to the second bed, Wall B between", {1.43f, 1, 6.56f}, {-6, 0.05f, -5.5f}, true},
        {"the same from the floor up to a standing player", {1.43f, 0.05f, 6.56f}, {-6, 1.5f, -5.5f}, true},
        {"from the hall doorway to the fourth bed, Wall B between", {1.3f, 1, 7.35f}, {-9.8f, 0.05f, -7.5f}, true},
        {"from the hall by Wall A2 into the corridor out of the room, Wall F between", {5, 1, 4.6f}, {-4, 0.05f, 3.5f}, true},
        {"from the hall doorway into the middle room past the corridor", {1.3f, 1, 7.35f}, {-3.5f, 0.05f, -3}, false},
        {"through the hall doorway down the middle", {0, 1, 7}, {0, 0.05f, -8}, false},
        {"the west hall behind Wall A1", {-6, 1, 10}, {-6, 0.05f, -5.5f}, true},
        {"across Wall D", {-9.5f, 1, 10}, {-9.5f, 0.05f, 6}, true},
        {"behind a pillar", {-2.5f, 1, 11}, {-2.5f, 0.05f, 6}, true},
        {"into the east room, Wall C between", {0, 1, -4}, {9, 0.05f, -4}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(!WallsCrossed(row.eye, row.target).empty(), row.blocked) << "the case itself";
        EXPECT_EQ(LinecastBlocked(row.eye, row.target), row.blocked);
        EXPECT_EQ(LinecastBlocked(row.target, row.eye), row.blocked) << "seen the other way";
    }
}

// A Duller that roams from wander point to wander point sees no player at a
// spawn point, nor one on her walk out of the wake-up room: every open line
// to them is longer than its sight, even its wider sight of a chase (it
// patrols with that while it cools down from one).
TEST_F(MonsterSightLevel0Test, NoSpawnPointNorWalkOutOfTheRoomIsInSightFromTheWanderPointsOrTheWayBetween) {
    plat::CurrentWorldScope scope(*world);
    const plat::Json duller = DullerTemplate();
    const float sight = std::max(duller["eyesightDistance"].get<float>(), duller["pursuitEyesightDistance"].get<float>());
    std::vector<plat::Vector3> spawns, wanders;
    for (plat::Transform* t : world->FindWithTag("Respawn")->transform.Children()) spawns.push_back(t->Position());
    for (plat::Transform* t : world->FindWithTag("WanderPoints")->transform.Children()) wanders.push_back(t->Position());
    ASSERT_FALSE(spawns.empty());
    ASSERT_GE(wanders.size(), 2u);
    // Where the players stand: the spawn points, and every quarter metre of
    // the walks out, each named for the report.
    std::vector<std::pair<plat::Vector3, std::string>> players;
    for (size_t s = 0; s < spawns.size(); ++s) players.push_back({spawns[s], "spawn point " + std::to_string(s + 1)});
    for (const auto& walk : monster_test::kLevel0WalksOut)
        for (size_t leg = 1; leg < walk.size(); ++leg) {
            const int steps = static_cast<int>(std::ceil(plat::Distance(walk[leg - 1], walk[leg]) / 0.25f));
            for (int k = 0; k <= steps; ++k) {
                const plat::Vector3 at = plat::Lerp(walk[leg - 1], walk[leg], static_cast<float>(k) / steps);
                players.push_back({at, "the walk out at " + std::to_string(at.x) + ", " + std::to_string(at.z)});
            }
        }
    std::vector<plat::Vector3> stands = wanders;
    for (size_t a = 0; a < wanders.size(); ++a)
        for (size_t b = a + 1; b < wanders.size(); ++b)
            for (int k = 1; k < 40; ++k) stands.push_back(plat::Lerp(wanders[a], wanders[b], k / 40.0f));
    // The straight way between two points may run through a pillar; the path goes round.
    std::erase_if(stands, [&](plat::Vector3 at) { return !WallsCrossed(at + plat::Vector3{0, 1, 0}, at + plat::Vector3{0, 1, 0}).empty(); });
    for (const auto& [player, what] : players) {
        const auto seenFrom = std::find_if(stands.begin(), stands.end(), [&](plat::Vector3 at) {
            return plat::Distance(at, player) < sight && !LinecastBlocked(at + plat::Vector3{0, 1, 0}, player);
        });
        EXPECT_TRUE(seenFrom == stands.end()) << what << " seen from " << seenFrom->x << ", " << seenFrom->z;
    }
}

}  // namespace
}  // namespace monster_sight_test
