#pragma once
// The per-camera blend of every volume that reaches it.
//
// Evaluation starts from the defaults and applies the volumes whose object
// layer the camera's volume mask holds, by ascending priority. A local
// volume's weight falls off over `blendDistance` from its bounds, measured
// from the camera (or its volume trigger). Overridden parameters blend:
// numbers and colours interpolate by the weight, switches and modes take
// the volume's value whenever the weight is above zero.
//
// Game code defines its own volume components on VolumeComponentOf<T>,
// listing its parameters:
//   struct FogVolume : VolumeComponentOf<FogVolume> {
//       ClampedFloatParameter density{0, 0, 1};
//       std::vector<VolumeParameterBase*> Parameters() override { return {&density}; }
//   };
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/math/Geometry.h"
#include "platform/render/Volume.h"

namespace plat {

class Camera;
class World;

class VolumeParameterBase {
public:
    virtual ~VolumeParameterBase() = default;
    bool overrideState = false;
    // Moves this value towards `from`'s by `weight` (from overrides it).
    virtual void BlendTowards(const VolumeParameterBase& from, float weight) = 0;
    // Scene data: a value given is a value overridden.
    virtual bool Read(const Json& j, LoadContext& ctx) = 0;
    virtual void Write(Json& out, SaveContext& ctx) const = 0;
};

template <class T>
class VolumeParameter : public VolumeParameterBase {
public:
    VolumeParameter() = default;
    explicit VolumeParameter(T v, bool overridden = false) : value(v) { overrideState = overridden; }

    const T& Value() const { return value; }
    virtual void SetValue(T v) { value = v; }
    // Sets the value and marks it overridden.
    void Override(T v) {
        SetValue(v);
        overrideState = true;
    }

    void BlendTowards(const VolumeParameterBase& from, float weight) override {
        const auto& other = static_cast<const VolumeParameter<T>&>(from);
        if constexpr (std::is_same_v<T, float>) SetValue(value + (other.value - value) * weight);
        else if constexpr (std::is_same_v<T, Color>) SetValue(LerpUnclamped(value, other.value, weight));
        else if (weight > 0) SetValue(other.value);
    }
    bool Read(const Json& j, LoadContext& ctx) override;  // for float, Color and bool
    void Write(Json& out, SaveContext& ctx) const override;

protected:
    T value{};
};

extern template class VolumeParameter<float>;
extern template class VolumeParameter<Color>;
extern template class VolumeParameter<bool>;

using FloatParameter = VolumeParameter<float>;
using ColorParameter = VolumeParameter<Color>;
using BoolParameter = VolumeParameter<bool>;

// A float kept inside [min, max] whenever it is written.
class ClampedFloatParameter : public VolumeParameter<float> {
public:
    ClampedFloatParameter(float v, float lo, float hi, bool overridden = false)
        : VolumeParameter<float>(std::clamp(v, lo, hi), overridden), min(lo), max(hi) {}
    void SetValue(float v) override { value = std::clamp(v, min, max); }
    float min, max;
};

class VolumeComponent {
public:
    virtual ~VolumeComponent() = default;
    bool active = true;
    std::string typeName;  // as registered (RenderTypes), for scene data
    virtual std::vector<VolumeParameterBase*> Parameters() = 0;
    // The scene-data names of Parameters(), in the same order.
    virtual std::vector<std::string_view> ParameterNames() const { return {}; }
    virtual std::unique_ptr<VolumeComponent> MakeDefault() const = 0;
};

template <class T>
class VolumeComponentOf : public VolumeComponent {
public:
    std::unique_ptr<VolumeComponent> MakeDefault() const override { return std::make_unique<T>(); }
};

// The blended values for one camera.
class VolumeStack {
public:
    ColorAdjustments colorAdjustments;
    Tonemapping tonemapping;
    Bloom bloom;
    Vignette vignette;

    // The blended game-defined component, or null when no volume has one.
    template <class T>
    const T* Get() const {
        auto it = std::find_if(custom.begin(), custom.end(), [](auto& c) { return c.type == typeid(T); });
        return it == custom.end() ? nullptr : static_cast<const T*>(it->component.get());
    }

    // Blends every volume of the world for the camera.
    void Evaluate(World& world, const Camera& camera);
    // Blends the given volumes for a trigger point and layer mask.
    void Evaluate(const std::vector<Volume*>& volumes, Vector3 trigger, uint32_t layerMask);

    // Bounds of a local volume; by default the box of its object's
    // transform (a unit cube scaled), replaceable with collider bounds.
    std::function<Bounds(const Volume&)> localBounds;

private:
    struct Custom {
        std::type_index type;
        std::unique_ptr<VolumeComponent> component;
    };
    void Reset();
    void Apply(const Volume& v, float weight);
    std::vector<Custom> custom;
};

}  // namespace plat
