/*
 * Takes one world object through its session life: set-up on entry, a tick step in which the state
 * authority lowers loose items to the ground and puts fallen cars back, and removal through a flag
 * that each peer holds for itself. A table ties the scene name to an exit's level list and
 * networked key; the key is drawn at entry, and using the exit later only reads it. Doors, no-clip
 * points and terminals act for the local player and share their state through CommonVars. The
 * start routine has to finish first, because the ground step and the no-clip trigger both test the
 * flag it sets.
 */
#include "game/world/Item.h"

#include <algorithm>
#include <cmath>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/GameManager.h"
#include "game/core/InputManager.h"
#include "game/core/LangStrings.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/BuggyControl.h"
#include "game/world/CarStuffSyncer.h"
#include "game/world/Eye.h"
#include "game/world/VehicleCamera.h"
#include "game/world/Inventory.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/NetworkTransform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace game {

namespace {

// One row per level: the active scene's name, the exit's editor list, its
// networked key and whether using the exit skips the win panel.
struct LevelRow {
    std::string_view scene;
    // The list and the key are member pointers, so one constant table serves all items; reading
    // one needs an instance, as in this->*(row->list).
    std::vector<std::string> Item::*list;
    plat::net::NetString<40> Item::*key;
    bool skipTheWinPanel;
};

// A new level needs a list, a networked key and a row here. A scene without a row gets no drawn
// level, and using an exit there shows an error but still ends the round.
const LevelRow kLevelRows[] = {
    {"Level 0", &Item::levelsToLoadWhenInLevel0, &Item::theLevelIWouldBringToOnLevel0, false},
    {"Level -0", &Item::levelsToLoadWhenInLevelMinus0, &Item::theLevelIWouldBringToOnLevelMinus0, false},
    {"Level 1", &Item::levelsToLoadWhenInLevel1, &Item::theLevelIWouldBringToOnLevel1, false},
    {"Level 2", &Item::levelsToLoadWhenInLevel2, &Item::theLevelIWouldBringToOnLevel2, false},
    {"Level 3", &Item::levelsToLoadWhenInLevel3, &Item::theLevelIWouldBringToOnLevel3, false},
    {"Level 4", &Item::levelsToLoadWhenInLevel4, &Item::theLevelIWouldBringToOnLevel4, false},
    {"Level 6", &Item::levelsToLoadWhenInLevel6, &Item::theLevelIWouldBringToOnLevel6, true},
    {"Level 12", &Item::levelsToLoadWhenInLevel12, &Item::theLevelIWouldBringToOnLevel12, true},
    {"Level 19", &Item::levelsToLoadWhenInLevel19, &Item::theLevelIWouldBringToOnLevel19, false},
    {"Level 69", &Item::levelsToLoadWhenInLevel69, &Item::theLevelIWouldBringToOnLevel69, true},
    {"Level 202", &Item::levelsToLoadWhenInLevel202, &Item::theLevelIWouldBringToOnLevel202, true},
    {"Level Fun =)", &Item::levelsToLoadWhenInLevelFun, &Item::theLevelIWouldBringToOnLevelFun, false},
    {"The Manila Room", &Item::levelsToLoadWhenInManilaRoom, &Item::theLevelIWouldBringToOnManilaRoom, true},
    {"The Hub", &Item::levelsToLoadWhenInTheHub, &Item::theLevelIWouldBringToOnTheHub, true},
    {"Entity Test", &Item::levelsToLoadWhenInEntityTest, &Item::theLevelIWouldBringToOnEntityTest, false},
};

// The match is exact, so "Level 0" and "Level -0" are different rows. The pointer leads into the
// constant table and stays valid; null means the scene is not listed.
const LevelRow* RowOf(std::string_view scene) {
    for (const auto& row : kLevelRows)
        if (row.scene == scene) return &row;
    return nullptr;
}

// The terminal whose view is on, per peer.
struct TerminalRecord {
    // Set when a terminal is entered and emptied when it is left, both in ToggleTerminal. It is
    // kept beside vars.usingTerminal, which tells that a terminal is in use but not which one.
    plat::Ref<Item> terminal;
};

plat::BoxCollider* BoxOf(const Item& item) { return item.GetComponent<plat::BoxCollider>(); }

}  // namespace

