#pragma once
// A world object of a level session: pick-ups, chips, doors and exits,
// no-clip points, terminals, effects and cars. Every peer holds a copy; each
// tick the state authority keeps loose items on the ground and every peer
// removes the picked-up ones.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/PlayerVehicle.h"
#include "game/core/SpawnerItem.h"
#include "game/world/Items.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Localization.h"

namespace game {

class Inventory;
class Player;

class Item : public plat::net::NetworkBehaviour, public SpawnerItem, public PlayerVehicle {
public:
    Item();

    // Scene values.
    std::vector<plat::Ref<plat::GameObject>> chipsVisual, chipsVisualBG;
    plat::ui::LocalizedString itemDisplayName;
    Items itemName = Items::Fists;
    int32_t maximumNumber = 0;
    bool collectible = true;
    bool randomPos = true;
    bool onWall = false;
    plat::Ref<plat::GameObject> outline;
    bool isExit = false;
    plat::Ref<plat::Transform> doorTeleportTarget;
    std::vector<std::string> levelsToLoadWhenInLevel0, levelsToLoadWhenInLevelMinus0, levelsToLoadWhenInLevel1,
        levelsToLoadWhenInLevel2, levelsToLoadWhenInLevel3, levelsToLoadWhenInLevel4, levelsToLoadWhenInLevel6,
        levelsToLoadWhenInLevel12, levelsToLoadWhenInLevel19, levelsToLoadWhenInLevel69, levelsToLoadWhenInLevel202,
        levelsToLoadWhenInLevelFun, levelsToLoadWhenInManilaRoom, levelsToLoadWhenInTheHub,
        levelsToLoadWhenInEntityTest;
    std::vector<plat::Ref<plat::Transform>> seats, doors;
    plat::Ref<plat::GameObject> cinematicCamera;
    plat::LayerMask possibleGrounds{1u};

    // Per peer.
    bool cooldownOver = false;
    plat::Ref<plat::Rigidbody> carBody;
    plat::Ref<plat::AudioSource> carDoor;
    plat::Vector3 startingPos;
    bool despawnMe = false;
    plat::Ref<plat::ParticleSystem> myParticle;
    bool initialization = false;
    plat::Vector3 teleportPos;
    plat::Quaternion teleportRot = plat::Quaternion::Identity();
    bool doTeleportation = false;

    // Shared state, in state order.
    plat::net::NetProp<int32_t> volumeInInventory{this, "volumeInInventory"};
    plat::net::NetProp<float> charge{this, "charge"};
    plat::net::NetProp<bool> spawned{this, "spawned"};
    plat::net::NetProp<bool> locked{this, "locked"};
    plat::net::NetProp<int32_t> collected{this, "collected"};
    plat::net::NetProp<float> carSpeed{this, "carSpeed"};
    plat::net::NetString<36> access{this, "access"};
    plat::net::NetString<36> ownerName{this, "ownerName"};
    plat::net::NetProp<bool> hasADriver{this, "hasADriver"};
    plat::net::NetProp<bool> exitLevelisSet{this, "exitLevelisSet"};
    plat::net::NetString<40> theLevelIWouldBringToOnLevel0{this, "theLevelIWouldBringToOnLevel0"};
    plat::net::NetString<40> theLevelIWouldBringToOnLevelMinus0{this, "theLevelIWouldBringToOnLevelMinus0"};
    plat::net::NetString<40> theLevelIWouldBringToOnLevel1{this, "theLevelIWouldBringToOnLevel1"};
    plat::net::NetString<40> theLevelIWouldBringToOnLevel2{this, "theLevelIWouldBringToOnLevel2"};
    plat::net::NetString<40> theLevelIWouldBringToOnLevel3{this, "theLevelIWouldBringToOnLevel3"};
    plat::net::NetString<40> theLevelIWouldBringToOnLevel4{this, "theLevelIWouldBringToOnLevel4"};
    plat::net::NetString<40> theLevelIWouldBringToOnLevel6{this, "theLevelIWouldBringToOnLevel6"};
    plat::net::NetString<40> theLevelIWouldBringToOnLevel12{this, "theLevelIWouldBringToOnLevel12"};
    plat::net::NetString<40> theLevelIWouldBringToOnLevel19{this, "theLevelIWouldBringToOnLevel19"};
    plat::net::NetString<40> theLevelIWouldBringToOnLevel69{this, "theLevelIWouldBringToOnLevel69"};
    plat::net::NetString<40> theLevelIWouldBringToOnLevel202{this, "theLevelIWouldBringToOnLevel202"};
    plat::net::NetString<40> theLevelIWouldBringToOnLevelFun{this, "theLevelIWouldBringToOnLevelFun"};
    plat::net::NetString<40> theLevelIWouldBringToOnManilaRoom{this, "theLevelIWouldBringToOnManilaRoom"};
    plat::net::NetString<40> theLevelIWouldBringToOnTheHub{this, "theLevelIWouldBringToOnTheHub"};
    plat::net::NetString<40> theLevelIWouldBringToOnEntityTest{this, "theLevelIWouldBringToOnEntityTest"};

