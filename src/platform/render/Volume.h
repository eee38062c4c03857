#pragma once
// Post-processing volumes. The game writes the colour adjustments' exposure
// during fades; the renderer reads the blended stack per camera.
#include "platform/core/Component.h"
#include "platform/math/Color.h"

namespace plat {

struct ColorAdjustments {
    bool active = false;
    float postExposure = 0;  // EV
    float contrast = 0;
    float saturation = 0;
    Color colorFilter{1, 1, 1, 1};

    static void Describe(auto& s) {
        s.Field("active", &ColorAdjustments::active);
        s.Field("postExposure", &ColorAdjustments::postExposure);
        s.Field("contrast", &ColorAdjustments::contrast);
        s.Field("saturation", &ColorAdjustments::saturation);
        s.Field("colorFilter", &ColorAdjustments::colorFilter);
    }
};

class Volume : public Component {
public:
    bool isGlobal = true;
    float priority = 0;
    float weight = 1;
    float blendDistance = 0;
    ColorAdjustments colorAdjustments;

    // The colour adjustments of this volume's profile, or null without them.
    ColorAdjustments* GetColorAdjustments() { return colorAdjustments.active ? &colorAdjustments : nullptr; }

    static void Describe(auto& t) {
        t.Field("isGlobal", &Volume::isGlobal);
        t.Field("priority", &Volume::priority);
        t.Field("weight", &Volume::weight);
        t.Field("blendDistance", &Volume::blendDistance);
        t.Field("colorAdjustments", &Volume::colorAdjustments);
    }
};

}  // namespace plat
