#pragma once
// The legacy clip player: plays one clip at a time on its object and the
// objects below it. Sampling runs in the animation phase.
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"

namespace plat {

class Animation : public Component {
public:
    AssetRef<AnimationClip> clip;               // the default clip
    std::vector<AssetRef<AnimationClip>> clips;  // every clip it can play by name
    bool playAutomatically = true;

    void Play();
    bool Play(std::string_view name);
    void Stop();
    bool IsPlaying() const { return current != nullptr; }
    const AnimationClip* CurrentClip() const { return current; }
    float PlaybackTime() const { return time; }

    void OnEnable() override;
    void OnDisable() override;

    // Advances and samples; called by the animation system once a frame.
    void Advance(float dt);

    static void Describe(auto& t) {
        t.Field("clip", &Animation::clip);
        t.Field("clips", &Animation::clips);
        t.Field("playAutomatically", &Animation::playAutomatically);
        t.Method("Play", static_cast<void (Animation::*)()>(&Animation::Play));
        t.Method("Stop", &Animation::Stop);
    }

private:
    void Sample(float t);
    const AnimationClip* current = nullptr;
    float time = 0;
    bool reachedEnd = false;
};

// Writes one animated value into the object's hierarchy.
void ApplyAnimatedValue(GameObject& root, const AnimationCurveBinding& binding, float value);

}  // namespace plat
