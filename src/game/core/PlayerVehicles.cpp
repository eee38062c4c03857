// The player in cars: getting in and out as driver or passenger, the seated
// view on every peer, the per-frame car HUD and exit key, and the sleep in a
// car of "Level 3".
#include <cmath>
#include <string>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/ControllerKCC.h"
#include "game/core/FollowButDontRotateLOL.h"
#include "game/core/InputManager.h"
#include "game/core/LangStrings.h"
#include "game/core/LookAtMe.h"
#include "game/core/Player.h"
#include "game/core/PlayerVehicle.h"
#include "game/core/UIStuff.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Format.h"
#include "platform/core/World.h"
#include "platform/net/NetworkRunner.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace game {

namespace net = plat::net;

namespace {

constexpr const char* kLevel3 = "Level 3";
constexpr const char* kLevel69 = "Level 69";
// Children 0 and 1 of a seat are the two objects LeaveSeat switches off, so the seated player is
// looked up at index 2. Changing the order of a seat's children breaks the driver lookups in
// EnterSeat and RPC_SleepInCar.
constexpr int kSeatedPlayerChild = 2;

// PlayerVehicle does not derive from NetworkBehaviour, so the reference is cast across the object
// at run time. A null pointer or a behaviour that is no car gives null, which callers must test.
PlayerVehicle* VehicleOf(const plat::Ref<net::NetworkBehaviour>& ref) { return dynamic_cast<PlayerVehicle*>(ref.Get()); }

bool InScene(const plat::World& world, const char* name) { return world.ActiveScene().name == name; }

// The seat number can come straight from a remote call, so it is checked against the list: with
// four seats, 3 is the last valid number and 4 gives null.
plat::Transform* SeatAt(PlayerVehicle& car, size_t seat) {
    const auto& seats = car.Seats();
    return seat < seats.size() ? seats[seat].Get() : nullptr;
}

bool HasSeat(PlayerVehicle& car, const plat::Transform& seat) {
    for (const auto& s : car.Seats())
        if (s.Get() == &seat) return true;
    return false;
}

// The car that lists this seat, found among the seat's parents and what they
// hold (the car's item sits beside its seats).
PlayerVehicle* CarOfSeat(plat::Transform& seat) {
    // The walk goes from the nearest parent upwards. A higher parent may hold several cars, which
    // is why each candidate must list this very seat before it is accepted.
    for (plat::Transform* t = seat.Parent(); t; t = t->Parent())
        for (PlayerVehicle* car : t->gameObject->GetComponentsInChildren<PlayerVehicle>(true))
            if (HasSeat(*car, seat)) return car;
    return nullptr;
}

void SetKinematic(PlayerVehicle& car, bool on) {
    if (plat::Rigidbody* body = car.CarBody()) {
        body->SetKinematic(on);
        if (!on) body->WakeUp();
    }
}

}  // namespace

PlayerVehicle* Player::TheCarImIn() const { return VehicleOf(theCarImIn); }

FollowButDontRotateLOL* Player::NameTag() const {
    for (FollowButDontRotateLOL* tag : GetWorld().FindObjectsOfType<FollowButDontRotateLOL>(true))
        if (tag->toFollow.Get() == &GetTransform()) return tag;
    return nullptr;
}

// Gives the first door, in list order, with no blocking collider on the straight line from the
// car's root to it. Null means that no door can be used or that the car has no root; a voluntary
// exit is then refused.
plat::Transform* Player::FreeDoor(PlayerVehicle& vehicle) const {
    plat::Transform* root = vehicle.CarRoot();
    if (!root) return nullptr;
    plat::PhysicsWorld& physics = plat::PhysicsWorld::Of(GetWorld());
    for (const auto& ref : vehicle.Doors()) {
        plat::Transform* door = ref.Get();
        if (door && !physics.Linecast(root->Position(), door->Position(), blockables)) return door;
    }
    return nullptr;
}

void Player::PointCamerasAt(plat::Transform* camera) {
    for (LookAtMe* look : GetWorld().FindObjectsOfType<LookAtMe>(true)) look->theCamera.Reset(camera);
}