Item::Item() { DeclareRpc("RPC_KillYourselfRightNow", &Item::RPC_KillYourselfRightNow); }

// ---------------------------------------------------------------------------
// Creation and entry

void Item::OnCreate() {
    // The body is looked for up the hierarchy, because a car's item is a child of the car root.
    carBody.Reset(gameObject->GetComponentInParent<plat::Rigidbody>(true));
    if (itemName == Items::Vehicle) CarSetUp();
}

// Runs at each enabling, so a re-enabled item waits again; cooldownOver stays true from the first
// run.
void Item::OnEnable() { StartRoutine(TheStart()); }

// Called from OnCreate and again from Spawned, so each step must give the same result when
// repeated. Without a parent there is no car root to set up, and only the door sound is found.
void Item::CarSetUp() {
    carDoor.Reset(GetComponent<plat::AudioSource>());
    plat::Transform* root = GetTransform().Parent();
    if (!root) return;
    // The parent test spares the second run a needless move; without a tagged parent in the scene
    // the root stays where it is.
    if (plat::GameObject* parent = GetWorld().FindWithTag("VehiclesParent"); parent && root->Parent() != &parent->transform)
        root->SetParent(&parent->transform);
    // Only the authority hands the body to physics; on other peers it is left as it was.
    if (!HasStateAuthority()) return;
    if (auto* body = root->gameObject->GetComponent<plat::Rigidbody>()) {
        body->WakeUp();
        body->SetKinematic(false);
    }
    if (auto* sync = root->gameObject->GetComponent<plat::net::NetworkTransform>()) sync->proxiesKinematic = false;
}

plat::Routine Item::TheStart() {
    // Shared state can be read only once the object is in the session.
    plat::Until entered{[this] { return IsEntered(); }};
    co_await entered;
    plat::WaitSeconds second = CommonVars::Get().oneSec.value_or(plat::WaitSeconds{1.0f});
    co_await second;
    // The charge of a chips pile is its number of pieces. With a charge of 3, indexes 0, 1 and 2
    // are shown and the rest hidden, in the foreground and background lists alike. From 9 pieces
    // up the model stays as it was built.
    if (itemName == Items::Chips) {
        const float pieces = SafeCharge();
        if (pieces < 9) {
            for (auto* list : {&chipsVisual, &chipsVisualBG})
                for (size_t i = 0; i < list->size(); ++i)
                    if (auto* o = (*list)[i].Get()) o->SetActive(static_cast<float>(i) < pieces);
        }
    }
    // Opens the item for FallGuard and OnTriggerEnter; set last, so neither acts during the waits
    // above.
    cooldownOver = true;
}

