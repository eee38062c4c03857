/*
 * Lists the fog component's blendable parameters and, in a second list, their names; both keep the
 * same order, so entry i of one names entry i of the other.
 */
#include "game/rendering/HorizontalFogVolumeComponent.h"

namespace game {

std::vector<plat::VolumeParameterBase*> HorizontalFogVolumeComponent::Parameters() {
    return {&intensity,  &fogColor,  &fogStart,      &fogEnd,          &distanceScale, &distancePower,
            &baseHeight, &fogHeight, &heightFeather, &heightInfluence, &affectSceneView};
}

std::vector<std::string_view> HorizontalFogVolumeComponent::ParameterNames() const {
    return {"intensity",  "fogColor",  "fogStart",      "fogEnd",          "distanceScale", "distancePower",
            "baseHeight", "fogHeight", "heightFeather", "heightInfluence", "affectSceneView"};
}

}  // namespace game
