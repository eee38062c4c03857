#pragma once

// Colours: float RGBA (0..1 per channel) and an 8-bit form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct Color32;

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    static constexpr Color Red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Yellow() { return {1.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Orange() { return {1.0f, 165.0f / 255.0f, 0.0f, 1.0f}; }
    static constexpr Color Purple() { return {160.0f / 255.0f, 32.0f / 255.0f, 240.0f / 255.0f, 1.0f}; }
    static constexpr Color Grey() { return {128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f}; }
    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    // Upper-case "RRGGBB" / "RRGGBBAA" of the 8-bit form (no '#').
    std::string ToHexRGB() const;
    std::string ToHexRGBA() const;

    // "#RRGGBB", "#RRGGBBAA" (hex digits in either case) or one of the
    // lower-case names red, yellow, green, cyan, magenta, orange, purple,
    // grey, white, black.
    static std::optional<Color> FromHtml(std::string_view text);
};

inline Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
inline Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
inline Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
inline Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
inline Color operator*(float s, Color x) { return x * s; }
inline Color operator/(Color x, float s) { return {x.r / s, x.g / s, x.b / s, x.a / s}; }
inline bool operator==(Color x, Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
inline bool operator!=(Color x, Color y) { return !(x == y); }

Color LerpUnclamped(Color x, Color y, float t);
Color Lerp(Color x, Color y, float t);  // t clamped to 0..1

struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    // Each channel: round-half-to-even(clamp01(c) * 255).
    static Color32 FromColor(Color c);
    Color ToColor() const;
};

inline bool operator==(Color32 x, Color32 y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
inline bool operator!=(Color32 x, Color32 y) { return !(x == y); }

// Channel of the 8-bit form: round-half-to-even(clamp01(c) * 255).
std::uint8_t ToByte(float c);

struct GradientColorKey {
    Color color;
    float time = 0.0f;

    static void Describe(auto& s) { s.Field("color", &GradientColorKey::color).Field("time", &GradientColorKey::time); }
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;

    static void Describe(auto& s) { s.Field("alpha", &GradientAlphaKey::alpha).Field("time", &GradientAlphaKey::time); }
};

// Colour and alpha keys over 0..1, blended linearly between neighbouring
// keys and held beyond the first and last. Keys need not be sorted. No
// colour keys reads as white, no alpha keys as opaque.
struct Gradient {
    std::vector<GradientColorKey> colorKeys;
    std::vector<GradientAlphaKey> alphaKeys;

    Color Evaluate(float t) const;

    static void Describe(auto& s) { s.Field("colorKeys", &Gradient::colorKeys).Field("alphaKeys", &Gradient::alphaKeys); }
};

}  // namespace plat
