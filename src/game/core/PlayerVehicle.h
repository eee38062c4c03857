#pragma once
// What a player's seat code asks of a car: its seats and doors, its sounds
// and cameras, its networked speed and owner, and the hand-off of the car to
// its driver. The car's item implements it; the player finds it through the
// usual component searches on this type.
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/net/SessionTypes.h"

namespace plat {
class AudioSource;
class Rigidbody;
}  // namespace plat
namespace plat::net {
class NetworkBehaviour;
}  // namespace plat::net

namespace game {

class PlayerVehicle {
public:
    virtual const std::vector<plat::Ref<plat::Transform>>& Seats() const = 0;
    virtual const std::vector<plat::Ref<plat::Transform>>& Doors() const = 0;
    virtual plat::AudioSource* DoorSound() const = 0;
    virtual plat::AudioSource* IdleEngine() const = 0;
    virtual plat::GameObject* CinematicCamera() const = 0;
    // The car root's body, and the root itself.
    virtual plat::Rigidbody* CarBody() const = 0;
    virtual plat::Transform* CarRoot() const = 0;
    virtual std::string OwnerName() const = 0;
    virtual float CarSpeed() const = 0;
    virtual plat::net::NetworkBehaviour& AsBehaviour() = 0;

    // The driver takes the car (on) or leaves it; see the car's item.
    virtual void UpdateVehiclePhysics(bool on, plat::net::PlayerRef theRef, std::string driverUsername,
                                      bool assignAuth) = 0;
    virtual void AssignProperAuthority(plat::net::PlayerRef toWho, std::string driverUsername, bool hasDriver) = 0;
    // The level's car camera follows this car (on) or lets it go.
    virtual void TakeVehicleCamera(bool on) = 0;
    // Every seated player out, then the car is removed.
    virtual void KickEveryoneAndDespawn() = 0;

protected:
    ~PlayerVehicle() = default;
};

}  // namespace game