// Started by RPC_EnterOrExitVehicle after a change of seat. For one second the flag turns away
// unforced calls, so a repeated key press cannot put the player in and out at once.
plat::Routine Player::CarCooldown() {
    carExitEntranceCooldown = true;
    co_await plat::WaitSeconds{1.0f};
    carExitEntranceCooldown = false;
}

// ---------------------------------------------------------------------------
// Getting in and out

void Player::EnterOrExitVehicle(bool enter, PlayerVehicle& vehicle, uint8_t passengerNumber) {
    // The three flags are forced, assignAuth and hitMe. A player's own request is not forced, so
    // the cooldown and the door check apply, and leaving at speed may hurt.
    Rpc(&Player::RPC_EnterOrExitVehicle, enter, plat::Ref<net::NetworkBehaviour>(&vehicle.AsBehaviour()),
        passengerNumber, false, true, true);
}

// The player's own camera goes before the car camera comes, so that only one
// of their listeners hears at any moment.
void Player::HandTheViewToTheCar(PlayerVehicle& vehicle) {
    if (plat::Transform* cam = cameraTransform.Get()) cam->gameObject->SetActive(false);
    vehicle.TakeVehicleCamera(true);
}

void Player::TurnOnTheEngine(PlayerVehicle& vehicle, bool assignAuth, uint8_t passengerNumber) {
    if (plat::ui::Text* speedometer = UIStuff::Get().speedometer.Get()) speedometer->gameObject->SetActive(true);
    // Only seat 0 drives, so passengers get the speedometer and the car's view but never touch its
    // physics or its driver.
    if (passengerNumber == 0) vehicle.UpdateVehiclePhysics(true, myRef, username.Get(), assignAuth);
    HandTheViewToTheCar(vehicle);
    // Looked up after the hand-off, when the player's own camera object has already been switched
    // off.
    if (plat::GameObject* carCamera = GetWorld().FindWithTag("MainCamera")) PointCamerasAt(&carCamera->transform);
}

void Player::RPC_EnterOrExitVehicle(bool enter, plat::Ref<net::NetworkBehaviour> vehicleRef, uint8_t seat, bool forced,
                                    bool assignAuth, bool hitMe, net::RpcInfo info) {
    // Others may only take a player out, without harm or authority; the rest
    // is the player's own client's to ask.
    const bool ownClient = info.source == InputAuthority();
    const bool kickOut = !enter && forced && !assignAuth && !hitMe;
    if (!ownClient && !kickOut) return;
    PlayerVehicle* vehicle = VehicleOf(vehicleRef);
    if (!vehicle) return;
    // A forced call ignores the cooldown, so a player can be taken out even within a second of
    // getting in.
    if (!forced && carExitEntranceCooldown) return;
    // EnterSeat uses the seat's transform without a null test and relies on this check.
    if (enter && !SeatAt(*vehicle, seat)) return;

    const bool mine = HasInputAuthority();
    if (mine && !enter && !forced && !FreeDoor(*vehicle)) {
        // Nothing has changed yet: the player stays in the seat.
        UIStuff::ShowNotification(LangStrings::Get().NoDropSpaceAlert);
        return;
    }
    if (plat::AudioSource* door = vehicle->DoorSound()) door->Play();
    if (mine)
        if (InputManager* input = CommonVars::Get().inputManager.Get()) input->ShowOrHideVehicleInput(enter, seat != 0);
    if (enter) EnterSeat(*vehicle, seat, assignAuth);
    else LeaveSeat(*vehicle, forced, assignAuth, hitMe);
    // Reached only when the seat has really changed; the refusals above return early and leave the
    // cooldown alone.
    StartRoutine(CarCooldown());
}

