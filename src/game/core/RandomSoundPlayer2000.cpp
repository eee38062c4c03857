/*
 * Finds a source on its own object if none was set, then plays random clips through it.
 */
#include "game/core/RandomSoundPlayer2000.h"

#include "platform/core/Random.h"

namespace game {

void RandomSoundPlayer2000::OnCreate() {
    if (!mySource) mySource.Reset(GetComponent<plat::AudioSource>());
    if (playOnAwake) RandomIt();
}

void RandomSoundPlayer2000::RandomIt() {
    plat::AudioSource* source = mySource.Get();
    if (!source || sounds.empty()) return;
    plat::Random& random = GetRandom();
    // With three clips the bounds are 0 and 2; the empty check above keeps the upper one from
    // becoming -1.
    source->clip = sounds[static_cast<size_t>(random.RangeInt(0, static_cast<int>(sounds.size()) - 1))];
    if (randomizePitch) source->pitch = random.RangeFloat(0.75f, 1.5f);
    source->Play();
}

}  // namespace game
