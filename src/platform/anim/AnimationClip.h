#pragma once
// Keyframed clips for the legacy clip player, as content:
// {"length": 1, "wrap": "Once", "curves": [
//   {"path": "", "component": "CanvasGroup", "field": "alpha", "keys": [[0, 0], [0.5, 1]]},
//   {"path": "Bar", "component": "Transform", "field": "localScale.x", "keys": [[0, 1], [1, 0]]},
//   {"path": "", "component": "GameObject", "field": "active", "keys": [[0, 1], [1, 0]]}]}
// A field such as "color.a" writes one element of a vector or colour field.
// Clips that animator states play may carry events, calls by method name
// with at most one argument, fired as the playback time crosses them:
//   "events": [{"time": 0.25, "function": "Footstep"}, {"time": 0.5, "function": "ShowItem", "string": "Knife"}]
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"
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

struct AnimationEvent {
    float time = 0;  // seconds into the clip
    std::string function;
    EventArg argument;  // none, a string, an int or a float
};

struct AnimationClip {
    std::string name;
    float length = 0;
    WrapMode wrap = WrapMode::Once;
    std::vector<AnimationCurveBinding> curves;
    std::vector<AnimationEvent> events;  // in time order

    static std::shared_ptr<AnimationClip> LoadAsset(Assets& assets, const std::string& path);
};

}  // namespace plat
