#pragma once
// The lights and engine sounds of a car root, switched on every peer by the
// driver's calls: the headlights, the light material's glow and the engine
// sounds follow the driver's seat; the brake and reverse lights follow the
// driver's car model every physics step.
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"

namespace game {

class CarStuffSyncer : public plat::net::NetworkBehaviour {
public:
    CarStuffSyncer();

    plat::Ref<plat::GameObject> carBody;
    plat::Ref<plat::MeshRenderer> lightMat;
    std::vector<plat::Ref<plat::Light>> redlights, revlights, driverlights;
    std::vector<plat::Ref<plat::LensFlare>> redlightFlares, revlightFlares, driverlightFlares;
    std::vector<plat::Ref<plat::AudioSource>> engineSounds;

    static constexpr int kCarBodyLayer = 9;
    // The material slot whose glow the headlights switch.
    static constexpr size_t kDriverLightMaterial = 2;

    void RPC_DriverEntered(bool entered);
    void RPC_SetLights(bool redlight, bool on);
    // The brake (redlight) or reverse lights on this peer only.
    void SetLightsHere(bool redlight, bool on);

    static void Describe(auto& t) {
        t.Field("carBody", &CarStuffSyncer::carBody).Field("lightMat", &CarStuffSyncer::lightMat);
        t.Field("redlights", &CarStuffSyncer::redlights).Field("revlights", &CarStuffSyncer::revlights);
        t.Field("redlightFlares", &CarStuffSyncer::redlightFlares);
        t.Field("revlightFlares", &CarStuffSyncer::revlightFlares);
        t.Field("driverlightFlares", &CarStuffSyncer::driverlightFlares);
        t.Field("driverlights", &CarStuffSyncer::driverlights);
        t.Field("engineSounds", &CarStuffSyncer::engineSounds);
    }

private:
    // The body leaves the car-body layer for a second while the car changes hands.
    plat::Routine BodyAsideForASecond();
};

}  // namespace game
