// The Smiler's hunt, and how a peer takes a monster over.
#include <nlohmann/json.hpp>

#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/Entity.h"
#include "game/world/Eye.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/net/NetworkRunner.h"

namespace game {

namespace net = plat::net;

namespace {
constexpr int kTakeOverSeconds = 3;
}

void Entity::SmilerCreated() {
    if (plat::GameObject* face = smilerFace.Get()) face->SetActive(false);
    if (plat::nav::NavMeshAgent* agent = myAgent.Get()) agent->Stop();
}

void Entity::RPC_SetSmilerAttackState(plat::Ref<net::NetworkObject> targetPlayer, bool attack, net::RpcInfo info) {
    net::NetworkObject* target = targetPlayer.Get();
    // Only the target's own client may set a Smiler on its player.
    if (!target || info.source != target->InputAuthority()) return;
    if (plat::GameObject* face = smilerFace.Get()) face->SetActive(attack);
    smilerAttack = attack;
    smilerTarget = targetPlayer;
    Player* me = LocalPlayer();
    if (!target->HasInputAuthority()) {
        if (me) me->eyeBe.Invoke(EyeState::Normal);
        return;
    }
    plat::nav::NavMeshAgent* agent = myAgent.Get();
    if (!attack) {
        SetEyeOf(target, EyeState::Normal);
        if (agent) agent->Stop();
        ShowActionText("");
        return;
    }
    Player* p = target->gameObject->GetComponent<Player>();
    Eye* eye = p ? p->eye.Get() : nullptr;
    plat::Animator* eyeAnimator = UIStuff::Get().eyeAnimator.Get();
    const bool scared = eye && eye->currentState == EyeState::Pursuit && eyeAnimator && eyeAnimator->IsInState("Scared");
    if (!scared) SetEyeOf(target, EyeState::Pursuit);
    if (agent) agent->Release();
    ShowActionText(quickHelp.Get(GetWorld()));
}

void Entity::TickSmiler() {
    plat::nav::NavMeshAgent* agent = myAgent.Get();
    net::NetworkObject* hunted = smilerTarget.Get();
    if (!smilerAttack.Get() || !hunted) {
        StandStill();
        return;
    }
    if (!hunted->HasInputAuthority()) {
        if (agent->AgentEnabled()) {
            agent->Stop();
            agent->SetAgentEnabled(false);
        }
        StandStill();
        return;
    }
    if (!EnsureAgentOnMesh()) {
        StandStill();
        return;
    }
    if (!HasStateAuthority()) {
        Object()->RequestStateAuthority();
        if (Player* p = hunted->gameObject->GetComponent<Player>()) Object()->AssignInputAuthority(p->myRef);
        StandStill();
        return;
    }
    agent->SetSimulatedPosition(GetTransform().Position());
    target = hunted->GetTransform().Position();
    agent->Release();
    agent->SetDestination(target);
    const float speed = pursuitSpeed + 0.25f * ChaseDistance();
    agent->SetSpeed(speed);
    MoveToward(speed);
    if (PathReady() && agent->RemainingDistance() < kReach && !smilerAttackCooldown) StartRoutine(SmilerAttackIfClose());
}

plat::Routine Entity::SmilerAttackIfClose() {
    while (true) {
        plat::nav::NavMeshAgent* agent = myAgent.Get();
        Player* victim = smilerTarget ? smilerTarget->gameObject->GetComponent<Player>() : nullptr;
        if (!agent || agent->RemainingDistance() >= kReach || !smilerAttack.Get() || !victim) co_return;
        victim->Rpc(&Player::RPC_Hit, damage, GetTransform().Position());
        smilerAttackCooldown = true;
        co_await plat::WaitSeconds{smilerAttackCooldownTime};
        smilerAttackCooldown = false;
    }
}

plat::Routine Entity::GiveMeStateAuth() {
    stateAuthSwitchCooldown = true;
    if (!HasStateAuthority()) Object()->RequestStateAuthority();
    // The destination lives on the peer that simulated the monster; ours is
    // stale, or still the origin of its creation. Taking its own position
    // instead, it arrives at once and roams on to a wander point until the
    // restart below.
    target = GetTransform().Position();
    for (int i = 0; i < kTakeOverSeconds; ++i) co_await plat::WaitSeconds{1.0f};
    // A Smiler has nowhere to roam: it keeps standing where it is.
    if (HasStateAuthority() && !IsSmiler()) SetEntityState(EntityState::Patrolling);
    stateAuthSwitchCooldown = false;
}

}  // namespace game
