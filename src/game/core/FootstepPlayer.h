#pragma once
// Plays a footstep chosen by the level's floor; called by an animation event
// of the avatar's walk and run animations.
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace game {

class FootstepPlayer : public plat::Component {
public:
    // Scene values: one list per floor.
    std::vector<plat::AssetRef<plat::AudioClip>> wood, carpet, chalk, hardFloor;

    void Footstep();

    static void Describe(auto& t) {
        t.Field("wood", &FootstepPlayer::wood);
        t.Field("carpet", &FootstepPlayer::carpet);
        t.Field("chalk", &FootstepPlayer::chalk);
        t.Field("hardFloor", &FootstepPlayer::hardFloor);
        t.Method("Footstep", &FootstepPlayer::Footstep);
    }
};

}  // namespace game
