/*
 * Registers RPCPlay by name at construction and looks up the object's animation and audio source
 * in OnCreate; RPCPlay skips whichever of the two is absent.
 */
#include "game/interface/RPCPlayMyAnimation.h"

#include "platform/core/GameObject.h"

namespace game {

RPCPlayMyAnimation::RPCPlayMyAnimation() { DeclareRpc("RPCPlay", &RPCPlayMyAnimation::RPCPlay); }

void RPCPlayMyAnimation::OnCreate() {
    animation.Reset(GetComponent<plat::Animation>());
    source.Reset(GetComponent<plat::AudioSource>());
}

void RPCPlayMyAnimation::RPCPlay() {
    if (plat::Animation* a = animation.Get()) a->Play();
    if (plat::AudioSource* s = source.Get(); s && playAudioToo) s->Play();
}

}  // namespace game