void Item::Spawned() {
    plat::World& world = GetWorld();
    // A count that is already above zero goes up by one at each spawn, and the model keeps its
    // angle; a zero count stays zero.
    if (collected.Get() != 0) {
        collected = collected.Get() + 1;
    } else if (randomPos) {
        if (plat::Transform* model = GetTransform().GetChild(0)) {
            // The angle is drawn on this peer and not stored in shared state. Only the model child
            // turns, so the item's own rotation, which FallGuard uses for its downward direction,
            // is unchanged.
            const int degrees = world.GetRandom().RangeInt(0, 89);
            model->Rotate(plat::Vector3::Up(), static_cast<float>(degrees), plat::Space::World);
        }
    }
    if (itemName == Items::ParticleEffect) myParticle.Reset(gameObject->GetComponentInChildren<plat::ParticleSystem>(true));
    if (itemName == Items::Vehicle) {
        CarSetUp();
        // Every peer opens the room of a car that comes, whoever spawned it:
        // the doors' state is shared only from their authority.
        ShutTheEmptyCarRooms();
    } else {
        // The place FallGuard returns a lost item to. Cars do not use it; they go back to the pose
        // given by TakeOverCar.
        startingPos = GetTransform().Position();
    }
    // A driven car shows its driver's lights here; the driver's own client
    // keeps the shared state.
    if (itemName == Items::Vehicle && hasADriver.Get() && world.ActiveScene().name != "Level 3")
        if (plat::Transform* root = GetTransform().Parent())
            if (auto* lights = root->gameObject->GetComponent<CarStuffSyncer>()) lights->RPC_DriverEntered(true);
    // The flag is shared, so a peer that enters after the draw keeps the level already drawn.
    if (!exitLevelisSet.Get() && isExit) DrawNextLevel();
    if (itemName == Items::Vehicle && HasStateAuthority()) {
        plat::Transform* parent = GetTransform().Parent();
        plat::Rigidbody* body = parent ? parent->gameObject->GetComponentInParent<plat::Rigidbody>(true) : nullptr;
        carBody.Reset(body);
        if (body) {
            body->WakeUp();
            body->SetKinematic(false);
        }
    }
    // From here on UpdateVehiclePhysics may switch the car model's controls.
    initialization = true;
}

// ---------------------------------------------------------------------------
// The spawner's cars

bool Item::IsCarOf(const std::string& username) const { return !despawnMe && ownerName.Get() == username; }

// The pose is kept as the place ResetFallenCar returns the car to. The authority call does
// something only on the client whose player is car.inputAuth, and it passes no driver, so on a
// "Free" car its routine later empties the owner name again.
void Item::TakeOverCar(const CarHandOver& car) {
    access = car.access;
    ownerName = car.ownerName;
    teleportPos = car.teleportPos;
    teleportRot = car.teleportRot;
    doTeleportation = true;
    AssignProperAuthority(car.inputAuth, std::string(), false);
}

// ---------------------------------------------------------------------------
// Removal

void Item::RPC_KillYourselfRightNow() {
    // Only pick-ups are ever taken out this way; doors, exits, terminals and
    // cars stay whoever asks.
    if (!collectible) {
        GetWorld().GetLog().Warn("Ignored a removal call for the non-collectible item " + gameObject->Name());
        return;
    }
    // Collider and model go off at once, while the object itself stays until the next tick step
    // finds the flag.
    if (auto* box = BoxOf(*this)) box->SetEnabled(false);
    if (plat::Transform* model = GetTransform().GetChild(0)) model->gameObject->SetActive(false);
    // A plain member, not shared state: each peer that receives the call sets its own.
    despawnMe = true;
}

void Item::Despawn() {
    plat::net::NetworkRunner* runner = Runner();
    if (!runner) return;
    plat::Transform* parent = GetTransform().Parent();
    // A parent with a network object is removed in place of the item, so a car goes as a whole
    // from its root. Otherwise only the item's own object goes.
    plat::net::NetworkObject* target = parent ? parent->gameObject->GetComponent<plat::net::NetworkObject>() : nullptr;
    runner->Despawn(target ? target : Object());
    // Comes after the removal, so that the spawner checks the rooms once this car has been given
    // up.
    ShutTheEmptyCarRooms();
}

void Item::ShutTheEmptyCarRooms() {
    // The scene test sits here, so callers can call this for an item of any kind and in any level.
    if (GetWorld().ActiveScene().name != "Level 3") return;
    if (GameManager* manager = CommonVars::Get().gameManager.Get())
        if (auto* spawner = manager->GetComponent<ObjectSpawner>()) spawner->LockTheDoorsOfEmptyCarRooms();
}

// ---------------------------------------------------------------------------
// The per-tick step

