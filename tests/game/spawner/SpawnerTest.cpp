// The spawner on a level session with several peers in one process: spawn
// points, the round's batches within the level's maxima, the exit, charges,
// the player's car and the car-room doors, monster chips and knife hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "SpawnerSupport.h"
#include "game/core/LangStrings.h"
#include "game/core/NetworkedRotate.h"
#include "game/core/NotificationOnTrigger.h"
#include "game/core/UIStuff.h"
#include "platform/physics/Collider.h"

using namespace game;
using namespace spawner_test;

namespace {

const std::vector<plat::Vector3> kSpawnPoints = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};

// The spawn point a player stands at, or -1.
int SpawnIndexOf(const Player* p) {
    for (size_t i = 0; i < kSpawnPoints.size(); ++i)
        if (plat::Distance(p->GetTransform().Position(), kSpawnPoints[i]) < 0.01f) return static_cast<int>(i);
    return -1;
}

std::map<Items, int> LooseItemsByKind(const Peer& p) {
    std::map<Items, int> out;
    for (Item* i : p.All<Item>())
        if (!i->GetTransform().Parent()) ++out[i->itemName];
    return out;
}

std::map<std::string, int> MonstersByKind(const Peer& p) {
    std::map<std::string, int> out;
    for (Entity* e : p.All<Entity>()) ++out[e->MonsterName()];
    return out;
}

int Exits(const Peer& p) {
    int n = 0;
    for (Item* i : p.All<Item>())
        if (i->isExit) ++n;
    return n;
}

std::vector<plat::net::NetworkObject*> Cars(const Peer& p) {
    std::vector<plat::net::NetworkObject*> out;
    for (auto* o : p.All<plat::net::NetworkObject>())
        if (o->gameObject->Name() == "Test Motors Roadster(Clone)") out.push_back(o);
    return out;
}

}  // namespace

TEST(SpawnerTest, EachJoiningPlayerTakesAFreePointAndThenTheLeastCrowdedOne) {
    Session s;
    std::vector<Peer*> peers;
    for (const char* user : {"ann", "ben", "cat", "dan"}) peers.push_back(&s.AddAndJoin(user));

    // Four points, four players: one each, the fourth at the one left over.
    std::set<int> taken;
    for (Peer* p : peers) {
        p->world->MakeCurrent();
        int index = SpawnIndexOf(p->Local());
        EXPECT_GE(index, 0) << p->user;
        taken.insert(index);
        EXPECT_EQ(p->All<Player>().size(), 4u) << "one player object per peer, seen by " << p->user;
        EXPECT_EQ(p->Local()->myRef, p->R().LocalPlayer());
    }
    EXPECT_EQ(taken.size(), 4u);

    // Every point taken: the fifth still spawns, and the sixth avoids the
    // point that now holds two.
    Peer& fifth = s.AddAndJoin("eve");
    Peer& sixth = s.AddAndJoin("fay");
    fifth.world->MakeCurrent();
    const int fifthAt = SpawnIndexOf(fifth.Local());
    sixth.world->MakeCurrent();
    const int sixthAt = SpawnIndexOf(sixth.Local());
    EXPECT_GE(fifthAt, 0);
    EXPECT_GE(sixthAt, 0);
    EXPECT_NE(fifthAt, sixthAt);
}