// Runs on each peer that accepts the call. All of them record the seat, the car and its owner; the
// player's own client then sets up sound, view and input, while the others only adjust the body of
// a car that has just got a driver. The seat must exist.
void Player::EnterSeat(PlayerVehicle& vehicle, uint8_t seat, bool assignAuth) {
    plat::World& world = GetWorld();
    plat::Transform* seatTransform = SeatAt(vehicle, seat);
    const bool mine = HasInputAuthority();
    const bool driver = seat == 0;
    inAVehicle = seatTransform->gameObject->Name();
    whoseVehicle = vehicle.OwnerName();
    myPassengerNum = seat;
    theCarImIn.Reset(&vehicle.AsBehaviour());
    if (mine) {
        // A blend of 0 plays the engine without position or distance for the one sitting in the
        // car; LeaveSeat sets it back to 1.
        if (plat::AudioSource* idle = vehicle.IdleEngine()) idle->spatialBlend = 0;
        if (ControllerKCC* k = controllerKCC.Get()) {
            k->energy = 1.0f;
            k->ShowEnergy();
        }
        if (!driver && !InScene(world, kLevel3)) HandTheViewToTheCar(vehicle);
        // The driver's client lets physics move the car, while the other peers make the body
        // kinematic below, so that forces and gravity there do not act on it as well.
        if (driver) SetKinematic(vehicle, false);
        // Nothing is turned on in Level 3, nor in Level 69 while alreadyStartedLevel69 is false. A
        // driver entering in that state gets no speedometer, engine or car view yet; a passenger
        // has already received the view above.
        if (!InScene(world, kLevel3) && !(InScene(world, kLevel69) && !alreadyStartedLevel69))
            TurnOnTheEngine(vehicle, assignAuth, seat);
        if (InScene(world, kLevel3)) {
            CommonVars& vars = CommonVars::Get();
            // What the next level needs to know about the night is kept in CommonVars: the car's
            // object name, its owner and the seat taken.
            vars.nextLevel = "Scenes/Levels/Level 69";
            plat::Transform* root = vehicle.CarRoot();
            vars.carModelISleptIn = root ? root->gameObject->Name() : std::string();
            std::string owner = vehicle.OwnerName();
            // A car without an owner counts as its driver's. A passenger in seat 2 stores the
            // username of the player found in seat 0; the driver, or a passenger with nobody in
            // seat 0, stores their own.
            if (owner.empty()) {
                plat::Transform* driverSeat = SeatAt(vehicle, 0);
                plat::Transform* driverChild = driverSeat ? driverSeat->GetChild(kSeatedPlayerChild) : nullptr;
                Player* theDriver = driverChild ? driverChild->gameObject->GetComponent<Player>() : nullptr;
                owner = driver || !theDriver ? username.Get() : theDriver->username.Get();
            }
            vars.carOwnerISleptIn = owner;
            vars.carSeatISleptIn = seat;
            if (plat::GameObject* cinematic = vehicle.CinematicCamera()) {
                cinematic->SetActive(true);
                PointCamerasAt(&cinematic->transform);
            }
            // TurnOnTheEngine is skipped in this level, so the driver is given authority over the
            // car directly.
            if (driver) vehicle.AssignProperAuthority(myRef, username.Get(), true);
        }
        // Walking keys held at the moment of entry would otherwise still count as pressed in the
        // seat.
        if (InputManager* input = CommonVars::Get().inputManager.Get())
            input->forward = input->backward = input->left = input->right = false;
        eyeBe.Invoke(EyeState::Normal);
        TeleportTo(seatTransform->Position(), seatTransform->Rotation());
    } else if (driver) {
        SetKinematic(vehicle, true);
    }
    // Set by every entry in any level, so the Level 69 exception above cannot apply to this
    // player's next entry.
    alreadyStartedLevel69 = true;
}

