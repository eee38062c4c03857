#include "game/world/Entity.h"

#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/world/Eye.h"

namespace game {

Entity::Entity() {
    DeclareRpc("RPC_Hit", &Entity::RPC_Hit);
    DeclareRpc("RPC_SetSmilerAttackState", &Entity::RPC_SetSmilerAttackState);
}

void Entity::RPC_Hit(int32_t damage, plat::Ref<plat::net::NetworkObject>) {
    if (entityName == kSmiler) return;
    hp = hp.Get() - static_cast<float>(damage);
}

void Entity::RPC_SetSmilerAttackState(plat::Ref<plat::net::NetworkObject> targetPlayer, bool attack) {
    if (plat::GameObject* face = smilerFace.Get()) face->SetActive(attack);
    smilerAttack = attack;
    smilerTarget = targetPlayer;
    plat::net::NetworkObject* target = targetPlayer.Get();
    Player* me = CommonVars::Get().ourPlayer.Get();
    const bool targetIsMine = target && me && me->Object() == target;
    if (me && (!targetIsMine || !attack)) me->eyeBe.Invoke(EyeState::Normal);
    else if (me) me->eyeBe.Invoke(EyeState::Pursuit);
}

}  // namespace game
