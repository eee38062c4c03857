/*
 * Computes the scale from canvas units to screen pixels.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace plat::ui {

float CanvasScaler::Factor(float screenWidth, float screenHeight) const {
    // Sizes of zero or less would break the logarithms below, so they fall back to the fixed
    // factor.
    if (uiScaleMode == ScaleMode::ConstantPixelSize || referenceResolution.x <= 0 || referenceResolution.y <= 0 ||
        screenWidth <= 0 || screenHeight <= 0)
        return scaleFactor > 0 ? scaleFactor : 1;
    float m = std::clamp(match, 0.0f, 1.0f);
    float logW = std::log(screenWidth / referenceResolution.x);
    float logH = std::log(screenHeight / referenceResolution.y);
    // For 1600x600 against 800x600 at match 0.5, this gives exp(0.5 * ln 2), about 1.41.
    return std::exp((1 - m) * logW + m * logH);
}

}  // namespace plat::ui
