// World items: what every peer does at entry, the chips pile's pieces, the
// first second, the removal call and the fall guard.
#include <cmath>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "WorldFixture.h"
#include "platform/physics/Collider.h"

namespace world_test {
namespace {

// Spawns items from JSON templates through the fixture's runner, steps the clock, and reads the
// item's own fields, its child 0 (the model) and its box collider. Many tests turn on the first
// second after entry: they step to just short of it, check that nothing has changed, then step
// past it. SpawnItem can alter an item before its entry steps run, which is how a charge or a
// collected count gets in. The tests for removal and falling use two peers and look items up by
// network id on both, so they cover the shared state as well as the local one.
constexpr const char* kFlashlight = "Templates/Items/Flashlight.json";
constexpr const char* kAlmondWater = "Templates/Items/AlmondWater.json";
constexpr const char* kChips = "Templates/Items/Chips.json";
constexpr const char* kExitDoor = "Templates/Items/ExitDoor.json";

class ItemTest : public WorldTest {};

// Skips null entries and reads each object's own flag, so a hidden parent does not change the
// count. With nothing active, highest keeps the value the caller gave it.
int ActiveCount(const std::vector<plat::Ref<plat::GameObject>>& list, size_t* highest = nullptr) {
    int n = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->ActiveSelf()) {
            ++n;
            // Overwritten at each hit, so it ends as the last active index.
            if (highest) *highest = i;
        }
    return n;
}

TEST_F(ItemTest, EntryTurnsTheModelByWholeDegreesBelowNinetyOrCountsACollectedItem) {
    Peer& a = AddPeer("Level 0");
    Join(a);
    std::set<int> turns;
    for (int i = 0; i < 24; ++i) {
        const plat::Vector3 at{static_cast<float>(i) - 12, 0, -3};
        Item* item = a.ItemOf(SpawnItem(a, kFlashlight, at));
        ASSERT_NE(item, nullptr);
        // The item itself must stay exactly where it was spawned, because the random turn goes on
        // child 0 only.
        EXPECT_EQ(item->GetTransform().Position(), at);
        const plat::Vector3 e = item->GetTransform().GetChild(0)->EulerAngles();
        EXPECT_NEAR(e.x, 0, 1e-3);
        EXPECT_NEAR(e.z, 0, 1e-3);
        // A turn of 0 may read back as just under 360. Taking 360 off gives a value such as
        // -0.001, which rounds to 0 and stays within the range checked below.
        const float yaw = e.y > 359.5f ? e.y - 360 : e.y;
        EXPECT_NEAR(yaw, std::round(yaw), 1e-3) << "a whole number of degrees";
        EXPECT_GE(std::round(yaw), 0);
        EXPECT_LE(std::round(yaw), 89);
        turns.insert(static_cast<int>(std::round(yaw)));
        EXPECT_TRUE(item->initialization);
        EXPECT_EQ(item->startingPos, at);
    }
    // 24 draws from 90 possible turns should give many different values, while a fixed turn would
    // leave one entry in the set.
    EXPECT_GT(turns.size(), 5u) << "the turn is drawn";

    // The change is made before entry, so the entry step sees 1 and counts it up to 2. Such an
    // item keeps its model unturned, which the identity rotation shows.
    Item* counted = a.ItemOf(SpawnItem(a, kFlashlight, {0, 0, 4}, [](Item& it) { it.collected = 1; }));
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(counted->collected.Get(), 2);
    EXPECT_EQ(counted->GetTransform().GetChild(0)->LocalRotation(), plat::Quaternion::Identity());
}

TEST_F(ItemTest, ChipsPileShowsOnePieceAndBackgroundPerChipOnceItsFirstSecondIsOver) {
    Peer& a = AddPeer("Level 0");
    Join(a);
    struct Row {
        float charge;
        int shown;
    };
    // The rows fit the rule that piece i shows while i is below the charge: 2.5 shows pieces 0, 1
    // and 2, so three. Negative charges show none, 12 stops at the nine pieces there are, and NaN
    // shows none.
    const Row rows[] = {{5, 5}, {3, 3}, {2.5f, 3}, {0, 0}, {-4, 0}, {9, 9}, {12, 9},
                        {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.charge);
        plat::Ref<Item> pile(a.ItemOf(SpawnItem(a, kChips, {0, 0, 0}, [&](Item& it) { it.charge = row.charge; })));
        ASSERT_NE(pile, nullptr);
        ASSERT_EQ(pile->chipsVisual.size(), 9u);
        ASSERT_EQ(pile->chipsVisualBG.size(), 9u);
        // 50 steps stay inside the first second and the 12 below bring the total to 62, just past
        // it. Changing either number can move a check to the wrong side of that limit.
        Step(50);
        EXPECT_FALSE(pile->cooldownOver);
        // All nine are active even for a charge of 0, since the pile is not matched to its charge
        // until the cooldown ends.
        EXPECT_EQ(ActiveCount(pile->chipsVisual), 9) << "untouched during the first second";
        Step(12);
        EXPECT_TRUE(pile->cooldownOver);
        size_t highest = 0;
        EXPECT_EQ(ActiveCount(pile->chipsVisual, &highest), row.shown);
        // With none shown, shown - 1 would be -1 and turn into a huge size_t, while highest would
        // still be 0.
        if (row.shown > 0) {
            EXPECT_EQ(highest, static_cast<size_t>(row.shown - 1)) << "the lowest indexes show";
        }
        EXPECT_EQ(ActiveCount(pile->chipsVisualBG), row.shown);
    }
}

TEST_F(ItemTest, SceneItemsWaitForTheSessionBeforeTheirFirstSecondStarts) {
    plat::Json objects = plat::Json::array();
    // The fixture's own scene objects use ids 1 to 3, so the added one starts at 100.
    objects.push_back({{"id", 100}, {"name", "Chips"}, {"instance", kChips}, {"transform", {{"p", {1, 0, 1}}}}});
    Peer& a = AddPeer("Level 0", objects);
    plat::Ref<Item> pile(a.world->FindObjectOfType<Item>());
    ASSERT_NE(pile, nullptr);
    // 180 steps without a session are nearly three times the 62 that end a spawned pile's first
    // second, so a timer started at scene load would have run out by now.
    a.world->Step(180);
    EXPECT_FALSE(pile->cooldownOver);
    EXPECT_EQ(ActiveCount(pile->chipsVisual), 9);
    EXPECT_FALSE(a.world->GetLog().Contains(plat::LogLevel::Warning, "before the object entered"));

    Join(a);
    // The second is counted from the join, so just over one second is enough here.
    StepSeconds(1.1);
    EXPECT_TRUE(pile->cooldownOver);
    EXPECT_EQ(ActiveCount(pile->chipsVisual), 5) << "the template's pile of five";
    EXPECT_FALSE(a.world->GetLog().Contains(plat::LogLevel::Warning, "before the object entered"));
}

TEST_F(ItemTest, RemovalCallHidesTheItemOnEveryPeerAndItIsDespawnedOnce) {
    Peer& a = AddPeer("Level 0");
    Peer& b = AddPeer("Level 0");
    Join(a);
    Join(b);
    const net::NetworkId id = SpawnItem(a, kAlmondWater, {2, 0, 2});
    // The spawn needs a few steps to reach b before its copy can be looked up.
    Step(5);
    Item* there = b.ItemOf(id);
    ASSERT_NE(there, nullptr);

    // Picked up on b; the call may arrive twice.
    b.world->MakeCurrent();
    EXPECT_TRUE(there->Rpc(&Item::RPC_KillYourselfRightNow));
    EXPECT_TRUE(there->Rpc(&Item::RPC_KillYourselfRightNow));
    // These three checks come before any step, so the call has to take effect on the calling peer
    // at once, without waiting for a, which spawned the item.
    EXPECT_TRUE(there->despawnMe);
    EXPECT_FALSE(there->GetTransform().GetChild(0)->gameObject->ActiveSelf());
    EXPECT_FALSE(there->GetComponent<plat::BoxCollider>()->Enabled());

    Step(6);
    // Looked up by id again, because the object that there pointed to has been despawned.
    EXPECT_EQ(a.ItemOf(id), nullptr);
    EXPECT_EQ(b.ItemOf(id), nullptr);
    for (Peer* p : {&a, &b}) EXPECT_FALSE(p->world->GetLog().Contains(plat::LogLevel::Error, "")) << p->user;
}

TEST_F(ItemTest, RemovalCallLeavesNonCollectibleItemsAlone) {
    Peer& a = AddPeer("Level 0");
    Peer& b = AddPeer("Level 0");
    Join(a);
    Join(b);
    const net::NetworkId id = SpawnItem(a, kExitDoor, {4, 0, 4});
    Step(5);
    b.world->MakeCurrent();
    ASSERT_NE(b.ItemOf(id), nullptr);
    // The call is made in the same way as for a collectible item; the exit door's template has
    // collectible set to false, and that alone must keep it in place.
    b.ItemOf(id)->Rpc(&Item::RPC_KillYourselfRightNow);
    Step(6);
    for (Peer* p : {&a, &b}) {
        // Both peers are checked, since the door must survive on the one that made the call and on
        // the one that spawned it.
        Item* door = p->ItemOf(id);
        ASSERT_NE(door, nullptr) << p->user;
        EXPECT_FALSE(door->despawnMe);
        EXPECT_TRUE(door->GetTransform().GetChild(0)->gameObject->ActiveSelf());
        EXPECT_TRUE(door->GetComponent<plat::BoxCollider>()->Enabled());
    }
}

TEST_F(ItemTest, LooseItemSinksToTheFloorAfterItsFirstSecond) {
    Peer& a = AddPeer("Level 0");
    Peer& b = AddPeer("Level 0");
    Join(a);
    Join(b);
    const net::NetworkId id = SpawnItem(a, kFlashlight, {1, 0.5f, 1});
    const net::NetworkId door = SpawnItem(a, kExitDoor, {-3, 0.5f, 1});
    plat::Ref<Item> item(a.ItemOf(id));
    // 55 steps end just before the fall may begin.
    Step(55);
    EXPECT_FLOAT_EQ(item->GetTransform().Position().y, 0.5f) << "no fall in the first second";
    // 0.02 per tick until the ground ray (0.025 from 0.005 above) finds the floor.
    float last = item->GetTransform().Position().y;
    int sinkingTicks = 0;
    for (int i = 0; i < 120; ++i) {
        Step(1);
        const float y = item->GetTransform().Position().y;
        // The small margin keeps rounding noise from counting as a sinking tick.
        if (y < last - 1e-4f) {
            EXPECT_NEAR(last - y, 0.02f, 1e-4f);
            ++sinkingTicks;
        }
        last = y;
    }
    // 24 ticks of 0.02 take the item from 0.5 down to 0.02. There the ray starts at 0.025 and just
    // reaches the floor's top at 0; one tick earlier, at 0.04, it ended at 0.02 and found nothing.
    EXPECT_EQ(sinkingTicks, 24);
    EXPECT_NEAR(last, 0.02f, 1e-3f);
    EXPECT_NEAR(b.ItemOf(id)->GetTransform().Position().y, last, 1e-2f) << "the pose is shared";
    EXPECT_FLOAT_EQ(a.ItemOf(door)->GetTransform().Position().y, 0.5f) << "exits never fall";
}

TEST_F(ItemTest, ItemFallingBelowMinusFiveComesBackToItsEntryPosition) {
    Peer& a = AddPeer("Level 0");
    Join(a);
    const plat::Vector3 start{30, 1, 30};  // beyond the floor's edge
    plat::Ref<Item> item(a.ItemOf(SpawnItem(a, kFlashlight, start)));
    float lowest = 10;
    bool back = false;
    // The fall from 1 to -5 takes about 300 steps at 0.02 each, after some 60 steps of waiting, so
    // 480 leave room to spare.
    for (int i = 0; i < 60 * 8 && !back; ++i) {
        Step(1);
        const float y = item->GetTransform().Position().y;
        if (y < lowest) lowest = y;
        // The height equals the start during the first second too, so the item must have been
        // below -4.9 before a match counts as a return.
        back = lowest < -4.9f && y == start.y;
    }
    EXPECT_TRUE(back);
    EXPECT_LE(lowest, -5.0f + 1e-3f);
    // The item may pass -5 by at most one tick of 0.02, so the return has to come as soon as the
    // limit is crossed.
    EXPECT_GT(lowest, -5.0f - 0.021f);
    EXPECT_EQ(item->GetTransform().Position(), start);
}

TEST_F(ItemTest, ItemTemplatesLoadAsTheirKinds) {
    Peer& a = AddPeer("Level 0");
    struct Row {
        const char* file;
        Items kind;
        bool collectible;
        bool isExit;
    };
    const Row rows[] = {
        {"Flashlight", Items::Flashlight, true, false},
        {"SquirtGun", Items::SquirtGun, true, false},
        {"AlmondWater", Items::AlmondWater, true, false},
        {"GreasyMarshmallows", Items::GreasyMarshmallows, true, false},
        {"HealthKit", Items::HealthKit, true, false},
        {"Chips", Items::Chips, true, false},
        {"ExitDoor", Items::Door, false, true},
        {"Door", Items::Door, false, false},
        {"NoClipPoint", Items::NoClipPoint, false, true},
        {"OfficeTerminal", Items::OfficeTerminal, false, false},
    };
    // Drops what creating the world and its scene has logged, so the last check judges only the
    // templates.
    a.world->GetLog().ClearRecorded();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        plat::GameObject* o = a.world->Instantiate(std::string("Templates/Items/") + row.file + ".json");
        ASSERT_NE(o, nullptr);
        Item* item = o->GetComponent<Item>();
        ASSERT_NE(item, nullptr);
        EXPECT_NE(o->GetComponent<net::NetworkObject>(), nullptr);
        EXPECT_NE(o->GetComponent<plat::BoxCollider>(), nullptr);
        EXPECT_GE(o->transform.ChildCount(), 1u) << "a model to hide";
        EXPECT_EQ(item->itemName, row.kind);
        EXPECT_EQ(item->collectible, row.collectible);
        EXPECT_EQ(item->isExit, row.isExit);
        // An exit of "Level 0" leads to levels of the build list.
        if (row.isExit) {
            EXPECT_FALSE(item->levelsToLoadWhenInLevel0.empty());
        }
        // Runs for every row, so a template that is no exit but lists levels must name valid ones
        // too.
        for (const auto& key : item->levelsToLoadWhenInLevel0) EXPECT_TRUE(Item::IsLevelKey(*a.world, key)) << key;
    }
    // These are references inside the template, and they must have been resolved to objects once
    // it is instantiated.
    EXPECT_TRUE(a.world->Instantiate("Templates/Items/Door.json")->GetComponent<Item>()->doorTeleportTarget);
    EXPECT_TRUE(a.world->Instantiate("Templates/Items/OfficeTerminal.json")->GetComponent<Item>()->cinematicCamera);
    testing_support::ExpectOnlyInfoLogged(*a.world);
}

}  // namespace
}  // namespace world_test