TEST(SpawnerTest, BatchesStayWithinTheMaximaAndALateJoinerAddsNothing) {
    for (uint64_t seed : {1u, 7u, 23u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Session s(seed);
        Peer& a = s.AddAndJoin("ann");
        s.Batch(a);
        s.Step(3);
        a.world->MakeCurrent();

        // Monsters: 3 at most in all, each kind within its own maximum.
        auto monsters = MonstersByKind(a);
        EXPECT_EQ(monsters["Smiler"], 2);
        EXPECT_EQ(monsters["Wretch"], 1);
        // The spawner lets its monsters go; the closest player's client (the
        // only one here) may already have taken them over.
        for (Entity* e : a.All<Entity>())
            EXPECT_TRUE(e->StateAuthority().IsNone() || e->StateAuthority() == a.R().LocalPlayer());

        // Items: five rounds and the exit, every kind within its maximum.
        const auto loose = LooseItemsByKind(a);
        const std::map<Items, int> maxima = {{Items::NoClipPoint, 1}, {Items::Flashlight, 2}, {Items::SquirtGun, 1},
                                             {Items::Chips, 2}, {Items::AlmondWater, 2}};
        for (auto& [kind, n] : loose) {
            ASSERT_TRUE(maxima.count(kind)) << static_cast<int>(kind);
            EXPECT_LE(n, maxima.at(kind)) << static_cast<int>(kind);
        }
        int total = 0;
        for (auto& [kind, n] : loose) total += n;
        EXPECT_GE(total, 5);
        EXPECT_LE(total, 6);
        EXPECT_EQ(Exits(a), 1);
        for (Item* i : a.All<Item>()) {
            if (i->GetTransform().Parent()) continue;
            if (i->isExit) continue;  // drawn in the batch or added after it
            EXPECT_TRUE(i->StateAuthority().IsNone());
            const float charge = i->charge.Get();
            if (i->itemName == Items::Flashlight || i->itemName == Items::SquirtGun) {
                EXPECT_GE(charge, 20);
                EXPECT_LE(charge, 69);
            } else if (i->itemName == Items::Chips) {
                EXPECT_GE(charge, 2);
                EXPECT_LE(charge, 9);
            }
            EXPECT_EQ(charge, std::floor(charge));
        }
        // Two items never share a point.
        std::vector<plat::Vector3> at;
        for (Item* i : a.All<Item>())
            if (!i->GetTransform().Parent()) at.push_back(i->GetTransform().Position());
        for (size_t i = 0; i < at.size(); ++i)
            for (size_t j = i + 1; j < at.size(); ++j) EXPECT_GE(plat::Distance(at[i], at[j]), 0.01f);
        EXPECT_TRUE(Cars(a).empty());

        // A second peer joins late and runs its own batch; the first runs another.
        Peer& b = s.AddAndJoin("ben");
        s.Batch(b);
        s.Batch(a);
        s.Step(5);
        for (Peer* p : {&a, &b}) {
            p->world->MakeCurrent();
            EXPECT_EQ(MonstersByKind(*p), monsters) << p->user;
            EXPECT_EQ(LooseItemsByKind(*p), loose) << p->user;
            EXPECT_EQ(Exits(*p), 1) << p->user;
        }
    }
}

TEST(SpawnerTest, DrawsEndWhenNoPointOrKindIsLeft) {
    Session s;
    Peer& a = s.AddAndJoin("ann");
    a.world->MakeCurrent();
    plat::Ref<ObjectSpawner> spawner(a.Spawner());
    // Two floor points and two wall points for ten items; monsters asked
    // for beyond what their kinds allow.
    spawner->itemSpawnPoints.resize(2);
    spawner->maximumNumberOfItems = 10;
    spawner->maximumNumberOfEntities = 10;
    s.Batch(a);
    s.Step(2);
    a.world->MakeCurrent();
    auto loose = LooseItemsByKind(a);
    int floorItems = 0;
    for (auto& [kind, n] : loose)
        if (kind != Items::AlmondWater) floorItems += n;
    EXPECT_EQ(floorItems, 2);
    EXPECT_EQ(loose[Items::AlmondWater], 2);
    EXPECT_EQ(spawner->spawnedWallItems, 2);
    EXPECT_EQ(a.All<Entity>().size(), 3u);

    // A second batch on the same spawner: nothing is free, nothing is added.
    spawner->spawnedItems = 0;
    s.Batch(a);
    EXPECT_EQ(LooseItemsByKind(a), loose);
}

TEST(SpawnerTest, MoreItemsThanFreePointsStillLeaveAnExit) {
    // Three floor points and no wall points for ten items: the items alone
    // would fill every point.
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Session s(seed);
        Peer& a = s.AddAndJoin("ann");
        a.world->MakeCurrent();
        ObjectSpawner* spawner = a.Spawner();
        spawner->itemSpawnPoints.resize(3);
        spawner->itemWallSpawnPoints.clear();
        spawner->maximumNumberOfItems = 10;
        spawner->maximumNumberOfEntities = 0;
        s.Batch(a);
        a.world->MakeCurrent();
        EXPECT_EQ(Exits(a), 1);
        int loose = 0;
        for (auto& [kind, n] : LooseItemsByKind(a)) loose += n;
        EXPECT_EQ(loose, 3);
    }
}

