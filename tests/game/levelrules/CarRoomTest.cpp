// "Level 3" as it ships: each player's car is parked in a car room of its
// own when the round starts, only the doors of rooms that hold a car open,
// and from the room the car is slept in on the way to "Level 69".
#include "LevelPeers.h"

#include <set>

#include "game/core/LangStrings.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/UIStuff.h"
#include "support/GameUi.h"

namespace levelrules {
namespace {

constexpr const char* kCar = "Free Corvand Motors Vizoziv";

class CarRoomTest : public LevelPeersTest {
protected:
    static game::ObjectSpawner* Spawner(Peer& p) {
        return p.In([&] { return p.world->FindObjectOfType<game::ObjectSpawner>(); });
    }
    // The room (index into the spawner's car points) whose point the car that
    // `owner` spawned stands at; -1 when it stands in none. (Read early: a
    // free car is its driver's, nobody's once it stands empty.)
    static int RoomOfCarOf(Peer& p, const std::string& owner) {
        return p.In([&] {
            auto* spawner = Spawner(p);
            for (Item* item : p.world->FindObjectsOfType<Item>()) {
                if (item->itemName != game::Items::Vehicle || item->ownerName.Get() != owner) continue;
                const plat::Vector3 car = item->GetTransform().Parent()->Position();
                for (size_t i = 0; i < spawner->vehicleSpawnPoints.size(); ++i)
                    if (plat::Distance(car, spawner->vehicleSpawnPoints[i]->Position()) < 2.0f)
                        return static_cast<int>(i);
            }
            return -1;
        });
    }
    static Item& DoorOfRoom(Peer& p, int room) {
        Item* door = p.ItemNamed("Car Room " + std::to_string(room + 1) + " Door");
        EXPECT_NE(door, nullptr);
        return *door;
    }
    static std::string Notification(Peer& p) {
        return p.In([] { return testing_support::TextOf(game::UIStuff::Get().notificationText); });
    }
};

TEST_F(CarRoomTest, OnlyTheRoomsHoldingACarOpenAndTheCarIsSleptInFromItsRoom) {
    Peer& driver = AddPeer("driver", kCar);
    Peer& other = AddPeer("other", kCar);
    Join(driver, "Level 3");
    Join(other, "Level 3");
    UntilTheRoundsRun();
    Seconds(2);  // the cars come half a second into the round

    const int driversRoom = RoomOfCarOf(driver, "driver");
    const int othersRoom = RoomOfCarOf(driver, "other");
    ASSERT_GE(driversRoom, 0) << "the driver's car is parked in a car room";
    ASSERT_GE(othersRoom, 0) << "so is the other player's";
    EXPECT_NE(driversRoom, othersRoom);
    for (Peer* p : {&driver, &other}) {
        SCOPED_TRACE(p->user);
        for (int room = 0; room < 4; ++room)
            EXPECT_EQ(p->In([&] { return DoorOfRoom(*p, room).locked.Get(); }),
                      room != driversRoom && room != othersRoom)
                << "the door of car room " << room + 1;
    }

    // A room without a car stays shut.
    const std::set<int> taken{driversRoom, othersRoom};
    int empty = 0;
    while (taken.count(empty)) ++empty;
    Use(other, DoorOfRoom(other, empty), {0, 0, -1.2f});
    EXPECT_EQ(Notification(other), other.In([] { return game::LangStrings::Get().notifThisDoorIsLocked; }));
    Seconds(0.5);
    EXPECT_LT(other.In([&] { return other.Mine()->GetTransform().Position().z; }), 3.0f) << "still in the corridor";

    // The driver's own room opens onto its car; sitting in it and sleeping wins the round for "Level 69".
    Use(driver, DoorOfRoom(driver, driversRoom), {0, 0, -1.2f});
    Seconds(0.5);
    const plat::Vector3 inside = driver.In([&] { return driver.Mine()->GetTransform().Position(); });
    EXPECT_GT(inside.z, 3.5f) << "through the door into the car room";
    // A free car's owner is its driver, and nobody sits in it yet: it is found by its room.
    Item* car = driver.In([&]() -> Item* {
        const plat::Vector3 point = Spawner(driver)->vehicleSpawnPoints[static_cast<size_t>(driversRoom)]->Position();
        for (Item* item : driver.world->FindObjectsOfType<Item>())
            if (item->itemName == game::Items::Vehicle &&
                plat::Distance(item->GetTransform().Parent()->Position(), point) < 2.0f)
                return item;
        return nullptr;
    });
    ASSERT_NE(car, nullptr);
    const plat::Vector3 body = driver.In([&] { return car->GetTransform().Parent()->Position(); });
    StandAt(driver, {body.x - 2.2f, 0.1f, body.z}, {1, 0, 0});
    ASSERT_TRUE(LookAt(driver, body + plat::Vector3{-0.9f, 0.9f, 0}));
    Tap(driver, KeyCode::E);
    ASSERT_EQ(driver.In([&] { return driver.Mine()->inAVehicle.Get(); }), "Driver Seat");
    Seconds(3.5);  // the free car becomes its driver's
    Tap(driver, KeyCode::F);
    driver.In([&] {
        EXPECT_TRUE(CommonVars::Get().died) << "the round is won";
        EXPECT_EQ(CommonVars::Get().nextLevel, "Scenes/Levels/Level 69");
    });
    other.In([&] { EXPECT_FALSE(CommonVars::Get().died) << "the other player sleeps in no car"; });
}

}  // namespace
}  // namespace levelrules
