/*
 * OnCreate prepares the source and may play at once; later sounds come from calls to RandomIt,
 * which is also registered by name in Describe.
 */
#pragma once
// Plays a random clip from a list, optionally at a random pitch.
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace game {

class RandomSoundPlayer2000 : public plat::Component {
public:
    // May be left empty: OnCreate then takes the AudioSource of the same object.
    plat::Ref<plat::AudioSource> mySource;
    std::vector<plat::AssetRef<plat::AudioClip>> sounds;
    // When set, each play draws a pitch from 0.75 to 1.5.
    bool randomizePitch = false;
    bool playOnAwake = true;

    void RandomIt();
    void OnCreate() override;

    static void Describe(auto& t) {
        t.Field("mySource", &RandomSoundPlayer2000::mySource);
        t.Field("sounds", &RandomSoundPlayer2000::sounds);
        t.Field("randomizePitch", &RandomSoundPlayer2000::randomizePitch);
        t.Field("playOnAwake", &RandomSoundPlayer2000::playOnAwake);
        t.Method("RandomIt", &RandomSoundPlayer2000::RandomIt);
    }
};

}  // namespace game
