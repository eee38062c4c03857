#pragma once
// The fog values of a volume profile, blended per camera and place by the
// volume stack and read by HorizontalFogRendererFeature.
#include <string_view>
#include <vector>

#include "platform/render/VolumeStack.h"

namespace game {

class HorizontalFogVolumeComponent : public plat::VolumeComponentOf<HorizontalFogVolumeComponent> {
public:
    plat::ClampedFloatParameter intensity{0, 0, 1};
    plat::ColorParameter fogColor{plat::Color{0.6f, 0.7f, 0.8f, 1}, true};
    plat::FloatParameter fogStart{10};
    plat::FloatParameter fogEnd{80};
    plat::FloatParameter distanceScale{1};
    plat::ClampedFloatParameter distancePower{1, 0.1f, 8};
    plat::FloatParameter baseHeight{0};
    plat::FloatParameter fogHeight{20};
    plat::FloatParameter heightFeather{5};
    plat::ClampedFloatParameter heightInfluence{1, 0, 1};
    plat::BoolParameter affectSceneView{false};

    // Fog shows only with some intensity over a real distance range.
    bool IsActive() const { return intensity.Value() > 0 && fogEnd.Value() > fogStart.Value(); }

    std::vector<plat::VolumeParameterBase*> Parameters() override;
    std::vector<std::string_view> ParameterNames() const override;
};

}  // namespace game
