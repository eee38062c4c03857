/*
 * Flips the lamp by reading the light object's active flag, which is the only record of the state;
 * the material is written to but never asked.
 */
#include "game/interface/ToggleMyEmission.h"

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace game {

void ToggleMyEmission::ToggleEmission() {
    const bool on = light && light->ActiveSelf();
    auto* renderer = gameObject->GetComponent<plat::Renderer>();
    std::shared_ptr<plat::Material> material = renderer ? renderer->GetMaterial() : nullptr;
    if (on) {
        // A missing renderer or material skips just the glow, and the light still switches.
        if (material) {
            material->SetColor("_EmissionColor", plat::Color{0, 0, 0, 1});
            material->DisableKeyword("_EMISSION");
        }
        light->SetActive(false);
        return;
    }
    if (material) {
        material->SetColor("_EmissionColor", turnedOnColor);
        material->EnableKeyword("_EMISSION");
    }
    if (light) light->SetActive(true);
}

}  // namespace game
