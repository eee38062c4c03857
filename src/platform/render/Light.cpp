/*
 * Picks the first enabled RenderSettings that the world's search returns, or null when none is.
 */
#include "platform/render/Light.h"

#include "platform/core/World.h"

namespace plat {

RenderSettings* RenderSettings::Active(World& world) {
    for (auto* s : world.FindObjectsOfType<RenderSettings>())
        if (s->Enabled()) return s;
    return nullptr;
}

}  // namespace plat
