#pragma once
// Mirrors animator parameters on every peer. Only the object's state
// authority is heard: a call from anyone else changes nothing.
#include <string>

#include "platform/anim/Animator.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class AnimationSyncer : public plat::net::NetworkBehaviour {
public:
    plat::Ref<plat::Animator> animator;

    AnimationSyncer();
    void RPC_SetTrigger(std::string name, plat::net::RpcInfo info);
    void RPC_SetBool(std::string name, bool value, plat::net::RpcInfo info);

    static void Describe(auto& t) { t.Field("animator", &AnimationSyncer::animator); }

private:
    bool FromStateAuthority(const plat::net::RpcInfo& info) const;
};

}  // namespace game
