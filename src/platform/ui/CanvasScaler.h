#pragma once
// How canvas units map to screen pixels. ScaleWithScreenSize blends the
// width and height ratios to the reference resolution in log space:
// factor = exp((1 - match) * ln(W / w) + match * ln(H / h)).
#include <array>
#include <string_view>
#include <utility>

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace plat::ui {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
constexpr auto EnumEntries(ScaleMode*) {
    using enum ScaleMode;
    return std::array<std::pair<std::string_view, ScaleMode>, 2>{
        {{"ConstantPixelSize", ConstantPixelSize}, {"ScaleWithScreenSize", ScaleWithScreenSize}}};
}

class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;  // ConstantPixelSize
    Vector2 referenceResolution{800, 600};
    float match = 0;  // 0 width, 1 height

    float Factor(float screenWidth, float screenHeight) const;

    static void Describe(auto& t) {
        t.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
        t.Field("scaleFactor", &CanvasScaler::scaleFactor);
        t.Field("referenceResolution", &CanvasScaler::referenceResolution);
        t.Field("match", &CanvasScaler::match);
    }
};

}  // namespace plat::ui
