#pragma once
// Lights, and the scene-wide lighting settings. Lights are mostly shown
// and hidden through their object's active flag.
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/render/Material.h"

namespace plat {

class World;

enum class LightType { Directional, Point, Spot };
constexpr auto EnumEntries(LightType*) {
    using enum LightType;
    return std::array<std::pair<std::string_view, LightType>, 3>{
        {{"Directional", Directional}, {"Point", Point}, {"Spot", Spot}}};
}
enum class LightShadows { None, Hard, Soft };
constexpr auto EnumEntries(LightShadows*) {
    using enum LightShadows;
    return std::array<std::pair<std::string_view, LightShadows>, 3>{{{"None", None}, {"Hard", Hard}, {"Soft", Soft}}};
}

// Directional lights shine along their object's forward axis; point and
// spot lights reach `range` metres, spots within `spotAngle` degrees.
class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color = Color::White();
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;
    LightShadows shadows = LightShadows::None;

    static void Describe(auto& t) {
        t.Field("type", &Light::type);
        t.Field("color", &Light::color);
        t.Field("intensity", &Light::intensity);
        t.Field("range", &Light::range);
        t.Field("spotAngle", &Light::spotAngle);
        t.Field("shadows", &Light::shadows);
    }
};

// A lens flare: only its enabled state is kept.
class LensFlare : public Component {};

enum class ReflectionProbeMode { Baked, Realtime };
constexpr auto EnumEntries(ReflectionProbeMode*) {
    using enum ReflectionProbeMode;
    return std::array<std::pair<std::string_view, ReflectionProbeMode>, 2>{{{"Baked", Baked}, {"Realtime", Realtime}}};
}

// Reflection probes keep their mode and enabled state; the renderer reflects
// the sky.
class ReflectionProbe : public Component {
public:
    ReflectionProbeMode mode = ReflectionProbeMode::Baked;
    static void Describe(auto& t) { t.Field("mode", &ReflectionProbe::mode); }
};

// A scene's ambient light and sky: the first active one is used.
class RenderSettings : public Component {
public:
    Color ambientColor{0.21f, 0.22f, 0.25f, 1};
    std::shared_ptr<Material> skybox;  // "Skybox" shader; null: the background colour

    static RenderSettings* Active(World& world);

    static void Describe(auto& t) {
        t.Field("ambientColor", &RenderSettings::ambientColor);
        t.Field("skybox", &RenderSettings::skybox);
    }
};

}  // namespace plat
