#pragma once
// Post-processing volumes. The game writes the colour adjustments' exposure
// during fades; the renderer reads the blended stack per camera
// (VolumeStack.h). A volume's profile is its engine components (each on
// while `active`) plus game-defined components added in code.
#include <array>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/math/Color.h"

namespace plat {

struct ColorAdjustments {
    bool active = false;
    float postExposure = 0;  // EV
    float contrast = 0;      // -100..100
    float saturation = 0;    // -100..100
    Color colorFilter{1, 1, 1, 1};

    static void Describe(auto& s) {
        s.Field("active", &ColorAdjustments::active);
        s.Field("postExposure", &ColorAdjustments::postExposure);
        s.Field("contrast", &ColorAdjustments::contrast);
        s.Field("saturation", &ColorAdjustments::saturation);
        s.Field("colorFilter", &ColorAdjustments::colorFilter);
    }
};

enum class TonemappingMode { None, Neutral, ACES };
constexpr auto EnumEntries(TonemappingMode*) {
    using enum TonemappingMode;
    return std::array<std::pair<std::string_view, TonemappingMode>, 3>{
        {{"None", None}, {"Neutral", Neutral}, {"ACES", ACES}}};
}

struct Tonemapping {
    bool active = false;
    TonemappingMode mode = TonemappingMode::None;

    static void Describe(auto& s) {
        s.Field("active", &Tonemapping::active);
        s.Field("mode", &Tonemapping::mode);
    }
};

struct Bloom {
    bool active = false;
    float threshold = 0.9f;
    float intensity = 0;
    Color tint = Color::White();

    static void Describe(auto& s) {
        s.Field("active", &Bloom::active);
        s.Field("threshold", &Bloom::threshold);
        s.Field("intensity", &Bloom::intensity);
        s.Field("tint", &Bloom::tint);
    }
};

struct Vignette {
    bool active = false;
    Color color = Color::Black();
    float intensity = 0;  // 0..1
    float smoothness = 0.2f;

    static void Describe(auto& s) {
        s.Field("active", &Vignette::active);
        s.Field("color", &Vignette::color);
        s.Field("intensity", &Vignette::intensity);
        s.Field("smoothness", &Vignette::smoothness);
    }
};

class VolumeComponent;

// A game-defined component of a profile in scene data:
//   {"type": "FogVolume", "density": 0.4}
// names a type registered with RenderTypes; each parameter given is
// overridden with that value.
template <>
struct FieldCodec<std::shared_ptr<VolumeComponent>> {
    static bool Read(const Json& j, std::shared_ptr<VolumeComponent>& c, LoadContext& ctx);
    static Json Write(const std::shared_ptr<VolumeComponent>& c, SaveContext& ctx);
};

class Volume : public Component {
public:
    bool isGlobal = true;
    float priority = 0;
    float weight = 1;
    float blendDistance = 0;
    ColorAdjustments colorAdjustments;
    Tonemapping tonemapping;
    Bloom bloom;
    Vignette vignette;
    // Game-defined components of the profile.
    std::vector<std::shared_ptr<VolumeComponent>> components;

    // The colour adjustments of this volume's profile, or null without them.
    ColorAdjustments* GetColorAdjustments() { return colorAdjustments.active ? &colorAdjustments : nullptr; }
    // A game-defined component of type T in the profile, or null.
    template <class T>
    T* Get() const {
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

    static void Describe(auto& t) {
        t.Field("isGlobal", &Volume::isGlobal);
        t.Field("priority", &Volume::priority);
        t.Field("weight", &Volume::weight);
        t.Field("blendDistance", &Volume::blendDistance);
        t.Field("colorAdjustments", &Volume::colorAdjustments);
        t.Field("tonemapping", &Volume::tonemapping);
        t.Field("bloom", &Volume::bloom);
        t.Field("vignette", &Volume::vignette);
        t.Field("components", &Volume::components);
    }
};

}  // namespace plat
