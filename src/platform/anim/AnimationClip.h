#pragma once
// Keyframed clips for the legacy clip player, as content:
// {"length": 1, "wrap": "Once", "curves": [
//   {"path": "", "component": "CanvasGroup", "field": "alpha", "keys": [[0, 0], [0.5, 1]]},
//   {"path": "Bar", "component": "Transform", "field": "localScale.x", "keys": [[0, 1], [1, 0]]},
//   {"path": "", "component": "GameObject", "field": "active", "keys": [[0, 1], [1, 0]]}]}
// A field such as "color.a" writes one element of a vector or colour field.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Curve.h"

namespace plat {

class Assets;

enum class WrapMode { Once, Loop, ClampForever };

struct AnimationCurveBinding {
    std::string path;
    std::string component;
    std::string field;
    AnimationCurve curve;
};

struct AnimationClip {
    std::string name;
    float length = 0;
    WrapMode wrap = WrapMode::Once;
    std::vector<AnimationCurveBinding> curves;

    static std::shared_ptr<AnimationClip> LoadAsset(Assets& assets, const std::string& path);
};

}  // namespace plat
