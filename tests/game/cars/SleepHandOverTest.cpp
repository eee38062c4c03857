// The sleep in a car of "Level 3": the driver's sleep key ends the round of
// everyone in that car, and in "Level 69" the driver wakes up at the wheel of
// a car of the same model with the passenger back in its seat. "Level 3" is
// "Level 0" as it ships, renamed, with car spawn points and the car; "Level 69"
// is the level as it ships.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/core/PlayerVehicle.h"
#include "game/world/BuggyControl.h"
#include "game/world/Item.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "support/GamePeers.h"

namespace {

namespace net = plat::net;
using game::CommonVars;
using game::Player;
using plat::KeyCode;

constexpr const char* kCar = "Templates/Vehicles/Free Corvand Motors Vizoziv.json";

plat::Json ReadContentJson(const std::string& path) {
    std::ifstream in(std::string(CONTENT_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return plat::Json::parse(text.str());
}

// "Level 0" renamed, with two car spawn points on its open floor and the
// free car as its only car template.
plat::Json CarLevel(const std::string& name) {
    plat::Json scene = ReadContentJson("Scenes/Levels/Level 0.scene");
    scene["scene"] = name;
    for (auto& o : scene["objects"]) {
        if (o.value("name", "") != "GameManager") continue;
        for (auto& c : o["components"])
            if (c["type"] == "ObjectSpawner") {
                c["fields"]["vehicles"] = plat::Json::array({{{"template", kCar}}});
                c["fields"]["vehicleSpawnPoints"] = plat::Json::array({{{"ref", 900}}, {{"ref", 901}}});
                // Car levels of their own: Level 0's Dullers are not theirs.
                c["fields"]["maximumNumberOfEntities"] = 0;
            }
    }
    scene["objects"].push_back({{"id", 900}, {"name", "Car Point 1"}, {"transform", {{"p", {0, 0.3, -8}}}}});
    scene["objects"].push_back({{"id", 901}, {"name", "Car Point 2"}, {"transform", {{"p", {8, 0.3, -2}}}}});
    return scene;
}

struct Peer : testing_support::GamePeer {
    std::string Seat() {
        return In([&] { return Mine() ? Mine()->inAVehicle.Get() : std::string("<no player>"); });
    }
};

class SleepHandOver : public testing_support::GamePeersTest<Peer> {
protected:
    Peer& AddPeer(const std::string& user, const std::string& car) {
        Peer& p = NewPeer(user, peers.size() + 1);
        LogIn(p, SeedAccount(p), "5", {"M,red,red,red,red,red,None", "Gold", "Neon", car});
        p.world->GetAssets().PutJson("Scenes/Test/Level 3.scene", CarLevel("Level 3"));
        return p;
    }

    // The peer's world leaves the session it is in, loads the level and
    // joins the level's session; returns once its player stands in the level.
    void Join(Peer& p, const std::string& level) {
        if (net::NetworkRunner* old = p.runner.Get()) {
            plat::CurrentWorldScope scope(*p.world);
            old->Shutdown();
            p.world->Destroy(old->gameObject);
        }
        JoinLevelRoom(p, (level == "Level 69" ? "Scenes/Levels/" : "Scenes/Test/") + level + ".scene", level);
    }

    void Seconds(double s) { testing_support::StepSeconds(cluster, s); }
    void Tap(Peer& p, KeyCode key) {
        p.In([&] { p.world->GetInput().QueueTap(key); });
        cluster.Step(8);
    }

    // Moves the mouse until the peer's camera looks at `target`.
    bool LookAt(Peer& p, plat::Vector3 target) { return testing_support::LookWithMouse(cluster, p, target); }

    // The peer's car under "VehiclesParent" (the only one in these tests).
    static game::Item* TheCar(Peer& p) {
        return p.In([&]() -> game::Item* {
            for (game::Item* i : p.world->FindObjectsOfType<game::Item>())
                if (i->itemName == game::Items::Vehicle) return i;
            return nullptr;
        });
    }
    // Seats the peer's player through the use key, as the player would from
    // beside the car, looking at it.
    void GetIn(Peer& p, float side) {
        game::Item* car = TheCar(p);
        ASSERT_NE(car, nullptr);
        const plat::Vector3 at = p.In([&] { return car->GetTransform().Parent()->Position(); });
        p.In([&] {
            p.Mine()->TeleportTo({at.x + side * 2.2f, 0.15f, at.z},
                                 plat::Quaternion::LookRotation(plat::Vector3{-side, 0, 0}));
        });
        cluster.Step(10);
        ASSERT_TRUE(LookAt(p, at + plat::Vector3{side * 0.9f, 0.9f, 0}));
        Tap(p, KeyCode::E);
    }
};

// The car, driven: its driver's own, with a driver.
void PlayerVehicleCheck(game::PlayerVehicle* car) {
    ASSERT_NE(car, nullptr);
    auto* item = dynamic_cast<game::Item*>(car);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ownerName.Get(), "driver");
    EXPECT_TRUE(item->hasADriver.Get());
}

TEST_F(SleepHandOver, TheDriversSleepInLevel3WakesBothSeatedInLevel69) {
    Peer& driver = AddPeer("driver", "Free Corvand Motors Vizoziv");
    Peer& rider = AddPeer("rider", "No Car Default");
    Join(driver, "Level 3");
    Join(rider, "Level 3");
    ASSERT_TRUE(cluster.RunUntil([&] { return driver.Mine()->gameStarted.Get() && rider.Mine()->gameStarted.Get(); },
                                 60 * 20));
    Seconds(2);  // the driver's car comes with the round
    ASSERT_NE(TheCar(driver), nullptr);
    GetIn(driver, -1);
    ASSERT_EQ(driver.Seat(), "Driver Seat");
    Seconds(3.5);
    GetIn(rider, 1);
    ASSERT_EQ(rider.Seat(), "Front Passenger Seat");

    // A passenger cannot put the car to sleep.
    Tap(rider, KeyCode::F);
    rider.In([&] { EXPECT_FALSE(CommonVars::Get().died); });
    Tap(driver, KeyCode::F);
    for (Peer* p : {&driver, &rider}) {
        SCOPED_TRACE(p->user);
        p->In([&] {
            CommonVars& vars = CommonVars::Get();
            EXPECT_TRUE(vars.died) << "the round is won";
            EXPECT_EQ(vars.nextLevel, "Scenes/Levels/Level 69");
            EXPECT_EQ(vars.carModelISleptIn, "Free Corvand Motors Vizoziv(Clone)");
            EXPECT_EQ(vars.carOwnerISleptIn, "driver");
        });
    }
    EXPECT_EQ(driver.In([] { return CommonVars::Get().carSeatISleptIn; }), 0);
    EXPECT_EQ(rider.In([] { return CommonVars::Get().carSeatISleptIn; }), 1);

    Join(driver, "Level 69");
    Seconds(1);
    Join(rider, "Level 69");
    Seconds(2);
    EXPECT_EQ(driver.Seat(), "Driver Seat");
    EXPECT_EQ(rider.Seat(), "Front Passenger Seat");
    game::Item* driversCar = TheCar(driver);
    ASSERT_NE(driversCar, nullptr);
    driver.In([&] {
        EXPECT_EQ(static_cast<game::PlayerVehicle*>(driversCar), driver.Mine()->TheCarImIn());
        EXPECT_FALSE(driver.Mine()->gameStarted.Get()) << "the wake-up holds the round for a few seconds";
    });
    const net::NetworkId carId = driver.In([&] { return driversCar->Object()->Id(); });
    rider.In([&] {
        Player* me = rider.Mine();
        ASSERT_NE(me->TheCarImIn(), nullptr);
        plat::Transform* root = me->TheCarImIn()->CarRoot();
        EXPECT_EQ(root->gameObject->Name(), "Free Corvand Motors Vizoziv(Clone)");
        EXPECT_EQ(me->TheCarImIn()->AsBehaviour().Object()->Id(), carId) << "the driver's car, not one of its own";
    });
    Seconds(7);
    driver.In([&] {
        EXPECT_TRUE(driver.Mine()->gameStarted.Get());
        auto* car = driversCar->GetTransform().Parent()->gameObject->GetComponent<game::BuggyControl>();
        EXPECT_TRUE(car->activeControl) << "the driver's engine runs once the wake-up is over";
    });
    Seconds(3.5);
    rider.In([&] {
        PlayerVehicleCheck(rider.Mine()->TheCarImIn());
    });
}

TEST_F(SleepHandOver, APassengerWhoseDriverNeverComesDrivesAFreeCarAfterTenSeconds) {
    Peer& rider = AddPeer("rider", "No Car Default");
    rider.In([] {
        CommonVars& vars = CommonVars::Get();
        vars.carModelISleptIn = "Free Corvand Motors Vizoziv(Clone)";
        vars.carOwnerISleptIn = "driver";
        vars.carSeatISleptIn = 1;
    });
    Join(rider, "Level 69");
    Seconds(2);
    EXPECT_EQ(rider.Seat(), "");
    EXPECT_EQ(TheCar(rider), nullptr);
    Seconds(10);
    EXPECT_EQ(rider.Seat(), "Driver Seat") << "at the wheel of its own free car";
    game::Item* car = TheCar(rider);
    ASSERT_NE(car, nullptr);
    Seconds(11);
    rider.In([&] {
        EXPECT_TRUE(rider.Mine()->gameStarted.Get());
        EXPECT_TRUE(car->GetTransform().Parent()->gameObject->GetComponent<game::BuggyControl>()->activeControl);
        EXPECT_EQ(car->ownerName.Get(), "rider");
    });
}

// The objects whose listeners hear on the peer, by name.
std::vector<std::string> Listening(testing_support::GamePeer& p) {
    return p.In([&] {
        std::vector<std::string> names;
        for (auto* l : p.world->FindObjectsOfType<plat::AudioListener>())
            if (l->IsActiveAndEnabled()) names.push_back(l->gameObject->Name());
        return names;
    });
}

// Waking at the wheel in "Level 69", the player hears through one camera at a
// time: the player's own until the engine starts, then the car camera, and
// the player's own again on foot.
TEST_F(SleepHandOver, InLevel69OnlyTheLiveCameraListens) {
    Peer& driver = AddPeer("driver", "No Car Default");
    driver.In([] {
        CommonVars& vars = CommonVars::Get();
        vars.carModelISleptIn = "Free Corvand Motors Vizoziv(Clone)";
        vars.carOwnerISleptIn = "driver";
        vars.carSeatISleptIn = 0;
    });
    Join(driver, "Level 69");
    for (int frame = 0; frame < 60 * 9; ++frame) {
        cluster.Step(1);
        ASSERT_LE(Listening(driver).size(), 1u) << "at frame " << frame;
    }
    ASSERT_EQ(driver.Seat(), "Driver Seat");
    ASSERT_TRUE(driver.In([&] { return driver.Mine()->gameStarted.Get(); }));
    EXPECT_EQ(Listening(driver), std::vector<std::string>{"Car Camera"});

    Tap(driver, KeyCode::E);
    Seconds(0.5);
    ASSERT_EQ(driver.Seat(), "");
    EXPECT_EQ(Listening(driver), std::vector<std::string>{"Player Camera"});
    driver.In([&] {
        for (const auto& line : driver.world->GetLog().Recorded())
            EXPECT_EQ(line.text.find("audio listeners"), std::string::npos) << line.text;
    });
}

// The road of "Level 69" ends in a gap across the tunnel: the driver who
// drives into it takes the passenger out of the level too, both to the level
// that the gap drew.
TEST_F(SleepHandOver, DrivingIntoTheGapAtTheEndOfTheRoadInLevel69TakesEveryoneInTheCarOut) {
    Peer& driver = AddPeer("driver", "No Car Default");
    Peer& rider = AddPeer("rider", "No Car Default");
    for (Peer* p : {&driver, &rider})
        p->In([&] {
            CommonVars& vars = CommonVars::Get();
            vars.carModelISleptIn = "Free Corvand Motors Vizoziv(Clone)";
            vars.carOwnerISleptIn = "driver";
            vars.carSeatISleptIn = p == &driver ? 0 : 1;
        });
    Join(driver, "Level 69");
    Join(rider, "Level 69");
    Seconds(8);  // the wake-up
    ASSERT_EQ(driver.Seat(), "Driver Seat");
    ASSERT_EQ(rider.Seat(), "Front Passenger Seat");
    ASSERT_TRUE(driver.In([&] { return driver.Mine()->gameStarted.Get(); }));

    auto left = [](Peer& p) { return p.In([] { return CommonVars::Get().died; }); };
    EXPECT_FALSE(left(driver) || left(rider));
    driver.In([&] { driver.world->GetInput().QueueKey(KeyCode::W, true); });
    const bool out = cluster.RunUntil([&] { return left(driver) && left(rider); }, 60 * 40);
    const plat::Vector3 at = driver.In([&] { return TheCar(driver)->GetTransform().Position(); });
    ASSERT_TRUE(out) << "the car got to (" << at.x << ", " << at.z << ")";

    const std::string drawn = driver.In([&] {
        for (game::Item* i : driver.world->FindObjectsOfType<game::Item>())
            if (i->gameObject->Name() == "Car NoClipPoint") return i->theLevelIWouldBringToOnLevel69.Get();
        return std::string();
    });
    EXPECT_FALSE(drawn.empty());
    for (Peer* p : {&driver, &rider})
        EXPECT_EQ(p->In([] { return CommonVars::Get().nextLevel; }), drawn) << p->user;
}

}  // namespace
