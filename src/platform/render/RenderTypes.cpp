/*
 * Turns type names from scene data into objects through two factory tables, and converts volume
 * components to and from JSON. Read finds RenderTypes through the load context's world, makes the
 * component by its "type", then fills its parameters by name. Write mirrors that, using the
 * typeName stamped on at creation.
 */
#include "platform/render/RenderTypes.h"

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/VolumeStack.h"

namespace plat {

std::shared_ptr<ScriptableRendererFeature> RenderTypes::MakeFeature(std::string_view name) const {
    auto it = features.find(name);
    return it == features.end() ? nullptr : it->second();
}

std::shared_ptr<VolumeComponent> RenderTypes::MakeVolumeComponent(std::string_view name) const {
    auto it = volumeComponents.find(name);
    if (it == volumeComponents.end()) return nullptr;
    auto c = it->second();
    // Write emits this name as "type", so without it a saved component could not be found in the
    // table again.
    c->typeName = std::string(name);
    return c;
}

bool FieldCodec<std::shared_ptr<VolumeComponent>>::Read(const Json& j, std::shared_ptr<VolumeComponent>& c,
                                                         LoadContext& ctx) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) return false;
    const std::string type = j["type"].get<std::string>();
    const RenderTypes* types = ctx.world ? ctx.world->Types().FindRegistry<RenderTypes>() : nullptr;
    // With no world or no RenderTypes registry, each type counts as unknown and takes the warning
    // path below.
    c = types ? types->MakeVolumeComponent(type) : nullptr;
    if (!c) {
        ctx.Warn("unknown volume component " + type);
        return false;
    }
    if (j.contains("active") && !FieldCodec<bool>::Read(j["active"], c->active, ctx)) return false;
    auto parameters = c->Parameters();
    auto names = c->ParameterNames();
    // Parameters and names pair up by index, and the shorter list sets the end. A key missing from
    // the JSON leaves its parameter untouched; a malformed one rejects the component.
    for (size_t i = 0; i < parameters.size() && i < names.size(); ++i) {
        auto it = j.find(std::string(names[i]));
        if (it != j.end() && !parameters[i]->Read(*it, ctx)) {
            ctx.Warn(type + "." + std::string(names[i]) + " is malformed");
            return false;
        }
    }
    return true;
}

Json FieldCodec<std::shared_ptr<VolumeComponent>>::Write(const std::shared_ptr<VolumeComponent>& c, SaveContext& ctx) {
    if (!c) return nullptr;
    Json out = Json::object();
    out["type"] = c->typeName;
    if (!c->active) out["active"] = false;
    auto parameters = c->Parameters();
    auto names = c->ParameterNames();
    // Parameters that aren't overridden are left out, so reading the result back doesn't turn
    // their defaults into overrides.
    for (size_t i = 0; i < parameters.size() && i < names.size(); ++i)
        if (parameters[i]->overrideState) parameters[i]->Write(out[std::string(names[i])], ctx);
    return out;
}

}  // namespace plat
