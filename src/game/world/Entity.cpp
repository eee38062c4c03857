/*
 * Drives a monster through its states, senses, hits, sounds and death across several peers.
 * SetEntityState is the gate: only the peer whose own player is the closest writes the networked
 * state and runs EnterState, while the others just pose the animator. A hit lowers `hp`,
 * RPC_hpChanged turns the new value into a state, and RPC_Die starts the removal; the last two,
 * like the sound call, are obeyed only when they come from the state authority. OnUpdate moves
 * that authority to the peer with the closest player. Smilers leave the common path at creation
 * and are skipped by the hit and sound code.
 */
#include "game/world/Entity.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "game/core/CommonVars.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/Eye.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/net/NetworkRunner.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Text.h"

namespace game {

namespace net = plat::net;

namespace {


constexpr const char* kWanderPointsTag = "WanderPoints";
constexpr const char* kEntityTestScene = "Entity Test";
constexpr float kDeathWait = 5;
constexpr float kLongestDeathEffect = 30;

Player* PlayerOf(net::NetworkObject* obj) { return obj ? obj->gameObject->GetComponent<Player>() : nullptr; }

// The angle in degrees between two directions, 0 for a zero vector.
float AngleDeg(plat::Vector3 a, plat::Vector3 b) {
    const float la = a.Magnitude(), lb = b.Magnitude();
    if (la <= 0 || lb <= 0) return 0;
    // Rounding can push the quotient just past 1 for parallel directions, and acos would then
    // return NaN; the clamp keeps it in range.
    return std::acos(std::clamp(plat::Dot(a, b) / (la * lb), -1.0f, 1.0f)) * plat::Mathf::Rad2Deg;
}

}  // namespace

Entity::Entity() {
    DeclareRpc("RPC_Hit", &Entity::RPC_Hit);
    DeclareRpc("RPC_hpChanged", &Entity::RPC_hpChanged);
    DeclareRpc("RPC_SetEntitySound", &Entity::RPC_SetEntitySound);
    DeclareRpc("RPC_Die", &Entity::RPC_Die);
    DeclareRpc("RPC_SetSmilerAttackState", &Entity::RPC_SetSmilerAttackState);
}

std::string Entity::MonsterName() const {
    for (const auto& [name, value] : EnumEntries(static_cast<EntityType*>(nullptr)))
        if (value == entityName) return std::string(name);
    return {};
}

// ---------------------------------------------------------------------------
// Creation

void Entity::OnCreate() {
    // The agent is released and the target cleared before the Smiler branch, so both kinds start
    // alike. The sound source, the wander points and the first state below belong to the other
    // monsters only.
    myAgent.Reset(GetComponent<plat::nav::NavMeshAgent>());
    myKCC.Reset(GetComponent<plat::CharacterController>());
    if (auto* agent = myAgent.Get()) agent->Release();
    target = {};
    if (IsSmiler()) {
        SmilerCreated();
        return;
    }
    if (plat::Transform* first = GetTransform().GetChild(0))
        mySource.Reset(first->gameObject->GetComponent<plat::AudioSource>());
    wanderPoints.clear();
    if (plat::GameObject* points = FindWithTag(kWanderPointsTag))
        for (size_t i = 0; i < points->transform.ChildCount(); ++i) wanderPoints.emplace_back(points->transform.GetChild(i));
    // Has to come after the wander points are gathered, since entering Patrolling draws a target
    // from them.
    SetEntityState(EntityState::Patrolling);
}

void Entity::Spawned() { changeDetectorFFS = GetChangeDetector(); }

// One of `count` entries, uniformly; count > 0.
size_t Entity::DrawIndex(size_t count) {
    return static_cast<size_t>(GetRandom().RangeInt(0, static_cast<int32_t>(count) - 1));
}

// ---------------------------------------------------------------------------
// Players

Player* Entity::LocalPlayer() const { return CommonVars::Get().ourPlayer.Get(); }

// Also leaves the distance in `closestDistance`. The first child is the fallback: if no player has
// entered and started the game, it is returned while the distance stays infinite, so a non-null
// result does not prove that anyone qualifies. With a player at 4 who has not started and one at 9
// who has, the one at 9 is returned. On a tie the earlier child wins.
net::NetworkObject* Entity::ClosestPlayer() {
    net::NetworkObject* closest = nullptr;
    closestDistance = std::numeric_limits<float>::infinity();
    plat::Transform* parent = CommonVars::Get().playersParent.Get();
    if (!parent || parent->ChildCount() == 0) return nullptr;
    closest = parent->GetChild(0)->gameObject->GetComponent<net::NetworkObject>();
    const plat::Vector3 at = GetTransform().Position();
    for (size_t i = 0; i < parent->ChildCount(); ++i) {
        plat::GameObject* child = parent->GetChild(i)->gameObject;
        Player* player = child->GetComponent<Player>();
        const float d = plat::Distance(at, child->transform.Position());
        if (player && player->IsEntered() && d < closestDistance && player->gameStarted.Get()) {
            closest = child->GetComponent<net::NetworkObject>();
            closestDistance = d;
        }
    }
    return closest;
}

// Compares authorities, not objects: the question is whether this peer owns the closest player. A
// missing player or network object gives false.
bool Entity::LocalPlayerIsClosest(const net::NetworkObject* closest) const {
    Player* me = LocalPlayer();
    return closest && me && me->Object() && closest->StateAuthority() == me->Object()->StateAuthority();
}

void Entity::SetEyeOf(net::NetworkObject* player, EyeState state) {
    if (Player* p = PlayerOf(player)) p->eyeBe.Invoke(state);
}

bool Entity::EyeIsNormal(net::NetworkObject* player) const {
    Player* p = PlayerOf(player);
    Eye* eye = p ? p->eye.Get() : nullptr;
    // A player without an eye counts as normal, so callers find nothing to put back.
    return !eye || eye->currentState == EyeState::Normal;
}

void Entity::ShowActionText(const std::string& text) {
    if (auto* action = UIStuff::Get().actionText.Get()) action->SetText(text);
}

// ---------------------------------------------------------------------------
// State changes

void Entity::SetEntityState(EntityState toWhat) {
    // With no player to be found nothing changes at all, not even the animator.
    const net::NetworkObject* closest = CommonVars::Get().playersParent ? ClosestPlayer() : nullptr;
    if (!closest) return;
    if (!LocalPlayerIsClosest(closest)) {
        ApplyAnimatorRow(toWhat);
        return;
    }
    // An attack needs a victim in view; without one the monster patrols instead. The nested call
    // asks for Patrolling, so it cannot come back here.
    if (toWhat == EntityState::Attacking && !inViewPlayer) {
        SetEntityState(EntityState::Patrolling);
        return;
    }
    // At creation the monster is not in the session yet: its networked state
    // starts at its template value (Patrolling) and only the rest applies.
    if (IsEntered()) myState = toWhat;
    // Only asks for the sound change. FadeSound first runs the old clip down, then picks the new
    // one from `myState`.
    fade = true;
    EnterState(toWhat);
    ApplyAnimatorRow(toWhat);
}

void Entity::EnterState(EntityState toWhat) {
    plat::nav::NavMeshAgent* agent = myAgent.Get();
    net::NetworkObject* seen = inViewPlayer.Get();
    switch (toWhat) {
    case EntityState::Patrolling:
        if (agent) agent->SetSpeed(wanderSpeed);
        if (seen) SetEyeOf(seen, EyeState::Normal);
        DrawWanderTarget();
        // OnUpdate disables the agent on peers that do not simulate the monster, so it is released
        // here only while enabled.
        if (agent && agent->AgentEnabled()) agent->Release();
        break;
    case EntityState::Pursuiting: {
        ShowActionText(quickHelp.Get(GetWorld()));
        if (agent) agent->SetSpeed(pursuitSpeed);
        if (seen) {
            Player* p = PlayerOf(seen);
            Eye* eye = p ? p->eye.Get() : nullptr;
            plat::Animator* eyeAnimator = UIStuff::Get().eyeAnimator.Get();
            // When the player's eye is already in Pursuit and showing "Scared", the event is not
            // sent a second time.
            const bool scared = eye && eye->currentState == EyeState::Pursuit && eyeAnimator && eyeAnimator->IsInState("Scared");
            if (!scared) SetEyeOf(seen, EyeState::Pursuit);
            // A snapshot of where the player stands now, not a live link. With nobody in view the
            // agent heads for the earlier target.
            target = seen->GetTransform().Position();
        }
        if (agent) {
            agent->SetDestination(target);
            agent->Release();
        }
        break;
    }
    case EntityState::Attacking: {
        if (agent) agent->Stop();
        Player* victim = PlayerOf(seen);
        // The hit is sent through the victim's own Player, and is left out while that player's
        // damage cooldown runs or in the test scene.
        if (victim && !victim->damageCooldown && ActiveScene().name != kEntityTestScene)
            victim->Rpc(&Player::RPC_Hit, damage, GetTransform().Position());
        break;
    }
    case EntityState::GettingHit:
        if (agent) agent->Stop();
        break;
    case EntityState::Cooldown:
        ShowActionText("");
        cooldownTimer = cooldownTime;
        if (seen) SetEyeOf(seen, EyeState::Cooldown);
        if (agent) {
            agent->SetSpeed(wanderSpeed);
            // The monster walks on to the last target at wander speed while the timer set above is
            // pending.
            agent->SetDestination(target);
            agent->Release();
        }
        break;
    case EntityState::Died:
        if (seen) SetEyeOf(seen, EyeState::Normal);
        if (agent) agent->Stop();
        break;
    }
}

void Entity::ApplyAnimatorRow(EntityState state) {
    plat::Animator* animator = myAnimator.Get();
    if (!animator) return;
    // Root motion is on for the death animation alone; in every other state the clip must not move
    // the object.
    animator->applyRootMotion = state == EntityState::Died;
    animator->SetBool("Taunt", false);
    switch (state) {
    case EntityState::Patrolling:
    case EntityState::Cooldown: SetAnimatorBools(true, false, false); break;
    case EntityState::Pursuiting: SetAnimatorBools(false, true, false); break;
    case EntityState::Attacking: SetAnimatorBools(false, true, true); break;
    case EntityState::GettingHit:
        SetAnimatorBools(false, true, false);
        animator->SetTrigger("Getting Hit");
        break;
    case EntityState::Died:
        SetAnimatorBools(false, false, false);
        animator->SetTrigger("Die");
        break;
    }
}

void Entity::SetAnimatorBools(bool walking, bool pursuing, bool attack) {
    if (plat::Animator* animator = myAnimator.Get()) {
        animator->SetBool("Walking", walking);
        animator->SetBool("Pursuing", pursuing);
        animator->SetBool("Attack", attack);
    }
}

// A wander point other than the current target. With no point the monster
// keeps its target (it stands); with only points on the target it keeps it too.
void Entity::DrawWanderTarget() {
    std::vector<plat::Vector3> apart;
    // The limit is on the squared distance: about 1e-10 means 0.00001 apart, so only a point
    // practically on the target is left out. With three points and the target on the second, the
    // draw is between the first and the third.
    for (const auto& p : wanderPoints)
        if (plat::Transform* t = p.Get(); t && (t->Position() - target).SqrMagnitude() >= 9.99999944e-11f)
            apart.push_back(t->Position());
    if (apart.empty()) return;
    nextWanderPoint = apart[DrawIndex(apart.size())];
    target = nextWanderPoint;
}

// ---------------------------------------------------------------------------
// Senses

bool Entity::CanSeeOrHearAPlayer(bool inPursuit) {
    const float hearing = inPursuit ? pursuitHearingRange : hearingRange;
    const float sight = inPursuit ? pursuitEyesightDistance : eyesightDistance;
    const float angle = inPursuit ? pursuitEyesightRadius : eyesightRadius;
    plat::Transform* parent = CommonVars::Get().playersParent.Get();
    if (!parent) return false;
    const plat::Transform& me = GetTransform();
    const plat::Vector3 eyes = me.Position() + me.Up();
    plat::PhysicsWorld& physics = plat::PhysicsWorld::Of(GetWorld());
    for (size_t i = 0; i < parent->ChildCount(); ++i) {
        plat::GameObject* child = parent->GetChild(i)->gameObject;
        auto* player = child->GetComponent<net::NetworkObject>();
        if (!player) continue;
        const plat::Vector3 at = child->transform.Position();
        const float d = plat::Distance(me.Position(), at);
        // Hearing works in all directions, sight only within `angle` to either side of forward.
        // With hearing 5, sight 20 and angle 60, a player 12 behind is skipped, while one 4 behind
        // goes on to the line test.
        const bool heard = d < hearing;
        // Out of earshot and out of sight: no need to cast the line.
        if (!heard && !(d < sight && AngleDeg(me.Forward(), at - me.Position()) < angle)) continue;
        // An obstacle on the line rules the player out even when heard.
        if (physics.Linecast(eyes, at, ignoreLinecast)) continue;
        // The former player's eye has to be reset before the reference is replaced below, as it is
        // reached through that reference.
        if (heard)
            if (net::NetworkObject* before = inViewPlayer.Get(); before && before != player)
                SetEyeOf(before, EyeState::Normal);
        inViewPlayer.Reset(player);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Remote calls

bool Entity::FromStateAuthority(const net::RpcInfo& info) const {
    const net::NetworkObject* o = Object();
    return o && info.source == o->StateAuthority();
}

void Entity::RPC_Hit(int32_t amount, plat::Ref<net::NetworkObject> whoHitMe, net::RpcInfo info) {
    if (IsSmiler() || amount <= 0) return;
    net::NetworkObject* striker = whoHitMe.Get();
    // The sender must hold input authority over the striker it names, so a peer can only report
    // hits by its own object. Amounts of zero or less were dropped above, as a negative one would
    // add health.
    if (!striker || info.source != striker->InputAuthority()) return;
    // May go below zero: 10 less a hit of 25 leaves -15, which RPC_hpChanged treats like 0.
    hp = hp.Get() - static_cast<float>(amount);
}

void Entity::RPC_hpChanged(net::RpcInfo info) {
    if (dead || !FromStateAuthority(info)) return;
    // The first accepted call is used up here and causes no state change.
    if (firstTimeHPChange) {
        firstTimeHPChange = false;
        return;
    }
    if (hp.Get() <= 0) {
        hp = kDeathRequested;
        SetEntityState(EntityState::Died);
    } else {
        SetEntityState(EntityState::GettingHit);
    }
}

// The state passed in is not used; the clip follows the networked `myState`.
void Entity::RPC_SetEntitySound(EntityState, net::RpcInfo info) {
    if (IsSmiler() || !FromStateAuthority(info)) return;
    SetClipFor(myState.Get());
    if (plat::AudioSource* source = mySource.Get()) source->Play();
}

void Entity::RPC_Die(net::RpcInfo info) {
    if (dead || !FromStateAuthority(info)) return;
    // Set before `hp` is written, so that an hpChanged call arriving after this is ignored, and a
    // second RPC_Die starts no second removal.
    dead = true;
    hp = kDead;
    if (plat::GameObject* effect = deathEffect.Get()) {
        // Detached because the despawn would otherwise take the effect away with the monster.
        effect->transform.SetParent(nullptr, true);
        effect->SetActive(true);
        StartRoutine(RemoveDeathEffectWhenDone(deathEffect));
    }
    StartRoutine(DieAfter5Seconds());
}

plat::Routine Entity::DieAfter5Seconds() {
    co_await plat::WaitSeconds{kDeathWait};
    // Only the peer with input authority spawns the chips, so they appear once. This comes before
    // the despawn because it needs the monster's position.
    if (HasInputAuthority())
        if (auto* spawner = GetWorld().FindObjectOfType<ObjectSpawner>())
            spawner->SpawnEntityChips(GetTransform().Position() + plat::Vector3::Up());
    if (net::NetworkRunner* runner = CommonVars::Get().netRunner.Get()) runner->Despawn(Object());
}

// The detached effect outlives the monster; it goes once its particles are done.
plat::Routine Entity::RemoveDeathEffectWhenDone(plat::Ref<plat::GameObject> effect) {
    float waited = 0;
    while (waited < kLongestDeathEffect) {
        plat::GameObject* e = effect.Get();
        if (!e) co_return;
        bool playing = false;
        for (auto* ps : e->GetComponentsInChildren<plat::ParticleSystem>()) playing = playing || ps->IsPlaying();
        // The first pass never ends the loop, which gives the particles half a second to start.
        // Particles that stop at 1.2 s are noticed at the 1.5 s check; the 30 s limit ends the
        // wait for an effect that keeps playing.
        if (!playing && waited > 0) break;
        co_await plat::WaitSeconds{0.5f};
        waited += 0.5f;
    }
    if (plat::GameObject* e = effect.Get()) Destroy(e);
}

// ---------------------------------------------------------------------------
// Sounds

void Entity::SetClipFor(EntityState state) {
    plat::AudioSource* source = mySource.Get();
    if (!source) return;
    switch (state) {
    case EntityState::Patrolling:
    case EntityState::Cooldown: source->clip = patrolClip; source->loop = true; break;
    case EntityState::Pursuiting: source->clip = pursuitClip; source->loop = true; break;
    case EntityState::Attacking: source->clip = attackClip; source->loop = false; break;
    case EntityState::GettingHit:
        if (!hitClips.empty())
            source->clip = hitClips[DrawIndex(hitClips.size())];
        source->loop = false;
        break;
    case EntityState::Died: source->clip = dieClip; source->loop = false; break;
    }
}

void Entity::FadeSound(float dt) {
    plat::AudioSource* source = mySource.Get();
    if (!fade || !source) return;
    if (source->volume > 0) {
        // Volume falls by 1 per second: from 1 with frames of 0.25 s it reaches 0 after four, and
        // the fifth swaps the clip. The state is read at that moment, so of several quick changes
        // only the last is heard.
        source->volume = std::max(0.0f, source->volume - dt);
        return;
    }
    SetClipFor(myState.Get());
    source->volume = 1;
    source->Play();
    fade = false;
}

// ---------------------------------------------------------------------------
// The frame

void Entity::OnUpdate() {
    Player* me = LocalPlayer();
    net::NetworkObject* mine = me ? me->Object() : nullptr;
    if (IsEntered() && mine && StateAuthority() != me->myRef) {
        // Another peer simulates this monster: take it over when our player
        // is the closest, and let go of our player's eye.
        net::NetworkObject* closest = ClosestPlayer();
        // A Smiler that is attacking someone else stays with its present authority, even when our
        // player is closer.
        const bool huntingOther = IsSmiler() && smilerAttack.Get() && smilerTarget.Get() != mine;
        if (closest == mine && StateAuthority() != closest->StateAuthority() && !stateAuthSwitchCooldown &&
            !huntingOther)
            StartRoutine(GiveMeStateAuth());
        // Our player's eye was set by this peer while it ran the monster, so it is put back to
        // Normal here before the reference is dropped.
        if (inViewPlayer.Get() == mine && !EyeIsNormal(mine)) {
            SetEyeOf(mine, EyeState::Normal);
            inViewPlayer.Reset();
        }
        if (plat::nav::NavMeshAgent* agent = myAgent.Get(); agent && agent->AgentEnabled()) {
            // A local agent left running would steer the monster against the position set by its
            // authority.
            agent->Stop();
            agent->SetAgentEnabled(false);
        }
    }
    // Outside the branch above, so the fade runs on every peer, whoever simulates the monster.
    if (!IsSmiler()) FadeSound(GetTime().DeltaTime());
}

}  // namespace game