void Item::FixedUpdateNetwork() {
    // Moving things is left to the authority. Exits and wall items never fall, and loose items
    // wait for the start routine.
    if (HasStateAuthority()) {
        if (itemName == Items::ParticleEffect) {
            // An effect lives until its particles have stopped. It goes straight through the
            // runner, so a parent object is left alone.
            if (plat::ParticleSystem* particles = myParticle.Get(); particles && particles->IsStopped())
                if (auto* runner = Runner()) runner->Despawn(Object());
        } else if (itemName == Items::Vehicle) {
            ResetFallenCar();
        } else if (cooldownOver && !isExit && !onWall) {
            FallGuard();
        }
    }
    // Outside the authority test, because each peer acts on its own flag. Without a runner Despawn
    // does nothing and the flag brings it back next tick.
    if (despawnMe) Despawn();
}

void Item::FallGuard() {
    plat::Transform& t = GetTransform();
    const plat::Vector3 pos = t.Position();
    const plat::Vector3 down = t.Rotation() * plat::Vector3::Down();
    // The lift starts the ray just above the item, so ground at exactly its own height is still
    // hit. For an upright item the ray reaches 0.025 - 0.005 = 0.02 below it, the same as one fall
    // step, so a step cannot pass through ground the ray missed. At 0.03 above the floor it misses
    // and drops to 0.01; the next ray hits and the item rests there.
    const plat::Vector3 origin = pos + plat::Vector3::Up() * kGroundRayLift;
    if (plat::PhysicsWorld::Of(GetWorld()).Raycast(origin, down, kGroundRayLength, possibleGrounds)) return;
    // The step follows the item's own downward direction, not the world's. At a height of -5 or
    // lower the item goes back to where it spawned.
    if (pos.y > kFallFloor) t.SetPosition(pos + down * kFallStep);
    else t.SetPosition(startingPos);
}

void Item::ResetFallenCar() {
    // Runs each tick but acts only below -10, a car at exactly -10 being left alone.
    if (GetTransform().Position().y >= kCarFloor) return;
    plat::Rigidbody* body = carBody.Get();
    plat::Transform* root = GetTransform().Parent();
    if (body) {
        // The body is put to sleep and made kinematic before the jump, and handed back to physics
        // only after the root has its new pose.
        body->Sleep();
        body->SetKinematic(true);
    }
    if (root) root->SetPositionAndRotation(teleportPos, teleportRot);
    if (body) {
        body->WakeUp();
        body->SetKinematic(false);
    }
}

// ---------------------------------------------------------------------------
// Exits

bool Item::IsLevelKey(const plat::World& world, std::string_view key) {
    constexpr std::string_view kLevels = "Scenes/Levels/";
    // The prefix alone is no key; a level name has to follow it.
    if (key.size() <= kLevels.size() || key.substr(0, kLevels.size()) != kLevels) return false;
    // The build list holds full asset paths: "Scenes/Levels/Level 0" is looked up as
    // "Assets/Scenes/Levels/Level 0.scene". A negative index means it is not listed.
    return world.SceneIndexOf("Assets/" + std::string(key) + ".scene") >= 0;
}

// The pointer leads into this item and must not outlive it.
plat::net::NetString<40>* Item::KeyForScene(std::string_view sceneName) {
    const LevelRow* row = RowOf(sceneName);
    return row ? &(this->*(row->key)) : nullptr;
}

void Item::DrawNextLevel() {
    plat::World& world = GetWorld();
    const std::string scene = world.ActiveScene().name;
    if (const LevelRow* row = RowOf(scene)) {
        // Only keys of the build list can be drawn.
        std::vector<const std::string*> usable;
        for (const auto& key : this->*(row->list)) {
            // Unknown keys are logged and passed over, so one bad entry does not spoil the draw. A
            // key listed twice counts twice and is drawn more often.
            if (IsLevelKey(world, key)) usable.push_back(&key);
            else world.GetLog().Error("This exit lists a level that is not in the build list: " + key);
        }
        // With nothing usable the key keeps its value, and ExitThePlayerFromThisLevel checks it
        // again.
        if (!usable.empty()) {
            // The upper bound is part of the range: three usable keys give 0 to 2.
            const int last = static_cast<int>(usable.size()) - 1;
            (this->*(row->key)).Set(*usable[static_cast<size_t>(world.GetRandom().RangeInt(0, last))]);
        }
        // Unlocks this exit a minute after the draw, and only on the peer that did the drawing.
        if (scene == "Level 12") StartRoutine(Level12OneMinuteWait());
    } else {
        world.GetLog().Error(kUnidentifiedLevel + scene);
    }
    // Set even if nothing was drawn, so a failed draw is logged once and not tried again.
    exitLevelisSet = true;
}

