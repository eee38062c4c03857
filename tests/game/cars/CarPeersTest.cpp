// Two peers of one "Level 0" session and the shipped free car: the driver's
// peer takes the car over and drives it, a passenger rides along and sees
// it move, and leaving puts both back on their feet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/avatar/MenuSkin.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/PlayerVehicle.h"
#include "game/world/BuggyControl.h"
#include "game/world/CarStuffSyncer.h"
#include "game/world/SpawnedCarPhysicsLogger.h"
#include "game/world/VehicleCamera.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "game/interface/UICaller.h"
#include "game/inventory/InventoryPeers.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Light.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/ui/Text.h"

namespace {

using game::BuggyControl;
using game::CommonVars;
using game::Item;
using game::Player;
using inventory_test::InventoryPeers;
using inventory_test::Peer;
using plat::KeyCode;
namespace net = plat::net;

// Instances carry this template's name with "(Clone)" after it, which is the text that the physics
// log check further down searches for.
constexpr const char* kCar = "Templates/Vehicles/Free Corvand Motors Vizoziv.json";
// Open floor of "Level 0" with a gap in the wall ahead: the car faces +z.
const plat::Vector3 kCarAt{0, 0.3f, -8};

// Every peer has its own world and its own copy of the car, so the helpers take a network id and
// look up the copy on the peer asked. A pointer found on one peer must not be used for another.
class CarPeers : public InventoryPeers {
protected:
    // Driving and riding: the level's Dullers stay out of the cars' way.
    CarPeers() { levelMonsters = false; }
    // The car, spawned by `owner` as the spawner does, unlocked.
    net::NetworkId SpawnCar(Peer& owner) {
        // Spawned for no player, so nobody has input authority until someone takes the wheel. An
        // id of 0 stands for a failed spawn and fails the check below.
        net::NetworkId id = owner.In([&] {
            net::NetworkObject* o = owner.runner->Spawn(kCar, kCarAt, plat::Quaternion::Identity(), net::PlayerRef::None);
            return o ? o->Id() : net::NetworkId{0};
        });
        EXPECT_NE(id, 0u);
        Seconds(2.5);  // entry, and the body settles
        return id;
    }
    // Null when this peer has no object of that id, as before the car arrives or after it is
    // removed.
    static BuggyControl* Car(Peer& p, net::NetworkId id) {
        net::NetworkObject* o = p.Find(id);
        return o ? o->GetComponent<BuggyControl>() : nullptr;
    }
    static Item* CarItem(Peer& p, net::NetworkId id) {
        BuggyControl* car = Car(p, id);
        return car ? car->gameObject->GetComponentInChildren<Item>(true) : nullptr;
    }
    // The item has a network object of its own besides the car's. Authority over the two moves
    // separately, so the tests check both.
    static net::NetworkObject* ItemObject(Peer& p, net::NetworkId id) {
        Item* item = CarItem(p, id);
        return item ? item->Object() : nullptr;
    }
    // The car must exist on this peer: its pointer is used without a check.
    plat::Vector3 CarPosition(Peer& p, net::NetworkId id) {
        return p.In([&] { return Car(p, id)->GetTransform().Position(); });
    }

    // Walks the peer's player up to the car's side and presses the use key
    // while looking at the car.
    void GetIn(Peer& p, net::NetworkId car, float side) {
        // A side of -1 puts the player at the car's left and +1 at its right, 2.2 m from its
        // middle and facing it. The offset runs along the world's x axis, so it holds only while
        // the car still faces +z. For a car at x = 0 and side -1 the player stands at x = -2.2 and
        // looks towards +x.
        const plat::Vector3 at = CarPosition(p, car);
        const plat::Vector3 stand{at.x + side * 2.2f, 0.15f, at.z};
        p.In([&] {
            const plat::Quaternion facing = plat::Quaternion::LookRotation(plat::Vector3{-side, 0, 0});
            p.Mine()->TeleportTo(stand, facing);
        });
        Frames(10);
        // A failed ASSERT leaves only this helper and not the test, so the tests check Seat after
        // calling it.
        ASSERT_TRUE(LookAt(p, at + plat::Vector3{side * 0.9f, 0.9f, 0})) << p.user;
        Tap(p, KeyCode::E, 10);
    }

