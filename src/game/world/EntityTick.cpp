// The per-tick step of a monster, on the peer that simulates it, and the
// movement step that turns the agent's path into the controller's motion.
#include <nlohmann/json.hpp>

#include <cmath>

#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/world/Entity.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/math/Quaternion.h"
#include "platform/nav/NavSystem.h"
#include "platform/net/NetworkRunner.h"

namespace game {

namespace net = plat::net;

namespace {

// Compared with squared lengths, of velocities as well as offsets: 0.001 squared is a length of
// about 0.03.
constexpr float kMinSqrSpeed = 0.001f;

// Headings are taken on the ground plane, so a height difference to the target neither tilts the
// monster nor adds to its speed.
plat::Vector3 Flat(plat::Vector3 v) { return {v.x, 0, v.z}; }

}  // namespace

// Navigation is updated before any early return, so it advances on peers that do not simulate this
// monster too. The agent and controller are checked once here; the tick methods below rely on that
// and use the agent unchecked.
void Entity::FixedUpdateNetwork() {
    States().Get<plat::nav::NavSystem>().UpdateForTick(Runner()->Tick());
    // A Smiler's hunt runs on its target's client, which may not hold it yet.
    if (!HasStateAuthority() && !IsSmiler()) return;
    // Limited to the state authority so that a change is announced by one peer.
    if (HasStateAuthority()) DetectChanges();
    plat::nav::NavMeshAgent* agent = myAgent.Get();
    if (!agent || !myKCC) return;
    if (agent->AgentEnabled()) agent->SetSimulatedPosition(GetTransform().Position());
    if (IsSmiler()) {
        TickSmiler();
        return;
    }
    // Must come before the test for 0 or less, which -1 would also pass. The call is repeated each
    // tick for as long as hp stays at exactly this marker.
    if (hp.Get() == kDeathRequested) {
        Rpc(&Entity::RPC_Die);
        return;
    }
    if (hp.Get() <= 0) {
        StandStill();
        return;
    }
    if (!EnsureAgentOnMesh()) {
        StandStill();
        return;
    }
    agent->SetSimulatedPosition(GetTransform().Position());
    TickState();
}

// The remote calls that a change of the shared state asks for.
void Entity::DetectChanges() {
    if (!changeDetectorFFS.Valid()) return;
    for (std::string_view name : changeDetectorFFS.DetectChanges()) {
        // The hp call carries no value, while the state call carries the state as it stands now.
        if (name == "hp") Rpc(&Entity::RPC_hpChanged);
        else if (name == "myState") Rpc(&Entity::RPC_SetEntitySound, myState.Get());
    }
}

// Places the agent at the monster's position before enabling it, so it starts from there and not
// from a stale point. On false the callers stand still for this tick and try again on the next.
bool Entity::EnsureAgentOnMesh() {
    plat::nav::NavMeshAgent* agent = myAgent.Get();
    if (!agent->AgentEnabled()) {
        agent->SetSimulatedPosition(GetTransform().Position());
        agent->SetAgentEnabled(true);
    }
    return agent->IsOnMesh();
}

void Entity::TickState() {
    switch (myState.Get()) {
    case EntityState::Patrolling: TickPatrolling(); break;
    case EntityState::Pursuiting: TickPursuiting(); break;
    // The animator ends this state and GettingHit: the monster stands until the named animation
    // state is reached, then resumes the chase.
    case EntityState::Attacking:
        StandStill();
        if (AnimatorIn("Attack Cooldown")) SetEntityState(EntityState::Pursuiting);
        break;
    case EntityState::GettingHit:
        StandStill();
        if (AnimatorIn("Running")) SetEntityState(EntityState::Pursuiting);
        break;
    case EntityState::Cooldown: TickCooldown(); break;
    case EntityState::Died: StandStill(); break;
    }
}

void Entity::TickPatrolling() {
    plat::nav::NavMeshAgent* agent = myAgent.Get();
    if (!AnimatorIn("Walking")) {
        SetAnimatorBools(true, false, false);
        if (plat::Animator* a = myAnimator.Get()) a->SetBool("Taunt", false);
    }
    const float left = agent->RemainingDistance();
    // A new point is drawn on coming within reach, at 1.5 for example. A distance of exactly 0
    // does not count as an arrival.
    if (PathReady() && left < kReach && left != 0) DrawWanderTarget();
    if (CanSeeOrHearAPlayer(false)) {
        SetEntityState(EntityState::Pursuiting);
        return;
    }
    // A level without wander points leaves its monsters standing guard.
    if (wanderPoints.empty()) {
        StandStill();
        return;
    }
    agent->Release();
    agent->SetSpeed(wanderSpeed);
    agent->SetDestination(target);
    MoveToward(wanderSpeed);
}

void Entity::TickPursuiting() {
    plat::nav::NavMeshAgent* agent = myAgent.Get();
    if (!AnimatorIn("Running")) {
        SetAnimatorBools(false, true, false);
        if (plat::Animator* a = myAnimator.Get()) a->SetBool("Taunt", false);
    }
    net::NetworkObject* seen = inViewPlayer.Get();
    // With nobody left to chase, the monster goes straight back to patrolling, without a cooldown.
    if (!seen) {
        SetEntityState(EntityState::Patrolling);
        return;
    }
    // Follows the player's real position even in ticks where the player is not perceived, so the
    // chase stays accurate until the countdown below ends.
    target = seen->GetTransform().Position();
    agent->Release();
    agent->SetDestination(target);
    // The further away the player, the faster the chase: with a pursuitSpeed of 2, a distance of 8
    // gives 4, and close up the speed falls back towards 2.
    const float speed = pursuitSpeed + 0.25f * ChaseDistance();
    agent->SetSpeed(speed);
    MoveToward(speed);
    if (CanSeeOrHearAPlayer(true)) {
        toCooldownTimer = -1;
    } else {
        // -1 means no countdown is running. The first tick without perception loads
        // toCooldownTime, say 5, and starts subtracting at once; at 0 or below the next such tick
        // asks for Cooldown. Perceiving the player again at any point cancels the countdown.
        if (toCooldownTimer == -1) toCooldownTimer = toCooldownTime;
        if (toCooldownTimer > 0) {
            toCooldownTimer -= Runner()->DeltaTime();
        } else {
            SetEntityState(EntityState::Cooldown);
            toCooldownTimer = -1;
        }
    }
    // Uses the straight distance, not the path, and comes last, so a player within reach is
    // attacked even in the tick in which the countdown ran out.
    if (plat::Distance(GetTransform().Position(), target) < kReach) SetEntityState(EntityState::Attacking);
}

// Does not update target, so the monster walks to the point it already had, and stops its walking
// animation on arrival.
void Entity::TickCooldown() {
    plat::nav::NavMeshAgent* agent = myAgent.Get();
    const float left = agent->RemainingDistance();
    if (PathReady() && left > kReach && !AnimatorIn("Walking"))
        if (plat::Animator* a = myAnimator.Get()) a->SetBool("Walking", true);
    agent->Release();
    agent->SetSpeed(wanderSpeed);
    agent->SetDestination(target);
    MoveToward(wanderSpeed);
    if (CanSeeOrHearAPlayer(true)) {
        SetEntityState(EntityState::Pursuiting);
        return;
    }
    // Counts on to -0.5, so a timer at 5 lasts about 5.5 seconds. It is not reloaded here: if the
    // change to Patrolling does not take effect, the next tick asks again.
    if (cooldownTimer > -0.5f) cooldownTimer -= Runner()->DeltaTime();
    else if (myState.Get() != EntityState::Patrolling) SetEntityState(EntityState::Patrolling);
    const float now = agent->RemainingDistance();
    if (PathReady() && now < kReach && AnimatorIn("Walking"))
        if (plat::Animator* a = myAnimator.Get()) a->SetBool("Walking", false);
}

// The path length when the agent has one, else the straight distance.
float Entity::ChaseDistance() const {
    const plat::nav::NavMeshAgent* agent = myAgent.Get();
    const float left = agent ? agent->RemainingDistance() : plat::nav::NavMeshAgent::kInfinity;
    // Rejects a pending, endless or zero path length. The fallback measures to target, so callers
    // set target first.
    if (agent && !agent->PathPending() && std::isfinite(left) && left > 0) return left;
    return plat::Distance(GetTransform().Position(), target);
}

// Guards the comparisons with kReach, which mean nothing while the path is pending or its length
// infinite.
bool Entity::PathReady() const {
    const plat::nav::NavMeshAgent* agent = myAgent.Get();
    return agent && !agent->PathPending() && std::isfinite(agent->RemainingDistance());
}

bool Entity::AnimatorIn(std::string_view state) const {
    const plat::Animator* a = myAnimator.Get();
    return a && a->IsInState(state);
}

void Entity::StandStill() {
    if (plat::nav::NavMeshAgent* agent = myAgent.Get()) agent->Stop();
    if (plat::CharacterController* kcc = myKCC.Get()) kcc->Move({}, 0, Runner()->DeltaTime());
}

// The agent only plans; the controller does the moving. The direction comes from the agent's
// desired velocity, else its next steering point, else the target itself, and is scaled to the
// given speed. If all three are too short, the monster neither moves noticeably nor turns.
void Entity::MoveToward(float speed) {
    plat::nav::NavMeshAgent* agent = myAgent.Get();
    plat::CharacterController* kcc = myKCC.Get();
    const plat::Vector3 at = GetTransform().Position();
    plat::Vector3 v = Flat(agent->DesiredVelocity());
    if (v.SqrMagnitude() >= kMinSqrSpeed) {
        v = v.Normalized() * speed;
    } else {
        plat::Vector3 d = Flat(agent->SteeringTarget() - at);
        if (d.SqrMagnitude() < kMinSqrSpeed) d = Flat(target - at);
        if (d.SqrMagnitude() > kMinSqrSpeed) v = d.Normalized() * speed;
    }
    const float dt = Runner()->DeltaTime();
    kcc->Move(v, 0, dt);
    if (v.SqrMagnitude() > kMinSqrSpeed) {
        const plat::Quaternion look = plat::Quaternion::LookRotation(v, plat::Vector3::Up());
        // Limits the turn per tick: an angular speed of 120 with a tick of 0.02 seconds allows
        // 2.4.
        kcc->SetLookRotation(plat::RotateTowards(GetTransform().Rotation(), look, agent->AngularSpeed() * dt));
    }
    // Reports the position after the move, so that distances read later in the same tick start
    // from where the monster now stands.
    agent->SetSimulatedPosition(GetTransform().Position());
}

}  // namespace game
