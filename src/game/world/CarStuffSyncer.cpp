/*
 * Turns the driver's remote calls into switched lights, flares, sounds and material glow on the
 * peer that receives them. Both calls end in EnableAll, which passes over empty references, so a
 * car may lack any of these parts. A change of driver also starts a timed routine that moves the
 * body to another layer and back.
 */
#include "game/world/CarStuffSyncer.h"

#include "game/core/CommonVars.h"
#include "platform/core/GameObject.h"
#include "platform/render/Material.h"

namespace game {

namespace {

template <class T>
void EnableAll(const std::vector<plat::Ref<T>>& list, bool on) {
    for (const auto& ref : list)
        if (T* c = ref.Get()) c->SetEnabled(on);
}

}  // namespace

CarStuffSyncer::CarStuffSyncer() {
    DeclareRpc("RPC_DriverEntered", &CarStuffSyncer::RPC_DriverEntered);
    DeclareRpc("RPC_SetLights", &CarStuffSyncer::RPC_SetLights);
}

plat::Routine CarStuffSyncer::BodyAsideForASecond() {
    if (plat::GameObject* body = carBody.Get()) body->SetLayer(0);
    // Uses the shared one-second wait when there is one, otherwise a wait of its own.
    plat::WaitSeconds second = CommonVars::Get().oneSec.value_or(plat::WaitSeconds{1.0f});
    co_await second;
    // The body is looked up again because it may have been destroyed during the wait.
    if (plat::GameObject* body = carBody.Get()) body->SetLayer(kCarBodyLayer);
}

void CarStuffSyncer::RPC_DriverEntered(bool entered) {
    StartRoutine(BodyAsideForASecond());
    if (plat::MeshRenderer* renderer = lightMat.Get()) {
        const auto& materials = renderer->Materials();
        // A renderer with too few materials or an empty slot only loses the glow; the lights and
        // sounds below still switch.
        if (materials.size() > kDriverLightMaterial && materials[kDriverLightMaterial]) {
            plat::Material& glow = *materials[kDriverLightMaterial];
            if (entered) {
                glow.EnableKeyword("_EMISSION");
                glow.globalIlluminationFlags = plat::GlobalIlluminationFlags::None;
            } else {
                glow.DisableKeyword("_EMISSION");
                glow.globalIlluminationFlags = plat::GlobalIlluminationFlags::EmissiveIsBlack;
            }
        }
    }
    EnableAll(driverlights, entered);
    EnableAll(driverlightFlares, entered);
    EnableAll(engineSounds, entered);
}

void CarStuffSyncer::RPC_SetLights(bool redlight, bool on) { SetLightsHere(redlight, on); }

void CarStuffSyncer::SetLightsHere(bool redlight, bool on) {
    EnableAll(redlight ? redlights : revlights, on);
    EnableAll(redlight ? redlightFlares : revlightFlares, on);
}

}  // namespace game
