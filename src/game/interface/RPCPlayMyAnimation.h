#pragma once
// Plays its object's animation (and sound, when asked) on every peer: the
// car key's flourish when a car is locked, handed over or spawned.
#include "platform/anim/Animation.h"
#include "platform/audio/AudioSource.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class RPCPlayMyAnimation : public plat::net::NetworkBehaviour {
public:
    bool playAudioToo = false;

    RPCPlayMyAnimation();
    void OnCreate() override;
    // Any peer may send it; every peer runs it, the sender included.
    void RPCPlay();

    static void Describe(auto& t) { t.Field("playAudioToo", &RPCPlayMyAnimation::playAudioToo); }

private:
    plat::Ref<plat::Animation> animation;
    plat::Ref<plat::AudioSource> source;
};

}  // namespace game
