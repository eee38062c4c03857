/*
 * Chooses a clip list by the active scene's exact name on each step, with the hard floor as the
 * fallback, and plays one random clip of it through the AudioSource on the same object, or nothing
 * without that source.
 */
#include "game/core/FootstepPlayer.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/SceneGraph.h"

namespace game {

void FootstepPlayer::Footstep() {
    const std::string scene = ActiveScene().name;
    const std::vector<plat::AssetRef<plat::AudioClip>>* clips = &hardFloor;
    if (scene == "Level 19") clips = &wood;
    else if (scene == "The Manila Room" || scene == "Level 4" || scene == "Level 0") clips = &carpet;
    else if (scene == "Level 202") clips = &chalk;
    plat::AudioSource* source = GetComponent<plat::AudioSource>();
    if (!source || clips->empty()) return;  // an empty list plays nothing
    const int last = static_cast<int>(clips->size()) - 1;
    source->clip = (*clips)[static_cast<size_t>(GetRandom().RangeInt(0, last))];
    source->Play();
}

}  // namespace game