TEST(SpawnerTest, TheExitTemplateIsKeptAfterItsKindLeavesTheList) {
    Session s;
    Peer& a = s.AddAndJoin("ann");
    a.world->MakeCurrent();
    plat::Ref<ObjectSpawner> spawner(a.Spawner());
    // A no-clip point that is not an exit fills the exit kind's maximum, so
    // the exit template drops out of the list before any draw.
    plat::Json decoy = ReadFixture("Exit.json");
    decoy["objects"][0]["components"][1]["fields"]["isExit"] = false;
    a.world->GetAssets().PutJson("Test/Spawner/Decoy.json", decoy);
    ASSERT_NE(a.R().Spawn("Test/Spawner/Decoy.json", {50, 0.3f, 50}, plat::Quaternion::Identity()), nullptr);
    const plat::TemplateRef exitTemplate = spawner->items.front();
    s.Batch(a);
    EXPECT_EQ(spawner->ExitTemplate(), exitTemplate);
    EXPECT_TRUE(std::find(spawner->items.begin(), spawner->items.end(), exitTemplate) == spawner->items.end());
    EXPECT_EQ(Exits(a), 1);
    s.Step(2);
    a.world->MakeCurrent();
    for (Item* i : a.All<Item>()) {
        if (!i->isExit) continue;
        EXPECT_EQ(i->StateAuthority(), a.R().LocalPlayer()) << "the added exit stays with its spawner";
    }

    // A level without item templates adds neither items nor an exit.
    Session t;
    Peer& b = t.AddAndJoin("ben");
    b.world->MakeCurrent();
    b.Spawner()->items.clear();
    t.Batch(b);
    EXPECT_EQ(Exits(b), 0);
    EXPECT_TRUE(LooseItemsByKind(b).empty());
}