    // ---- lifecycle ----
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void Spawned() override;
    void FixedUpdateNetwork() override;
    void OnTriggerEnter(plat::Collider& other) override;

    // In "Level 3": the car-room doors follow the cars now in the level.
    void ShutTheEmptyCarRooms();

    // Waits for the session entry and one second, then shows a small chips
    // pile's pieces and opens the item for the fall guard and triggers.
    plat::Routine TheStart();

    // ---- remote calls ----
    // Hides a picked-up item on every peer; the per-tick step removes it.
    void RPC_KillYourselfRightNow();

    // ---- exits ----
    // Draws this exit's next level for the active scene (at entry).
    void DrawNextLevel();
    plat::Routine Level12OneMinuteWait();
    // Sets the level to join from this exit and ends the local round as won.
    void ExitThePlayerFromThisLevel();

    // ---- doors and terminals (the local player's use action) ----
    // A non-collectible door: locked notice, exit, or teleport; then its sound
    // on the inventory's source.
    void UseDoor(Inventory* inventory);
    // An office terminal: refused offline, else toggled.
    void UseTerminal();
    void ToggleTerminal();
    // The terminal whose view is on at this peer, if any.
    static Item* TerminalInUse();

    // ---- cars ----
    // The driver takes the car (on) or leaves it: a "Free" car's owner, the
    // speed, the driver flag, the lights on every peer and the car model's
    // controls here; with assignAuth the local driver takes the car.
    void UpdateVehiclePhysics(bool on, plat::net::PlayerRef theRef, std::string driverUsername,
                              bool assignAuth) override;
    // Only on the client whose player is `toWho`: takes both objects of the
    // car 1 s and again 3 s later.
    void AssignProperAuthority(plat::net::PlayerRef toWho, std::string driverUsername, bool hasDriver) override;
    plat::Routine AssignAuth(plat::net::PlayerRef toWho, bool hasDriver, std::string driverUsername);
    // Every seated player out, then this client takes the car and removes it.
    void KickEveryoneAndDespawn() override;
    // A car whose root's name says "Free" belongs to whoever drives it.
    bool IsFreeCar() const;
    // The car root (the item's parent) and its parts.
    plat::net::NetworkObject* CarRootObject() const;
    static constexpr int kSeatedPlayerChild = 2;

    // What a seated player asks of its car.
    const std::vector<plat::Ref<plat::Transform>>& Seats() const override { return seats; }
    const std::vector<plat::Ref<plat::Transform>>& Doors() const override { return doors; }
    plat::AudioSource* DoorSound() const override { return carDoor.Get(); }
    plat::AudioSource* IdleEngine() const override;
    plat::GameObject* CinematicCamera() const override { return cinematicCamera.Get(); }
    plat::Rigidbody* CarBody() const override { return carBody.Get(); }
    plat::Transform* CarRoot() const override { return GetTransform().Parent(); }
    std::string OwnerName() const override { return ownerName.Get(); }
    float CarSpeed() const override { return carSpeed.Get(); }
    plat::net::NetworkBehaviour& AsBehaviour() override { return *this; }
    void TakeVehicleCamera(bool on) override;

    // ---- what the spawner asks ----
    Items ItemKind() const override { return itemName; }
    int32_t MaximumOfKind() const override { return maximumNumber; }
    bool GoesOnWall() const override { return onWall; }
    bool IsLevelExit() const override { return isExit; }
    const plat::Transform& ItemTransform() const override { return GetTransform(); }
    plat::net::NetworkObject* ItemObject() const override { return Object(); }
    bool IsCarOf(const std::string& username) const override;
    // Gives a spawned car to its owner: access, owner, start pose, driver.
    void TakeOverCar(const CarHandOver& car) override;
    void SetStartCharge(float startCharge) override { charge = startCharge; }
    void SetLocked(bool on) override { locked = on; }