plat::Routine Item::Level12OneMinuteWait() {
    plat::WaitSeconds minute{60.0f};
    co_await minute;
    locked = false;
}

void Item::ExitThePlayerFromThisLevel() {
    plat::World& world = GetWorld();
    CommonVars& vars = CommonVars::Get();
    // The round is over already (won, died or left): an exit does nothing more.
    if (vars.died) return;
    Player* me = vars.ourPlayer.Get();
    const std::string scene = world.ActiveScene().name;
    const LevelRow* row = RowOf(scene);
    // The round still ends here, so the player is not held in a level without a row;
    // vars.nextLevel is left as it was.
    if (!row) {
        const std::string message = kUnidentifiedLevel + scene;
        UIStuff::ShowError("Unidentified Level", message);
        world.GetLog().Error(message);
        if (me) me->Won(false);
        return;
    }
    // Reads the shared key and draws nothing, so players who use the same exit are sent to the
    // same level.
    const std::string level = (this->*(row->key)).Get();
    if (IsLevelKey(world, level)) {
        vars.nextLevel = level;
    } else {
        world.GetLog().Error("This exit leads to no level of the build list ('" + level + "'); the next level stays " +
                             vars.nextLevel);
    }
    if (me) me->Won(row->skipTheWinPanel);
    else world.GetLog().Error("An exit was used without a local player");
}

// ---------------------------------------------------------------------------
// Doors, no-clip points and terminals

void Item::UseDoor(Inventory* inventory) {
    if (itemName != Items::Door) return;
    // Returns before the sound, so a locked door gives only the notice.
    if (locked.Get()) {
        UIStuff::ShowNotification(LangStrings::Get().notifThisDoorIsLocked);
        return;
    }
    // An exit never teleports, even if it has a target. A plain door without a target moves nobody
    // but still makes its sound.
    if (isExit) {
        ExitThePlayerFromThisLevel();
    } else if (Player* me = CommonVars::Get().ourPlayer.Get()) {
        if (plat::Transform* target = doorTeleportTarget.Get()) me->TeleportTo(target->Position(), target->Rotation());
    }
    if (plat::AudioSource* source = inventory ? inventory->mySource.Get() : nullptr) {
        const bool elevator = gameObject->Name().find("Elevator") != std::string::npos;
        source->PlayOneShot(elevator ? inventory->elevatorClip : inventory->doorClip);
    }
}

bool Item::IsCarOfLocalPlayer(const plat::GameObject& other) const {
    Player* me = CommonVars::Get().ourPlayer.Get();
    if (!me || me->inAVehicle.Get().empty()) return false;
    Item* car = other.GetComponent<Item>();
    // The collider may belong to any part of the car, so the item is sought on the object, then
    // below it, then above it.
    if (!car) car = other.GetComponentInChildren<Item>(true);
    if (!car) car = other.GetComponentInParent<Item>(true);
    if (!car || car->itemName != Items::Vehicle) return false;
    // Only the very car the local player sits in; another of its model has
    // seats of the same names.
    return me->TheCarImIn() == static_cast<PlayerVehicle*>(car);
}