TEST(SpawnerTest, ThePlayersCarIsReusedMatchedByNameAndPlacedAtAFreePoint) {
    Session s;
    Peer& a = s.AddAndJoin("ann");
    a.world->MakeCurrent();
    plat::Ref<ObjectSpawner> spawner(a.Spawner());
    plat::Ref<Player> me(a.Local());
    me->username = "ann";
    const auto local = a.R().LocalPlayer();

    // No template of that name: no car.
    spawner->SpawnThePlayerCar(local, "Nope Motors Nothing", me.Get());
    EXPECT_TRUE(Cars(a).empty());
    EXPECT_FALSE(CommonVars::Get().ourCar);

    // The nearest free point at least 4 away.
    const plat::Vector3 start = me->GetTransform().Position();
    s.Batch(a, "Test Motors Roadster");
    s.Step(3);
    a.world->MakeCurrent();
    ASSERT_EQ(Cars(a).size(), 1u);
    plat::Ref<plat::net::NetworkObject> car(Cars(a)[0]);
    EXPECT_EQ(CommonVars::Get().ourCar.Get(), car.Get());
    EXPECT_TRUE(spawner->alreadySpawnedPlayerCar);
    EXPECT_EQ(car->InputAuthority(), local);
    plat::Ref<Item> carItem(car->gameObject->GetComponentInChildren<Item>(true));
    ASSERT_TRUE(carItem);
    EXPECT_EQ(carItem->ownerName.Get(), "ann");
    EXPECT_EQ(carItem->access.Get(), "ann");
    EXPECT_TRUE(carItem->doTeleportation);
    plat::Vector3 nearestFree{1e9f, 0, 0};
    for (auto& ref : spawner->vehicleSpawnPoints) {
        plat::Vector3 p = ref->Position();
        if (plat::Distance(p, start) >= 4 && plat::Distance(p, start) < plat::Distance(nearestFree, start)) nearestFree = p;
    }
    EXPECT_LT(plat::Distance(car->GetTransform().Position(), nearestFree), 0.01f);
    EXPECT_LT(plat::Distance(carItem->teleportPos, nearestFree), 0.01f);

    // The owner's car under "VehiclesParent" comes back; no second car.
    ASSERT_TRUE(spawner->carsParent);
    ASSERT_EQ(car->GetTransform().Parent(), spawner->carsParent.Get());
    CommonVars::Get().ourCar.Reset();
    spawner->SpawnThePlayerCar(local, "Test Motors Roadster", me.Get());
    EXPECT_EQ(Cars(a).size(), 1u);
    EXPECT_EQ(CommonVars::Get().ourCar.Get(), car.Get());

    // Another account's player never gets a car spawned here.
    me->username = "someone else";
    spawner->SpawnThePlayerCar(local, "Test Motors Roadster", me.Get());
    EXPECT_EQ(Cars(a).size(), 1u);

    // A second player of this account: the first point now has a car near
    // it, so the next free one is taken.
    AccountInfo::Get().username = "carl";
    me->username = "carl";
    spawner->SpawnThePlayerCar(local, "Test Motors Roadster", me.Get());
    ASSERT_EQ(Cars(a).size(), 2u);
    plat::net::NetworkObject* second = CommonVars::Get().ourCar.Get();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, car.Get());
    EXPECT_GE(plat::Distance(second->GetTransform().Position(), car->GetTransform().Position()), 4.0f);

    // In "Level 3" only the rooms with a car keep their doors open.
    s.Step(2);
    a.world->MakeCurrent();
    spawner->LockTheDoorsOfEmptyCarRooms();
    std::vector<bool> locked;
    for (auto& door : spawner->level3CarRoomDoors) {
        auto* item = dynamic_cast<Item*>(door.Get());
        ASSERT_NE(item, nullptr) << "a car-room door resolved to no item";
        locked.push_back(item->locked.Get());
    }
    EXPECT_EQ(locked, (std::vector<bool>{false, false, true}));

    // Every point closer than 4: point 0, free or not.
    AccountInfo::Get().username = "dora";
    me->username = "dora";
    me->GetTransform().SetPosition(spawner->vehicleSpawnPoints[0]->Position() + plat::Vector3{0, 0, 1});
    spawner->vehicleSpawnPoints.resize(1);
    spawner->SpawnThePlayerCar(local, "Test Motors Roadster", me.Get());
    ASSERT_EQ(Cars(a).size(), 3u);
    EXPECT_LT(plat::Distance(CommonVars::Get().ourCar->GetTransform().Position(),
                             spawner->vehicleSpawnPoints[0]->Position()),
              0.01f);
}

// The spawner reaches items under objects that were never active: the car
// template's item object starts inactive, yet the spawned car is still
// handed to its owner and found again under "VehiclesParent" later.
TEST(SpawnerTest, ACarWhoseItemWasNeverActiveIsStillHandedOverAndFoundAgain) {
    Session s;
    Peer& a = s.AddAndJoin("ann");
    a.world->MakeCurrent();
    plat::Json parked = ReadFixture("Car.json");
    parked["objects"][0]["children"][0]["active"] = false;
    a.world->GetAssets().PutJson("Test/Spawner/ParkedCar.json", parked);
    plat::Ref<ObjectSpawner> spawner(a.Spawner());
    spawner->vehicles = {plat::TemplateRef{"Test/Spawner/ParkedCar.json"}};
    plat::Ref<Player> me(a.Local());
    me->username = "ann";
    const auto local = a.R().LocalPlayer();

    spawner->SpawnThePlayerCar(local, "Test Motors Roadster", me.Get());
    ASSERT_EQ(Cars(a).size(), 1u);
    plat::Ref<plat::net::NetworkObject> car(Cars(a)[0]);
    plat::Ref<Item> carItem(car->gameObject->GetComponentInChildren<Item>(true));
    ASSERT_TRUE(carItem);
    ASSERT_FALSE(carItem->gameObject->ActiveInHierarchy()) << "the car's item was meant to stay inactive";
    EXPECT_EQ(carItem->ownerName.Get(), "ann");
    EXPECT_EQ(carItem->access.Get(), "ann");
    EXPECT_TRUE(carItem->doTeleportation);

    // Parked where an active car's item would have put it.
    ASSERT_TRUE(spawner->carsParent);
    car->GetTransform().SetParent(spawner->carsParent.Get());
    CommonVars::Get().ourCar.Reset();
    spawner->SpawnThePlayerCar(local, "Test Motors Roadster", me.Get());
    EXPECT_EQ(Cars(a).size(), 1u) << "a second car was spawned beside the parked one";
    EXPECT_EQ(CommonVars::Get().ourCar.Get(), car.Get());
}

