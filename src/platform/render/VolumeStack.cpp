/*
 * Folds a set of volumes into one blended set of render settings. The camera overload of Evaluate
 * supplies the volumes, a sample point and a mask. The other overload resets the stack, filters
 * and sorts, works out a weight per volume and hands each to Apply. Apply blends on top of what
 * earlier volumes left, so order matters: at weight 1 a later volume replaces the numbers and
 * colours it touches.
 */
#include "platform/render/VolumeStack.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/render/Camera.h"

namespace plat {

template <class T>
bool VolumeParameter<T>::Read(const Json& j, LoadContext& ctx) {
    // Decodes into a temporary, so a failed read leaves both the value and its override flag as
    // they were.
    T v{};
    if (!FieldCodec<T>::Read(j, v, ctx)) return false;
    Override(v);
    return true;
}

template <class T>
void VolumeParameter<T>::Write(Json& out, SaveContext& ctx) const {
    out = FieldCodec<T>::Write(value, ctx);
}

// The header declares these extern, so their Read and Write bodies come from here; a further value
// type needs its own line.
template class VolumeParameter<float>;
template class VolumeParameter<Color>;
template class VolumeParameter<bool>;

namespace {

float Towards(float from, float to, float w) { return from + (to - from) * w; }

Bounds DefaultBounds(const Volume& v) {
    const Transform& t = v.GetTransform();
    // A mirrored object has a negative scale, which would turn the extents inside out. A scale of
    // (4, 2, -6) gives half sizes (2, 1, 3).
    Vector3 s = t.LossyScale();
    return {t.Position(), Vector3{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)} * 0.5f};
}

}  // namespace

void VolumeStack::Reset() {
    colorAdjustments = {};
    tonemapping = {};
    bloom = {};
    vignette = {};
    custom.clear();
}

void VolumeStack::Apply(const Volume& v, float w) {
    if (v.colorAdjustments.active) {
        auto& c = colorAdjustments;
        const auto& s = v.colorAdjustments;
        c.active = true;
        c.postExposure = Towards(c.postExposure, s.postExposure, w);
        c.contrast = Towards(c.contrast, s.contrast, w);
        c.saturation = Towards(c.saturation, s.saturation, w);
        c.colorFilter = LerpUnclamped(c.colorFilter, s.colorFilter, w);
    }
    if (v.tonemapping.active) {
        tonemapping.active = true;
        // A mode has no halfway value, so it switches at once, even at weight 0.1.
        if (w > 0) tonemapping.mode = v.tonemapping.mode;
    }
    if (v.bloom.active) {
        bloom.active = true;
        bloom.threshold = Towards(bloom.threshold, v.bloom.threshold, w);
        bloom.intensity = Towards(bloom.intensity, v.bloom.intensity, w);
        bloom.tint = LerpUnclamped(bloom.tint, v.bloom.tint, w);
    }
    if (v.vignette.active) {
        vignette.active = true;
        vignette.color = LerpUnclamped(vignette.color, v.vignette.color, w);
        vignette.intensity = Towards(vignette.intensity, v.vignette.intensity, w);
        vignette.smoothness = Towards(vignette.smoothness, v.vignette.smoothness, w);
    }
    for (auto& from : v.components) {
        if (!from || !from->active) continue;
        std::type_index type = typeid(*from);
        auto it = std::find_if(custom.begin(), custom.end(), [&](auto& c) { return c.type == type; });
        // The first volume with this type adds a default instance, which gives the blend a
        // starting point.
        if (it == custom.end()) it = custom.insert(custom.end(), Custom{type, from->MakeDefault()});
        auto target = it->component->Parameters();
        auto source = from->Parameters();
        // Parameters pair up by index, and BlendTowards casts without a check, so instances of one
        // type must list theirs in the same order.
        for (size_t i = 0; i < target.size() && i < source.size(); ++i)
            if (source[i]->overrideState) target[i]->BlendTowards(*source[i], w);
    }
}

void VolumeStack::Evaluate(const std::vector<Volume*>& volumes, Vector3 trigger, uint32_t layerMask) {
    Reset();
    std::vector<Volume*> ordered;
    for (auto* v : volumes) {
        // The range test comes before the shift because shifting a 32-bit mask by 32 or more, or
        // by a negative count, is undefined.
        int layer = v->gameObject->Layer();
        if (v->IsActiveAndEnabled() && layer >= 0 && layer < 32 && (layerMask >> layer & 1u)) ordered.push_back(v);
    }
    // Stable, so volumes of equal priority keep their incoming order and the later one blends
    // last.
    std::stable_sort(ordered.begin(), ordered.end(), [](Volume* a, Volume* b) { return a->priority < b->priority; });
    for (auto* v : ordered) {
        float w = std::clamp(v->weight, 0.0f, 1.0f);
        if (!v->isGlobal) {
            Bounds b = localBounds ? localBounds(*v) : DefaultBounds(*v);
            float d = (b.ClosestPoint(trigger) - trigger).Magnitude();
            // With weight 0.8 and blendDistance 4, a trigger 1 unit away gets 0.8 * (1 - 0.25) =
            // 0.6.
            if (v->blendDistance > 0) w *= 1 - std::clamp(d / v->blendDistance, 0.0f, 1.0f);
            else if (d > 0) w = 0;
        }
        Apply(*v, w);
    }
}

void VolumeStack::Evaluate(World& world, const Camera& camera) {
    Transform* trigger = camera.volumeTrigger.Get();
    Vector3 at = trigger ? trigger->Position() : camera.GetTransform().Position();
    Evaluate(world.FindObjectsOfType<Volume>(), at, camera.volumeLayerMask.value);
}

}  // namespace plat