// Undoes EnterSeat on each peer that accepts the call: the player leaves the seat's hierarchy, the
// own client gives back sound, view and car, and the record of the car is cleared. For a forced
// exit, blocked doors are no obstacle.
void Player::LeaveSeat(PlayerVehicle& vehicle, bool forced, bool assignAuth, bool hitMe) {
    plat::World& world = GetWorld();
    plat::Transform& me = GetTransform();
    const bool mine = HasInputAuthority();
    const bool driver = myPassengerNum.Get() == 0;
    // Only a parent with "Seat" in its name is taken for a seat; a player not attached to one
    // keeps its present parent.
    if (plat::Transform* seat = me.Parent(); seat && seat->gameObject->Name().find("Seat") != std::string::npos) {
        for (int i = 0; i < 2; ++i)
            if (plat::Transform* stand = seat->GetChild(i)) stand->gameObject->SetActive(false);
        me.SetParent(CommonVars::Get().playersParent.Get());
    }
    if (!mine) {
        if (FollowButDontRotateLOL* tag = NameTag()) tag->IGotInACar(plat::Ref<plat::Transform>(&me), false);
        if (driver) SetKinematic(vehicle, true);
    } else {
        if (plat::AudioSource* idle = vehicle.IdleEngine()) idle->spatialBlend = 1;
        const float speed = vehicle.CarSpeed();
        // Needs both a speed strictly above the limit and hitMe. The speed itself is passed on as
        // the strength of the hit, and a kick by another client carries hitMe as false, so it does
        // no harm.
        if (speed > kHurtingExitSpeed && hitMe) {
            Rpc(&Player::RPC_Hit, speed, me.Position());
            UIStuff::ShowNotification(LangStrings::Get().errorSlowDownVehicleBeforeExiting);
        }
        const bool level3 = InScene(world, kLevel3);
        if (!level3) {
            if (driver) SetKinematic(vehicle, false);
            if (auto* speedometer = UIStuff::Get().speedometer.Get()) speedometer->gameObject->SetActive(false);
        }
        // A forced exit with every door blocked still stands the player up,
        // at the first door.
        plat::Transform* door = FreeDoor(vehicle);
        if (!door && forced && !vehicle.Doors().empty()) door = vehicle.Doors().front().Get();
        if (door) {
            // The spot is only stored here together with wasInACar; this method does not move the
            // player to the door itself.
            carDoorPos = door->Position();
            carDoorRot = door->Rotation();
        }
        wasInACar = true;
        if (!level3) {
            if (driver) vehicle.UpdateVehiclePhysics(false, myRef, username.Get(), assignAuth);
            // The reverse of HandTheViewToTheCar: the car's camera is let go before the player's
            // own comes back, so the two listeners do not overlap.
            vehicle.TakeVehicleCamera(false);
            if (plat::Transform* cam = cameraTransform.Get()) {
                cam->gameObject->SetActive(true);
                PointCamerasAt(cam);
            }
        } else {
            if (plat::GameObject* cinematic = vehicle.CinematicCamera()) cinematic->SetActive(false);
            if (driver) vehicle.AssignProperAuthority(myRef, username.Get(), false);
        }
    }
    if (plat::Animator* animator = myAnimator.Get()) animator->SetTrigger("skip");
    // myPassengerNum is not reset here, so its value means something only while inAVehicle holds a
    // seat name.
    inAVehicle = std::string();
    whoseVehicle = std::string();
    theCarImIn.Reset();
}

// ---------------------------------------------------------------------------
// Every frame while seated

// One rule for the seated view and the per-frame step: the car already known
// when it has that seat (every peer learns it from the entry call), the car of
// the seat the player sits on, then the seat of that name in the car of
// `whoseVehicle`, then any car with an object of that name.
void Player::FindTheCarImIn() {
    plat::World& world = GetWorld();
    const std::string& seatName = inAVehicle.Get();
    auto hasSeatNamed = [&](PlayerVehicle& car) {
        for (const auto& seat : car.Seats())
            if (plat::Transform* s = seat.Get(); s && s->gameObject->Name() == seatName) return true;
        return false;
    };
    // The seat name is compared again because the remembered car may be out of date after a change
    // of seat.
    if (PlayerVehicle* known = TheCarImIn(); known && hasSeatNamed(*known)) return;
    if (plat::Transform* seat = GetTransform().Parent(); seat && seat->gameObject->Name() == seatName)
        if (PlayerVehicle* car = CarOfSeat(*seat)) {
            theCarImIn.Reset(&car->AsBehaviour());
            return;
        }
    theCarImIn.Reset();
    // Only a provisional answer, since seats of different cars may share a name. If two cars both
    // have a seat of that name, the loop below replaces this result with the car whose owner
    // matches whoseVehicle.
    if (plat::GameObject* seat = world.Find(seatName))
        if (PlayerVehicle* car = CarOfSeat(seat->transform)) theCarImIn.Reset(&car->AsBehaviour());
    plat::GameObject* cars = world.FindWithTag("VehiclesParent");
    if (!cars) return;
    for (plat::Transform* child : cars->transform.Children()) {
        auto* car = child->gameObject->GetComponentInChildren<PlayerVehicle>(true);
        if (!car || car->OwnerName() != whoseVehicle.Get() || !hasSeatNamed(*car)) continue;
        theCarImIn.Reset(&car->AsBehaviour());
        return;
    }
}

