#pragma once

// Keyframed curves: cubic Hermite between keys, held flat before the first
// key and after the last.

#include <initializer_list>
#include <vector>

namespace plat {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;   // slope arriving at the key
    float outTangent = 0.0f;  // slope leaving the key
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line between two keys.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);

    // 0 for an empty curve. An infinite tangent on either side of a segment
    // makes it a step that holds the left key's value.
    float Evaluate(float time) const;

    // Inserts keeping the keys sorted by time; returns the key's index.
    int AddKey(const Keyframe& key);
    const std::vector<Keyframe>& Keys() const { return keys_; }
    int Length() const { return static_cast<int>(keys_.size()); }

private:
    std::vector<Keyframe> keys_;  // sorted by time
};

}  // namespace plat
