/*
 * Registers the mirror component directly with the type registry, and the two fog renderer
 * features and the fog volume component with the RenderTypes registry obtained from it, each under
 * its class name as a string.
 */
#include "game/rendering/RenderingTypes.h"

#include <nlohmann/json.hpp>

#include "game/rendering/HorizontalFogFeature.h"
#include "game/rendering/HorizontalFogRendererFeature.h"
#include "game/rendering/HorizontalFogVolumeComponent.h"
#include "game/rendering/PlanarMirrorURP.h"
#include "platform/render/RenderTypes.h"

namespace game {

void RegisterRenderingTypes(plat::TypeRegistry& types) {
    types.Register<PlanarMirrorURP>("PlanarMirrorURP");
    auto& render = types.Registry<plat::RenderTypes>();
    render.RegisterFeature<HorizontalFogRendererFeature>("HorizontalFogRendererFeature");
    render.RegisterFeature<HorizontalFogFeature>("HorizontalFogFeature");
    render.RegisterVolumeComponent<HorizontalFogVolumeComponent>("HorizontalFogVolumeComponent");
}

}  // namespace game
