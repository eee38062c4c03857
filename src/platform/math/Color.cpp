#include "platform/math/Color.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, std::uint8_t v) {
    out.push_back(kHexDigits[v >> 4]);
    out.push_back(kHexDigits[v & 0x0F]);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Interpolates between the keys bracketing t: the latest key at or before t
// and the earliest at or after it.
template <typename Key, typename Value, typename Get>
Value EvaluateKeys(const std::vector<Key>& keys, float t, Value fallback, Get get) {
    const Key* lo = nullptr;
    const Key* hi = nullptr;
    for (const Key& k : keys) {
        if (k.time <= t && (lo == nullptr || k.time >= lo->time)) lo = &k;
        if (k.time >= t && (hi == nullptr || k.time < hi->time)) hi = &k;
    }
    if (lo == nullptr && hi == nullptr) return fallback;
    if (lo == nullptr) return get(*hi);
    if (hi == nullptr || hi->time <= lo->time) return get(*lo);
    const float u = (t - lo->time) / (hi->time - lo->time);
    return get(*lo) + (get(*hi) - get(*lo)) * u;
}

}  // namespace

std::uint8_t ToByte(float c) {
    const float v = std::clamp(c, 0.0f, 1.0f) * 255.0f;  // NaN is not clamped: map it to 0
    if (!(v >= 0.0f)) return 0;
    return static_cast<std::uint8_t>(std::nearbyint(v));
}

Color32 Color32::FromColor(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Color Color32::ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

std::string Color::ToHexRGB() const {
    std::string out;
    out.reserve(6);
    AppendHexByte(out, ToByte(r));
    AppendHexByte(out, ToByte(g));
    AppendHexByte(out, ToByte(b));
    return out;
}

std::string Color::ToHexRGBA() const {
    std::string out = ToHexRGB();
    AppendHexByte(out, ToByte(a));
    return out;
}

std::optional<Color> Color::FromHtml(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        const std::string_view hex = text.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        std::uint8_t bytes[4] = {0, 0, 0, 255};
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            const int hiNibble = HexValue(hex[i]);
            const int loNibble = HexValue(hex[i + 1]);
            if (hiNibble < 0 || loNibble < 0) return std::nullopt;
            bytes[i / 2] = static_cast<std::uint8_t>(hiNibble * 16 + loNibble);
        }
        return Color32{bytes[0], bytes[1], bytes[2], bytes[3]}.ToColor();
    }
    struct Named {
        std::string_view name;
        Color color;
    };
    static constexpr Named kNamed[] = {
        {"red", Color::Red()},         {"yellow", Color::Yellow()}, {"green", Color::Green()},
        {"cyan", Color::Cyan()},       {"magenta", Color::Magenta()}, {"orange", Color::Orange()},
        {"purple", Color::Purple()},   {"grey", Color::Grey()},     {"white", Color::White()},
        {"black", Color::Black()},
    };
    for (const Named& n : kNamed)
        if (n.name == text) return n.color;
    return std::nullopt;
}

Color LerpUnclamped(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, std::clamp(t, 0.0f, 1.0f)); }

Color Gradient::Evaluate(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    Color c = EvaluateKeys(colorKeys, t, Color::White(), [](const GradientColorKey& k) { return k.color; });
    c.a = EvaluateKeys(alphaKeys, t, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
    return c;
}

}  // namespace plat