    // ---- shared helpers ----
    // `charge` limited to what its kind can carry: a battery or squirt-gun
    // percent 0..100, a count 0..kMaxCount; NaN reads 0.
    float SafeCharge() const;
    static float ClampCharge(Items kind, float value);
    static constexpr float kMaxCount = 1000;
    // A level key of the build list ("Scenes/Levels/Level 0").
    static bool IsLevelKey(const plat::World& world, std::string_view key);
    // The networked key of the active scene's row, or null outside the table.
    plat::net::NetString<40>* KeyForScene(std::string_view sceneName);

    static constexpr float kFallStep = 0.02f;
    static constexpr float kGroundRayLift = 0.005f;
    static constexpr float kGroundRayLength = 0.025f;
    static constexpr float kFallFloor = -5.0f;
    static constexpr float kCarFloor = -10.0f;
    static constexpr const char* kUnidentifiedLevel = "Apparently you're in an unidentified level named ";

    static void Describe(auto& t) {
        t.Field("chipsVisual", &Item::chipsVisual);
        t.Field("chipsVisualBG", &Item::chipsVisualBG);
        t.Field("itemDisplayName", &Item::itemDisplayName);
        t.Field("itemName", &Item::itemName);
        t.Field("maximumNumber", &Item::maximumNumber);
        t.Field("collectible", &Item::collectible);
        t.Field("randomPos", &Item::randomPos);
        t.Field("onWall", &Item::onWall);
        t.Field("outline", &Item::outline);
        t.Field("isExit", &Item::isExit);
        t.Field("doorTeleportTarget", &Item::doorTeleportTarget);
        t.Field("levelsToLoadWhenInLevel0", &Item::levelsToLoadWhenInLevel0);
        t.Field("levelsToLoadWhenInLevelMinus0", &Item::levelsToLoadWhenInLevelMinus0);
        t.Field("levelsToLoadWhenInLevel1", &Item::levelsToLoadWhenInLevel1);
        t.Field("levelsToLoadWhenInLevel2", &Item::levelsToLoadWhenInLevel2);
        t.Field("levelsToLoadWhenInLevel3", &Item::levelsToLoadWhenInLevel3);
        t.Field("levelsToLoadWhenInLevel4", &Item::levelsToLoadWhenInLevel4);
        t.Field("levelsToLoadWhenInLevel6", &Item::levelsToLoadWhenInLevel6);
        t.Field("levelsToLoadWhenInLevel12", &Item::levelsToLoadWhenInLevel12);
        t.Field("levelsToLoadWhenInLevel19", &Item::levelsToLoadWhenInLevel19);
        t.Field("levelsToLoadWhenInLevel69", &Item::levelsToLoadWhenInLevel69);
        t.Field("levelsToLoadWhenInLevel202", &Item::levelsToLoadWhenInLevel202);
        t.Field("levelsToLoadWhenInLevelFun", &Item::levelsToLoadWhenInLevelFun);
        t.Field("levelsToLoadWhenInManilaRoom", &Item::levelsToLoadWhenInManilaRoom);
        t.Field("levelsToLoadWhenInTheHub", &Item::levelsToLoadWhenInTheHub);
        t.Field("levelsToLoadWhenInEntityTest", &Item::levelsToLoadWhenInEntityTest);
        t.Field("seats", &Item::seats);
        t.Field("doors", &Item::doors);
        t.Field("cinematicCamera", &Item::cinematicCamera);
        t.Field("possibleGrounds", &Item::possibleGrounds);
        // Template values of the shared state.
        t.Field("volumeInInventory", &Item::volumeInInventory);
        t.Field("charge", &Item::charge);
        t.Field("spawned", &Item::spawned);
        t.Field("locked", &Item::locked);
        t.Field("collected", &Item::collected);
        t.Field("access", &Item::access);
        t.Field("ownerName", &Item::ownerName);
        t.Field("theLevelIWouldBringToOnLevel0", &Item::theLevelIWouldBringToOnLevel0);
    }

private:
    void CarSetUp();
    void FallGuard();
    void ResetFallenCar();
    void Despawn();
    bool IsCarOfLocalPlayer(const plat::GameObject& other) const;
};

}  // namespace game
