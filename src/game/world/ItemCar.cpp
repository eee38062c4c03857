// The car side of Item: the driver's hand-off, the authority requests and the
// removal of a car with everyone in it.
#include <string>

#include "game/core/CommonVars.h"
#include "game/core/FollowButDontRotateLOL.h"
#include "game/core/Player.h"
#include "game/world/BuggyControl.h"
#include "game/world/CarStuffSyncer.h"
#include "game/world/Item.h"
#include "game/world/VehicleCamera.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/render/Camera.h"

namespace game {

namespace net = plat::net;

namespace {

// Null if the item has no parent or the root carries no car model, so callers test the result.
BuggyControl* CarModelOf(const Item& item) {
    plat::Transform* root = item.GetTransform().Parent();
    return root ? root->gameObject->GetComponent<BuggyControl>() : nullptr;
}

// The player seated in a seat (its third child), if any.
Player* SeatedIn(const plat::Transform& seat) {
    plat::Transform* child = seat.GetChild(Item::kSeatedPlayerChild);
    return child ? child->gameObject->GetComponent<Player>() : nullptr;
}

}  // namespace

bool Item::IsFreeCar() const {
    const plat::Transform* root = GetTransform().Parent();
    return root && root->gameObject->Name().find("Free") != std::string::npos;
}

net::NetworkObject* Item::CarRootObject() const {
    plat::Transform* root = GetTransform().Parent();
    return root ? root->gameObject->GetComponent<net::NetworkObject>() : nullptr;
}

plat::AudioSource* Item::IdleEngine() const {
    BuggyControl* car = CarModelOf(*this);
    return car ? car->carSounds.IdleEngine.Get() : nullptr;
}

void Item::UpdateVehiclePhysics(bool on, net::PlayerRef theRef, std::string driverUsername, bool assignAuth) {
    // Other cars keep the owner they were given; a "Free" one has no owner once its driver leaves.
    if (IsFreeCar()) ownerName = on ? driverUsername : std::string();
    carSpeed = 0;
    net::NetworkRunner* runner = Runner();
    // The call only starts a routine whose first request comes a second later, so the writes below
    // are made before it.
    if (assignAuth && runner && theRef.IsRealPlayer() && theRef == runner->LocalPlayer())
        AssignProperAuthority(theRef, driverUsername, on);
    hasADriver = on;
    if (plat::Transform* root = GetTransform().Parent())
        if (auto* lights = root->gameObject->GetComponent<CarStuffSyncer>()) lights->Rpc(&CarStuffSyncer::RPC_DriverEntered, on);
    // Before Spawned has run the model's controls are left alone.
    if (initialization)
        if (BuggyControl* car = CarModelOf(*this)) car->activeControl = on;
}

void Item::AssignProperAuthority(net::PlayerRef toWho, std::string driverUsername, bool hasDriver) {
    net::NetworkRunner* runner = Runner();
    // Each client can take authority only for its own player, so for anyone else's the call ends
    // here.
    if (!runner || !toWho.IsRealPlayer() || toWho != runner->LocalPlayer()) return;
    StartRoutine(AssignAuth(toWho, hasDriver, std::move(driverUsername)));
}

plat::Routine Item::AssignAuth(net::PlayerRef toWho, bool hasDriver, std::string driverUsername) {
    // Root and item are separate network objects and both must change hands. Authority already
    // held is not requested again.
    auto takeBoth = [this, toWho] {
        for (net::NetworkObject* o : {CarRootObject(), Object()}) {
            if (!o || !o->IsValid()) continue;
            if (!o->HasStateAuthority()) o->RequestStateAuthority();
            o->AssignInputAuthority(toWho);
        }
    };
    co_await plat::WaitSeconds{1.0f};
    takeBoth();
    // The second pass, 1 + 1 + 1 = 3 s after the start, catches an object that the first request
    // did not bring over.
    co_await plat::WaitSeconds{1.0f};
    co_await plat::WaitSeconds{1.0f};
    // A new driver since then keeps the car.
    if (!seats.empty())
        if (plat::Transform* driverSeat = seats.front().Get())
            if (Player* driver = SeatedIn(*driverSeat); driver && driver->InputAuthority() != toWho) co_return;
    takeBoth();
    // The item may have left the session during the waits, and shared state is written only inside
    // it.
    if (!IsEntered()) co_return;
    // Written again here, because UpdateVehiclePhysics wrote these values before authority was
    // requested.
    if (IsFreeCar()) ownerName = hasDriver ? driverUsername : std::string();
    hasADriver = hasDriver;
    carSpeed = 0;
}

void Item::KickEveryoneAndDespawn() {
    for (const auto& ref : seats) {
        plat::Transform* seat = ref.Get();
        // The seated player is child 2, so a seat with two children or fewer is empty.
        if (!seat || seat->ChildCount() <= kSeatedPlayerChild) continue;
        if (Player* seated = SeatedIn(*seat))
            seated->Rpc(&Player::RPC_EnterOrExitVehicle, false, plat::Ref<net::NetworkBehaviour>(this),
                        static_cast<uint8_t>(seated->myPassengerNum.Get()), true, false, false);
        // Counted again, since the call above may already have taken the player out of the seat.
        // If not, the name tag is told directly.
        if (seat->ChildCount() > kSeatedPlayerChild)
            if (Player* still = SeatedIn(*seat))
                if (FollowButDontRotateLOL* tag = still->NameTag())
                    tag->IGotInACar(plat::Ref<plat::Transform>(&still->GetTransform()), false);
    }
    net::NetworkRunner* runner = Runner();
    if (!runner || !IsEntered()) return;  // not in the session: nothing to take
    for (net::NetworkObject* o : {CarRootObject(), Object()}) {
        if (!o || !o->IsValid()) return;
        // Goes on if authority is held, was just requested or is already on its way. Otherwise the
        // car stays, though its players have been asked to leave.
        if (!o->HasStateAuthority() && !o->RequestStateAuthority() && !o->IsStateAuthorityRequested()) return;
        o->AssignInputAuthority(runner->LocalPlayer());
    }
    // The tick step does the removal, through Despawn, which takes the whole root.
    despawnMe = true;
}

void Item::TakeVehicleCamera(bool on) {
    VehicleCamera* camera = GetWorld().FindObjectOfType<VehicleCamera>(true);
    if (!camera) return;
    // Target and views are set only when switching on; switching off leaves the last ones in
    // place.
    if (on) {
        camera->target.Reset(&GetTransform());
        if (BuggyControl* car = CarModelOf(*this)) camera->cameraSwitchView = car->carSetting.cameraSwitchView;
    }
    // The object stays active both ways, and only its components are switched.
    camera->gameObject->SetActive(true);
    camera->SetEnabled(on);
    if (auto* cam = camera->GetComponent<plat::Camera>()) cam->SetEnabled(on);
    if (auto* listener = camera->GetComponent<plat::AudioListener>()) listener->SetEnabled(on);
    // The tag moves with the view, so a search for the main camera finds this one only while it is
    // on.
    camera->gameObject->SetTag(on ? "MainCamera" : "Untagged");
}

}  // namespace game