void Item::OnTriggerEnter(plat::Collider& other) {
    if (itemName != Items::NoClipPoint || !cooldownOver) return;
    plat::GameObject* object = other.gameObject;
    if (!object) return;
    // Walkers of other players touch the trigger on this client too; without the authority test
    // they would end the local round.
    if (Player* walker = object->GetComponent<Player>(); walker && walker->HasInputAuthority())
        ExitThePlayerFromThisLevel();
    // Cars are let through only by points with "Car" in their name. The test is for the car the
    // local player sits in, so passengers leave as well as the driver.
    if (gameObject->Name().find("Car") != std::string::npos && IsCarOfLocalPlayer(*object))
        ExitThePlayerFromThisLevel();
}

void Item::UseTerminal() {
    if (itemName != Items::OfficeTerminal) return;
    if (AccountInfo::Get().offlineMode) {
        UIStuff::ShowNotAvailableOffline();
        return;
    }
    ToggleTerminal();
}

Item* Item::TerminalInUse() {
    plat::World* world = plat::World::Current();
    return world ? world->State<TerminalRecord>().terminal.Get() : nullptr;
}

void Item::ToggleTerminal() {
    plat::World& world = GetWorld();
    CommonVars& vars = CommonVars::Get();
    TerminalRecord& record = world.State<TerminalRecord>();
    // Leaving always leaves the terminal that was entered.
    if (vars.usingTerminal) {
        // The call is handed to the terminal that was entered. That one finds itself in the record
        // and goes on to leave, so the recursion is one call deep.
        if (Item* inUse = record.terminal.Get(); inUse && inUse != this) {
            inUse->ToggleTerminal();
            return;
        }
    }
    Player* me = vars.ourPlayer.Get();
    InputManager* input = vars.inputManager.Get();
    plat::GameObject* mobileControls = nullptr;
    if (input && !input->showWhenMobile.empty()) mobileControls = input->showWhenMobile.front().Get();
    const bool onScreen = InputManager::OnScreen();

    if (!vars.usingTerminal) {
        vars.usingTerminal = true;
        record.terminal.Reset(this);
        if (auto* box = BoxOf(*this)) box->SetEnabled(false);
        if (me) {
            Eye* eye = me->eye.Get();
            // The eye is reset while the player's object is still active; it is switched off a few
            // lines below.
            if (!eye) eye = me->gameObject->GetComponentInChildren<Eye>(true);
            if (eye) eye->Be(EyeState::Normal);
        }
        if (auto* camera = cinematicCamera.Get()) camera->SetActive(true);
        if (me) me->gameObject->SetActive(false);
        if (onScreen) {
            if (mobileControls) mobileControls->SetActive(false);
        } else {
            SetCursorFree(world, true);
        }
        return;
    }
    vars.usingTerminal = false;
    record.terminal.Reset();
    if (auto* box = BoxOf(*this)) box->SetEnabled(true);
    if (auto* camera = cinematicCamera.Get()) camera->SetActive(false);
    // The player's object has to be active again before its animator gets the trigger.
    if (me) me->gameObject->SetActive(true);
    if (onScreen && mobileControls) mobileControls->SetActive(true);
    if (me)
        if (plat::Animator* animator = me->myAnimator.Get()) animator->SetTrigger("skip");
    if (!onScreen) SetCursorFree(world, false);
}

void Item::OnUpdate() {
    if (itemName != Items::OfficeTerminal || !CommonVars::Get().usingTerminal) return;
    // Every terminal runs this while one is in use; the comparison lets only the entered one
    // answer the button.
    if (TerminalInUse() == this && GetWorld().GetInput().GetButtonDown("Cancel")) ToggleTerminal();
}

// ---------------------------------------------------------------------------
// Helpers

float Item::ClampCharge(Items kind, float value) {
    // Has to come first: comparisons with NaN are false, so std::clamp would pass it on.
    if (std::isnan(value)) return 0;
    const float limit = (kind == Items::Flashlight || kind == Items::SquirtGun) ? 100.0f : kMaxCount;
    // A flashlight at 250 reads 100, while 250 chips stay 250 and 5000 read 1000; negative values
    // read 0.
    return std::clamp(value, 0.0f, limit);
}

float Item::SafeCharge() const { return ClampCharge(itemName, charge.Get()); }


}  // namespace game