    // The name of the seat the player sits in, empty when on foot.
    static std::string Seat(Peer& p) { return p.In([&] { return p.Mine()->inAVehicle.Get(); }); }
};

TEST_F(CarPeers, TheDriversPeerTakesTheCarAndThePassengerSeesItMove) {
    Peer& driver = AddPeer("driver");
    Peer& rider = AddPeer("rider");
    // The rider's peer spawns the car, so state authority starts away from the driver and really
    // has to change hands.
    const net::NetworkId car = SpawnCar(rider);
    ASSERT_TRUE(Car(driver, car) && Car(rider, car));

    GetIn(driver, car, -1);
    EXPECT_EQ(Seat(driver), "Driver Seat");
    EXPECT_EQ(driver.In([&] { return driver.Mine()->myPassengerNum.Get(); }), 0);
    // Within 3 s the driver's client holds both objects of the car.
    Seconds(3.5);
    driver.In([&] {
        EXPECT_TRUE(driver.Find(car)->HasStateAuthority());
        EXPECT_TRUE(ItemObject(driver, car)->HasStateAuthority());
        EXPECT_TRUE(driver.Find(car)->HasInputAuthority());
        EXPECT_TRUE(CarItem(driver, car)->hasADriver.Get());
        EXPECT_EQ(CarItem(driver, car)->ownerName.Get(), "driver") << "a free car is its driver's";
        EXPECT_TRUE(Car(driver, car)->activeControl);
    });
    // The same moment seen from the other peer: its copy has no control and no physics of its own,
    // but the lights and the driver flag must have arrived.
    rider.In([&] {
        EXPECT_FALSE(Car(rider, car)->activeControl);
        EXPECT_TRUE(Car(rider, car)->GetComponent<plat::Rigidbody>()->IsKinematic()) << "moved by the driver's state";
        auto* lights = Car(rider, car)->GetComponent<game::CarStuffSyncer>();
        ASSERT_FALSE(lights->driverlights.empty());
        EXPECT_TRUE(lights->driverlights[0]->Enabled()) << "the headlights follow the driver";
        EXPECT_TRUE(CarItem(rider, car)->hasADriver.Get());
    });

    // With a driver the rider takes a passenger seat.
    GetIn(rider, car, 1);
    EXPECT_EQ(Seat(rider), "Front Passenger Seat");
    Seconds(1);
    driver.In([&] {
        // The driver's peer shows the rider in the seat.
        Player* seated = nullptr;
        // The rider is found by username, because the rider's player on this peer is a separate
        // copy and not the object that the rider's own peer holds.
        for (Player* p : driver.world->FindObjectsOfType<Player>())
            if (p->username.Get() == "rider") seated = p;
        ASSERT_NE(seated, nullptr);
        ASSERT_NE(seated->GetTransform().Parent(), nullptr);
        EXPECT_EQ(seated->GetTransform().Parent()->gameObject->Name(), "Front Passenger Seat");
    });

    // Both positions are read on the rider's peer, so the movement measured later has come over
    // the network and not from the local driving.
    const plat::Vector3 before = CarPosition(rider, car);
    const plat::Vector3 riderBefore = rider.In([&] { return rider.Mine()->GetTransform().Position(); });
    // The key stays down until the matching false is queued, so the car accelerates for the whole
    // wait.
    driver.In([&] { driver.world->GetInput().QueueKey(KeyCode::W, true); });
    Seconds(1.5);
    driver.In([&] { driver.world->GetInput().QueueKey(KeyCode::W, false); });
    // Read before the braking below, while the car is still rolling; after it the speed would be
    // near zero.
    float riderSpeed = rider.In([&] { return CarItem(rider, car)->carSpeed.Get(); });
    // The rider's HUD shows the speed in km/h.
    const std::string shown = rider.In([&] {
        // A missing or inactive speedometer gives "<hidden>", so the failure message shows what
        // was wrong.
        plat::ui::Text* speedometer = game::UIStuff::Get().speedometer.Get();
        return speedometer && speedometer->gameObject->ActiveInHierarchy() ? speedometer->text : std::string("<hidden>");
    });
    // This has to be an ASSERT: std::stof throws on text that does not begin with a number, such
    // as "<hidden>".
    ASSERT_TRUE(shown.ends_with(" KM/H")) << shown;
    EXPECT_GT(std::stof(shown), 5.0f) << shown;
    // The handbrake brings the car to rest before anyone gets out, since leaving a moving car
    // costs health.
    driver.In([&] { driver.world->GetInput().QueueKey(KeyCode::Space, true); });
    Seconds(2.5);
    driver.In([&] { driver.world->GetInput().QueueKey(KeyCode::Space, false); });

    const plat::Vector3 after = CarPosition(rider, car);
    EXPECT_GT(after.z - before.z, 2.0f) << "the rider's copy of the car moved forward";
    EXPECT_GT(riderSpeed, 5) << "the rider reads the driver's speed";
    const plat::Vector3 riderAfter = rider.In([&] { return rider.Mine()->GetTransform().Position(); });
    EXPECT_GT(riderAfter.z - riderBefore.z, 2.0f) << "the rider rides along";
    // The copy trails the driver's car by the time the state takes to arrive, hence half a metre
    // of room.
    EXPECT_NEAR(CarPosition(driver, car).z, after.z, 0.5f) << "both peers agree where the car is";

    // Getting out at rest: on foot beside the car, no harm.
    Tap(rider, KeyCode::E, 10);
    Seconds(1.5);
    EXPECT_EQ(Seat(rider), "");
    rider.In([&] {
        EXPECT_FALSE(game::UIStuff::Get().speedometer->gameObject->ActiveSelf()) << "no speed on foot";
        Player* me = rider.Mine();
        // In the car the player was a child of the seat. Back on foot it must hang under the
        // common parent again, or it would go on moving with the car.
        EXPECT_EQ(me->GetTransform().Parent(), CommonVars::Get().playersParent.Get());
        EXPECT_FLOAT_EQ(me->hp.Get(), 100.0f);
        EXPECT_GT(plat::Distance(me->GetTransform().Position(), Car(rider, car)->GetTransform().Position()), 1.2f);
    });
    Tap(driver, KeyCode::E, 10);
    // Longer than the 3 s after which a driver who left hands the car over, so the flags read next
    // are the settled ones.
    Seconds(3.5);
    EXPECT_EQ(Seat(driver), "");
    rider.In([&] {
        EXPECT_FALSE(CarItem(rider, car)->hasADriver.Get());
        EXPECT_EQ(CarItem(rider, car)->ownerName.Get(), "") << "a free car is nobody's when parked";
        EXPECT_FALSE(Car(rider, car)->GetComponent<game::CarStuffSyncer>()->driverlights[0]->Enabled());
    });
    driver.In([&] { EXPECT_FALSE(Car(driver, car)->activeControl); });
}

TEST_F(CarPeers, TheOwnersCarKeyTakesEveryoneOutUnharmedAndRemovesTheCar) {
    Peer& owner = AddPeer("owner");
    Peer& rider = AddPeer("rider");
    const net::NetworkId car = SpawnCar(owner);
    // SpawnCar goes round the level's spawner, so the owner's reference to the car is filled in by
    // hand.
    owner.In([&] { CommonVars::Get().ourCar.Reset(owner.Find(car)); });
    GetIn(owner, car, -1);
    Seconds(3.5);
    // The owner already sits at the wheel, so the rider is given the front passenger seat.
    GetIn(rider, car, 1);
    Seconds(1);
    ASSERT_EQ(Seat(owner), "Driver Seat");
    ASSERT_EQ(Seat(rider), "Front Passenger Seat");

    // The handler of the key is called directly, with both players still seated.
    owner.In([&] { owner.world->FindObjectOfType<game::UICaller>(true)->CarRemove(); });
    Seconds(2);
    // A seated player is a child of the car. The common parent and full health show that each was
    // taken out before the car went, and without the harm of leaving a car at speed.
    for (Peer* p : {&owner, &rider}) {
        SCOPED_TRACE(p->user);
        EXPECT_EQ(Seat(*p), "");
        EXPECT_EQ(p->Find(car), nullptr) << "the car is gone on every peer";
        p->In([&] {
            EXPECT_FLOAT_EQ(p->Mine()->hp.Get(), 100.0f);
            EXPECT_EQ(p->Mine()->GetTransform().Parent(), CommonVars::Get().playersParent.Get());
        });
    }
}

TEST_F(CarPeers, ACarNoClipPointCountsOnlyTheCarThePlayerSitsIn) {
    Peer& p = AddPeer("driver");
    const net::NetworkId mine = SpawnCar(p);
    // A second car of the same model, 6 m to the side, so that only the identity of the car can
    // tell the two apart.
    const net::NetworkId other = p.In([&] {
        net::NetworkObject* o = p.runner->Spawn(kCar, kCarAt + plat::Vector3{6, 0, 0}, plat::Quaternion::Identity(),
                                                net::PlayerRef::None);
        return o ? o->Id() : net::NetworkId{0};
    });
    Seconds(2.5);
    GetIn(p, mine, -1);
    ASSERT_EQ(Seat(p), "Driver Seat");
    p.In([&] {
        Item* point = nullptr;
        for (Item* i : p.world->FindObjectsOfType<Item>())
            if (i->itemName == game::Items::NoClipPoint) point = i;
        ASSERT_NE(point, nullptr);
        // Any no-clip point of the level will do; it is given the name of a car point for this
        // test.
        point->gameObject->SetName("Car NoClipPoint");
        ASSERT_FALSE(CommonVars::Get().died);
        auto* otherBody = Car(p, other)->GetComponent<plat::Collider>();
        // The contact is delivered by a direct call, without moving the cars. The other car comes
        // first because died stays set once the player's own car has touched the point, and the
        // order reversed would prove nothing.
        point->OnTriggerEnter(*otherBody);
        EXPECT_FALSE(CommonVars::Get().died) << "another car of the same model does not take this player out";
        point->OnTriggerEnter(*Car(p, mine)->GetComponent<plat::Collider>());
        EXPECT_TRUE(CommonVars::Get().died) << "the player's own car does";
    });
}

// The car's lines in the peer's log.
int CarPhysicsLines(Peer& p) {
    // Counts the lines of all cars of this model in the peer's world, so the callers keep just one
    // such car. What follows the colon differs between instances and is left out of the search. An
    // error among the lines fails the test wherever the count is taken.
    return p.In([&] {
        int lines = 0;
        for (const auto& line : p.world->GetLog().Recorded()) {
            if (line.text.find("[CarPhysics:Free Corvand Motors Vizoziv(Clone):") == std::string::npos) continue;
            ++lines;
            EXPECT_NE(line.level, plat::LogLevel::Error) << p.user << ": " << line.text;
        }
        return lines;
    });
}

// SpawnCar's own wait and this one give the logger about 5.5 s, enough to pass its last fixed
// checkpoint on both peers before the lines are counted.
TEST_F(CarPeers, ThePhysicsLogWatchesTheFirstStepsAndNeverCallsAParkedCopyFrozen) {
    Peer& owner = AddPeer("owner");
    Peer& other = AddPeer("other");
    const net::NetworkId car = SpawnCar(owner);
    Seconds(3);
    int watched[2] = {};
    for (Peer* p : {&owner, &other}) {
        SCOPED_TRACE(p->user);
        p->In([&] {
            auto* log = Car(*p, car)->GetComponent<game::SpawnedCarPhysicsLogger>();
            ASSERT_NE(log, nullptr);
            EXPECT_GT(log->FixedFrame(), 120);
            EXPECT_FALSE(log->ReportedFrozen()) << "a kinematic copy is moved by the owner's state";
        });
        // The lower bound shows that the checkpoints were written, the upper one that the log does
        // not write a line on every physics step.
        const int lines = CarPhysicsLines(*p);
        EXPECT_GE(lines, 9) << "entry and the fixed checkpoints";
        EXPECT_LE(lines, 40) << "only changes between the checkpoints";
        // The comparison serves as the index: 0 for the owner and 1 for the other peer.
        watched[p == &other] = lines;
    }

    // Past the first steps the log is quiet, whatever the car goes through:
    // a driver takes it over and drives off.
    GetIn(other, car, -1);
    ASSERT_EQ(Seat(other), "Driver Seat");
    Seconds(2);
    other.In([&] { other.world->GetInput().QueueKey(KeyCode::W, true); });
    Seconds(3);
    other.In([&] { other.world->GetInput().QueueKey(KeyCode::W, false); });
    // The car rolls on after the key is released, and the counts must still equal the earlier
    // ones: no new line on either peer through entry, takeover, driving and slowing down.
    Seconds(4);
    EXPECT_EQ(CarPhysicsLines(owner), watched[0]);
    EXPECT_EQ(CarPhysicsLines(other), watched[1]);
}

// Three presses of the same key: the first too early, the second with the doors blocked, and the
// third with nothing in the way. Only the last may empty the seat.
TEST_F(CarPeers, GettingOutWaitsASecondAfterGettingInAndNeedsAFreeDoor) {
    Peer& p = AddPeer("driver");
    const net::NetworkId car = SpawnCar(p);
    GetIn(p, car, -1);
    ASSERT_EQ(Seat(p), "Driver Seat");
    Tap(p, KeyCode::E, 10);
    EXPECT_EQ(Seat(p), "Driver Seat") << "a second press within the second after getting in";
    // Passes the one second limit, so that from here on only the doors can keep the player in.
    Seconds(1.5);

    // Both doors walled up.
    std::vector<plat::GameObject*> walls = p.In([&] {
        std::vector<plat::GameObject*> made;
        // One box, 3 m high and 3 m long, is centred on every door the item lists. A door left
        // open would let the player out and spoil the check.
        for (const auto& door : CarItem(p, car)->doors) {
            plat::GameObject* wall = p.world->CreateGameObject("Test Wall");
            wall->transform.SetPosition(door->Position());
            wall->AddComponent<plat::BoxCollider>()->SetSize({0.6f, 3, 3});
            made.push_back(wall);
        }
        return made;
    });
    // A few frames let the new colliders take effect before the way out is tested.
    Frames(2);
    Tap(p, KeyCode::E, 10);
    Seconds(1.5);
    EXPECT_EQ(Seat(p), "Driver Seat") << "no door to get out by";
    // A refused exit must change nothing: the player stays a child of the seat and the car still
    // has its driver, while a notice gives the reason.
    p.In([&] {
        EXPECT_EQ(testing_support::TextOf(game::UIStuff::Get().notificationText), game::LangStrings::Get().NoDropSpaceAlert);
        EXPECT_EQ(p.Mine()->GetTransform().Parent()->gameObject->Name(), "Driver Seat") << "not half out";
        EXPECT_TRUE(CarItem(p, car)->hasADriver.Get());
    });

    // With the walls gone the same press succeeds, which shows that they alone had held the player
    // in.
    p.In([&] {
        for (plat::GameObject* wall : walls) p.world->Destroy(wall);
    });
    Frames(2);
    Tap(p, KeyCode::E, 10);
    Seconds(1.5);
    EXPECT_EQ(Seat(p), "");
}

TEST_F(CarPeers, GettingOutOfAMovingCarHurtsByItsSpeed) {
    Peer& p = AddPeer("driver");
    const net::NetworkId car = SpawnCar(p);
    GetIn(p, car, -1);
    // Waits until the driver's peer has taken the car over, which can need 3 s; the throttle is
    // pressed only then.
    Seconds(3.5);
    p.In([&] { p.world->GetInput().QueueKey(KeyCode::W, true); });
    Seconds(1);
    p.In([&] { p.world->GetInput().QueueKey(KeyCode::W, false); });
    const float speed = p.In([&] { return CarItem(p, car)->carSpeed.Get(); });
    // Guards the premise: in a car that barely moved, a missing loss of health would say nothing
    // about the rule.
    ASSERT_GT(speed, 6);
    // Only two frames, so that seat, health and notice are read right after the exit.
    Tap(p, KeyCode::E, 2);
    p.In([&] {
        Player* me = p.Mine();
        EXPECT_EQ(me->inAVehicle.Get(), "");
        EXPECT_LT(me->hp.Get(), 100.0f - 5.0f) << "the fall from a car at speed " << speed;
        EXPECT_EQ(testing_support::TextOf(game::UIStuff::Get().notificationText),
                  game::LangStrings::Get().errorSlowDownVehicleBeforeExiting);
    });
}

TEST_F(CarPeers, TheCarCameraFollowsTheCarAndWidensWithTheSpeedThePassengerReads) {
    Peer& driver = AddPeer("driver");
    Peer& rider = AddPeer("rider");
    // The level's car camera, as a car level carries it.
    for (Peer* p : {&driver, &rider})
        p->In([&] {
            plat::GameObject* holder = p->world->CreateGameObject("Car Camera");
            // The camera, the listener and the view all start disabled, so finding the view
            // enabled later shows that getting in switched it on.
            holder->AddComponent<plat::Camera>()->SetEnabled(false);
            holder->AddComponent<plat::AudioListener>()->SetEnabled(false);
            holder->AddComponent<game::VehicleCamera>()->SetEnabled(false);
        });
    const net::NetworkId car = SpawnCar(driver);
    GetIn(driver, car, -1);
    Seconds(3.5);
    GetIn(rider, car, 1);
    Seconds(0.5);
    auto carCamera = [](Peer& p) { return p.world->FindObjectOfType<game::VehicleCamera>(true); };
    rider.In([&] {
        game::VehicleCamera* view = carCamera(rider);
        EXPECT_TRUE(view->Enabled());
        EXPECT_EQ(view->gameObject->Tag(), "MainCamera");
        EXPECT_EQ(view->target.Get(), &CarItem(rider, car)->GetTransform()) << "the passenger looks at the car";
        EXPECT_FALSE(rider.Camera().gameObject->ActiveSelf()) << "the player's own camera is put away";
    });

    // Only the driver's peer gets input. The rider's view can widen only by the speed that reaches
    // its own copy of the car.
    driver.In([&] { driver.world->GetInput().QueueKey(KeyCode::W, true); });
    Seconds(1.5);
    rider.In([&] {
        game::VehicleCamera* view = carCamera(rider);
        const float speed = CarItem(rider, car)->carSpeed.Get();
        // The speed must be high enough for a widened view to differ from the resting one.
        ASSERT_GT(speed, 35);
        // The view approaches its target over several frames, so it may be up to 1.5 degrees off
        // the value for the current speed.
        EXPECT_NEAR(view->GetComponent<plat::Camera>()->fieldOfView, game::VehicleCamera::FieldOfViewAt(speed), 1.5f)
            << "a passenger's view widens with the driver's speed";
        // Measured in the car's own space, where negative z is behind it whichever way the car has
        // turned.
        const plat::Vector3 behind = Car(rider, car)->GetTransform().InverseTransformPoint(view->GetTransform().Position());
        EXPECT_LT(behind.z, -2.0f) << "the chase view sits behind the car";
    });
    driver.In([&] {
        driver.world->GetInput().QueueKey(KeyCode::W, false);
        driver.world->GetInput().QueueKey(KeyCode::Space, true);
    });
    Seconds(3);
    driver.In([&] { driver.world->GetInput().QueueKey(KeyCode::Space, false); });
    Tap(rider, KeyCode::E, 10);
    Seconds(1);
    rider.In([&] {
        EXPECT_EQ(rider.Mine()->inAVehicle.Get(), "");
        // Everything that getting in changed is undone: the view is off, its tag is given back,
        // and the player's own camera is active again, so there is one main camera at a time.
        EXPECT_FALSE(carCamera(rider)->Enabled());
        EXPECT_EQ(carCamera(rider)->gameObject->Tag(), "Untagged");
        EXPECT_TRUE(rider.Camera().gameObject->ActiveSelf()) << "the player's own camera again";
    });
}

TEST_F(CarPeers, ADriverWhoLeftQuicklyDoesNotTakeTheCarBackFromTheNextDriver) {
    Peer& first = AddPeer("first");
    Peer& next = AddPeer("next");
    const net::NetworkId car = SpawnCar(first);
    // Both moments are read from the same peer's clock, so their difference means something.
    auto now = [&] { return next.In([&] { return next.world->GetTime().TimeSeconds(); }); };
    GetIn(first, car, -1);
    // Just past the second during which getting out is refused, yet well before the first driver's
    // takeover of the car has run its course.
    Seconds(1.2);
    Tap(first, KeyCode::E, 10);
    ASSERT_EQ(Seat(first), "");
    const double left = now();
    Seconds(0.3);
    // The next player comes from the other side and still gets the driver's seat, because the car
    // has no driver now.
    GetIn(next, car, 1);
    ASSERT_EQ(Seat(next), "Driver Seat");
    const double entered = now();
    ASSERT_GT(entered - left, 0.3);
    // The first driver's hand-off on leaving comes 3 s after it left, while
    // the next driver's is still under way: the car must stay the next one's.
    Seconds(left + 3.2 - entered);
    // Reached 3.2 s after the first driver left, just behind that late hand-off. If next entered
    // 0.7 s after the exit, for example, the wait above was 2.5 s.
    next.In([&] {
        EXPECT_TRUE(next.Find(car)->HasStateAuthority());
        EXPECT_TRUE(ItemObject(next, car)->HasStateAuthority());
    });
    // Two more seconds let the next driver's own takeover, counted from its entry, finish as well;
    // owner name and control are checked only then.
    Seconds(2);
    next.In([&] {
        EXPECT_TRUE(next.Find(car)->HasStateAuthority());
        EXPECT_TRUE(CarItem(next, car)->hasADriver.Get());
        EXPECT_EQ(CarItem(next, car)->ownerName.Get(), "next");
        EXPECT_TRUE(Car(next, car)->activeControl);
    });
    first.In([&] { EXPECT_FALSE(first.Find(car)->HasStateAuthority()); });
}

// The levels with parking, and the cars the menu shop sells.
const char* const kLevelsWithParking[] = {"The Hub", "Level 3", "Level 69"};

// Reads the names out of the shop in the menu scene instead of listing them here, so a car added
// to the shop is covered without a change. The scene check is an EXPECT because gtest's ASSERT
// cannot be used in a function that returns a value.
std::vector<std::string> ShopCars() {
    auto world = testing_support::MakeGameWorld();
    EXPECT_TRUE(world->LoadSceneNow("Menu"));
    std::vector<std::string> cars;
    for (auto* shop : world->FindObjectsOfType<game::MenuSkin>(true))
        for (const auto& skin : shop->skins)
            // "No Car Default" stands for no car; "Vusk Stellar" opens a
            // panel of its own and is never bought.
            if (skin.car && skin.name != "No Car Default" && skin.name != "Vusk Stellar") cars.push_back(skin.name);
    return cars;
}

// A car the player bought is the one the spawner puts in a level for her:
// each level with parking has a template of that name.
TEST(ShopCars, EveryLevelWithParkingHasEveryCarTheShopSells) {
    const std::vector<std::string> cars = ShopCars();
    // Without this an empty shop would make the loops below pass with nothing compared.
    ASSERT_FALSE(cars.empty());
    for (const char* level : kLevelsWithParking) {
        auto world = testing_support::MakeGameWorld();
        ASSERT_TRUE(world->LoadSceneNow(level)) << level;
        plat::CurrentWorldScope scope(*world);
        // Exactly one spawner is required, since only the first one's list is read.
        auto spawners = world->FindObjectsOfType<game::ObjectSpawner>(true);
        ASSERT_EQ(spawners.size(), 1u) << level;
        std::vector<std::string> offered;
        for (const auto& templ : spawners[0]->vehicles) {
            // The offered name is that of the first object in the template file, not the file's
            // own name. A template without one gives an empty string, which matches no car.
            const plat::Json* json = world->GetAssets().LoadJson(templ.path);
            ASSERT_TRUE(json && (*json)["objects"].is_array()) << templ.path;
            offered.push_back((*json)["objects"][0].value("name", ""));
        }
        for (const std::string& car : cars)
            EXPECT_NE(std::find(offered.begin(), offered.end(), car), offered.end()) << car << " in " << level;
    }
}

// The bought car waits beside its owner at the round's start in The Hub,
// both peers see it, and it drives like the free one.
TEST_F(CarPeers, ABoughtCarWaitsForItsOwnerAndTakesHerIn) {
    // Level and skins are set before the peers are added, because the round begins, and the car is
    // spawned, while they join.
    level = "The Hub";
    skins.push_back("Corvand Buggy");  // the car's slot
    Peer& owner = AddPeer("owner");
    Peer& other = AddPeer("other");
    Seconds(2);
    // Here the level's own spawner has to fill in ourCar; the test spawns nothing. An id of 0
    // means that it left the reference empty.
    net::NetworkId car = owner.In([&] {
        net::NetworkObject* o = CommonVars::Get().ourCar.Get();
        return o ? o->Id() : net::NetworkId{0};
    });
    ASSERT_NE(car, 0u) << "no car spawned for the owner";
    // rfind from position 0 asks whether the name starts with the text, so whatever an instance
    // has after it does not matter.
    owner.In([&] { EXPECT_EQ(Car(owner, car)->gameObject->Name().rfind("Corvand Buggy", 0), 0u); });
    other.In([&] {
        ASSERT_NE(Car(other, car), nullptr);
        EXPECT_EQ(CarItem(other, car)->ownerName.Get(), "owner");
    });
    GetIn(owner, car, -1);
    EXPECT_EQ(Seat(owner), "Driver Seat");
}

}  // namespace