// Every peer keeps theCarImIn up to date here, but only the player's own client goes on to the
// speedometer and the keys.
void Player::SeatedFrame() {
    plat::World& world = GetWorld();
    FindTheCarImIn();
    PlayerVehicle* car = TheCarImIn();
    if (!HasInputAuthority() || !car) return;
    CommonVars& vars = CommonVars::Get();
    if (!InScene(world, kLevel3))
        if (plat::ui::Text* speedometer = UIStuff::Get().speedometer.Get()) {
            if (!speedometer->gameObject->ActiveSelf()) speedometer->gameObject->SetActive(true);
            // The factor turns the car's speed into the displayed figure: 30 shows as about 40
            // KM/H.
            speedometer->SetText(plat::FormatFixed(car->CarSpeed() * 1.3333333, 0) + " KM/H");
        }
    InputManager* input = vars.inputManager.Get();
    if (!input) return;
    const plat::GameObject* errorPanel = UIStuff::Get().errorPanel.Get();
    // Without these conditions a use key pressed while typing in the chat, for example, would
    // throw the player out of the car.
    const bool free = !vars.chatOpen && !vars.paused && !(errorPanel && errorPanel->ActiveInHierarchy()) &&
                      gameStarted.Get() && !vars.died && world.GetInput().HasFocus();
    if (input->use && free) {
        // Checked before sending, because the other peers do not test the doors when the call
        // arrives; a refused exit must not leave this client.
        if (!FreeDoor(*car)) {
            UIStuff::ShowNotification(LangStrings::Get().NoDropSpaceAlert);
        } else {
            Rpc(&Player::RPC_EnterOrExitVehicle, false, theCarImIn, static_cast<uint8_t>(myPassengerNum.Get()), false,
                true, true);
            // The reference is an argument of the call above, so it may be dropped only
            // afterwards. While inAVehicle still names the seat, FindTheCarImIn can find the car
            // again.
            theCarImIn.Reset();
        }
    }
    if (InScene(world, kLevel3) && input->horn) {
        if (myPassengerNum.Get() != 0) {
            const LangStrings& s = LangStrings::Get();
            UIStuff::ShowError(s.errorCannotSleepTitle, s.errorCannotSleepText);
        } else if (plat::Transform* root = car->CarRoot()) {
            // The call goes to each entered player, not just those in the car; RPC_SleepInCar
            // drops it for anyone whose car has another name or owner.
            for (Player* p : world.FindObjectsOfType<Player>())
                if (p->IsEntered()) p->Rpc(&Player::RPC_SleepInCar, root->gameObject->Name(), car->OwnerName());
        }
    }
}

// ---------------------------------------------------------------------------
// The sleep

void Player::RPC_SleepInCar(std::string parent, std::string owner, net::RpcInfo info) {
    plat::World& world = GetWorld();
    if (!HasInputAuthority() || !InScene(world, kLevel3)) return;
    // The player hangs under the seat and the seat under the car, so a player without a seat, or
    // in a car of another name, stops here.
    plat::Transform* seat = GetTransform().Parent();
    plat::Transform* car = seat ? seat->Parent() : nullptr;
    if (!car || car->gameObject->Name() != parent) return;
    std::string carOwner = whoseVehicle.Get();
    // The car's item may sit on the car object, above it or below it, so the search goes up first
    // and then down.
    auto* vehicle = car->gameObject->GetComponentInParent<PlayerVehicle>(true);
    if (!vehicle) vehicle = car->gameObject->GetComponentInChildren<PlayerVehicle>(true);
    plat::Transform* driverSeat = vehicle ? SeatAt(*vehicle, 0) : nullptr;
    plat::Transform* driverChild = driverSeat ? driverSeat->GetChild(kSeatedPlayerChild) : nullptr;
    Player* driver = driverChild ? driverChild->gameObject->GetComponent<Player>() : nullptr;
    if (carOwner.empty() && driver) carOwner = driver->username.Get();
    if (carOwner != owner) return;
    // Only the driver of this very car may put it to sleep.
    if (!driver || driver->InputAuthority() != info.source) return;
    Won(false);
}

}  // namespace game
