/*
 * Registers two remote calls by name and applies each to the local animator after checking its
 * sender. The checks compare the call's source with the object's current state authority, so
 * without a network object every call is refused.
 */
#include "game/avatar/AnimationSyncer.h"

#include "platform/net/NetworkObject.h"

namespace game {

AnimationSyncer::AnimationSyncer() {
    DeclareRpc("RPC_SetTrigger", &AnimationSyncer::RPC_SetTrigger);
    DeclareRpc("RPC_SetBool", &AnimationSyncer::RPC_SetBool);
}

bool AnimationSyncer::FromStateAuthority(const plat::net::RpcInfo& info) const {
    const plat::net::NetworkObject* o = Object();
    return o && info.source == o->StateAuthority();
}

void AnimationSyncer::RPC_SetTrigger(std::string name, plat::net::RpcInfo info) {
    if (!FromStateAuthority(info)) return;
    if (plat::Animator* a = animator.Get()) a->SetTrigger(name);
}

void AnimationSyncer::RPC_SetBool(std::string name, bool value, plat::net::RpcInfo info) {
    if (!FromStateAuthority(info)) return;
    plat::Animator* a = animator.Get();
    // Writes only a real change, so a repeated value leaves the animator untouched.
    if (a && a->GetBool(name) != value) a->SetBool(name, value);
}

}  // namespace game