TEST(SpawnerTest, MonsterChipsAndKnifeHitsCarryChargesAndNeverStack) {
    Session s;
    Peer& a = s.AddAndJoin("ann");
    a.world->MakeCurrent();
    plat::Ref<ObjectSpawner> spawner(a.Spawner());
    for (int i = 0; i < 12; ++i) spawner->SpawnEntityChips({60.0f + 2 * i, 0.3f, 60});
    spawner->SpawnEntityChips({60, 0.3f, 60});  // a pile lies there already
    int piles = 0;
    for (Item* i : a.All<Item>()) {
        if (i->gameObject->Name() != "MonsterChips(Clone)") continue;
        ++piles;
        EXPECT_GE(i->charge.Get(), 20);
        EXPECT_LE(i->charge.Get(), 99);
    }
    EXPECT_EQ(piles, 12);

    const plat::Vector3 forward = plat::Vector3{1, 0, 1}.Normalized();
    spawner->SpawnKnifeEffect({80, 1, 80}, forward);
    spawner->SpawnKnifeEffect({80, 1, 80}, forward);
    int hits = 0;
    for (Item* i : a.All<Item>()) {
        if (i->gameObject->Name() != "KnifeHit(Clone)") continue;
        ++hits;
        EXPECT_GE(i->charge.Get(), 20);
        EXPECT_LE(i->charge.Get(), 99);
        EXPECT_LT(plat::Distance(i->GetTransform().Forward(), forward), 1e-4f);
    }
    EXPECT_EQ(hits, 1);
}

TEST(SpawnerTest, LevelPropsTurnEveryTickAndToastTheLocalPlayer) {
    Session s;
    Peer& a = s.Add("ann");
    a.world->MakeCurrent();
    auto* prop = a.world->CreateGameObject("Fan");
    prop->AddComponent<plat::net::NetworkObject>();
    auto* rotate = prop->AddComponent<NetworkedRotate>();
    rotate->speed = 90;
    plat::Ref<NotificationOnTrigger> volume(a.world->CreateGameObject("Sign")->AddComponent<NotificationOnTrigger>());
    volume->notification.key = "notifProgressUploadedSuccessfully";
    ASSERT_TRUE(s.Join(a));
    a.world->MakeCurrent();

    // 90 degrees a second about its own up axis, tick by tick.
    const plat::Quaternion before = prop->transform.Rotation();
    const int32_t tick = a.R().Tick();
    s.Step(30);
    a.world->MakeCurrent();
    const float expected = 90.0f * static_cast<float>(a.R().Tick() - tick) / static_cast<float>(a.R().TickRate());
    const plat::Quaternion turned = before * plat::Quaternion::AngleAxis(expected, plat::Vector3::Up());
    EXPECT_LT(plat::Distance(prop->transform.Forward(), turned * plat::Vector3::Forward()), 1e-3f);
    EXPECT_GT(expected, 10.0f);

    // Only the local player, tagged "Player", gets the toast.
    Player* me = a.Local();
    ASSERT_NE(me, nullptr);
    auto* other = a.world->CreateGameObject("Stranger");
    other->SetTag("Player");
    auto* strangerBox = other->AddComponent<plat::BoxCollider>();
    auto* myBox = me->gameObject->AddComponent<plat::BoxCollider>();
    UIStuff::Get().notificationText->text.clear();
    volume->OnTriggerEnter(*strangerBox);
    EXPECT_EQ(UIStuff::Get().notificationText->text, "");
    me->gameObject->SetTag("Untagged");
    volume->OnTriggerEnter(*myBox);
    EXPECT_EQ(UIStuff::Get().notificationText->text, "");
    me->gameObject->SetTag("Player");
    volume->OnTriggerEnter(*myBox);
    EXPECT_EQ(UIStuff::Get().notificationText->text, LangStrings::Get().notifProgressUploadedSuccessfully);
}
