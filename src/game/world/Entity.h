#pragma once
// A monster: roams its level along the navigation mesh, hears and sees
// players, chases the one it perceives, strikes at close range, gives up
// after a while and roams again. Weapons hurt it; at 0 hit points it plays
// its death, leaves chips and is despawned. One peer simulates each monster
// (its state authority): the peer whose player is closest takes it over, and
// state changes take effect only where the local player is the closest.
//
// The Smiler is the one kind that behaves otherwise: it never roams and
// cannot be hurt; it hunts the player who lit a flashlight near it in a dark
// area, moving on that player's own client, until the player leaves.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/SpawnerEntity.h"
#include "game/world/EyeState.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkObject.h"
#include "platform/physics/CharacterController.h"
#include "platform/ui/Localization.h"

namespace game {

class Player;

enum class EntityType : int32_t { Duller = 0, SubzeroDuller = 1, Smiler = 2, SkinStealer = 3, Wretch = 4, Partygoer = 5 };

constexpr auto EnumEntries(EntityType*) {
    using enum EntityType;
    return std::array<std::pair<std::string_view, EntityType>, 6>{{{"Duller", Duller},
                                                                   {"SubzeroDuller", SubzeroDuller},
                                                                   {"Smiler", Smiler},
                                                                   {"SkinStealer", SkinStealer},
                                                                   {"Wretch", Wretch},
                                                                   {"Partygoer", Partygoer}}};
}

class Entity : public plat::net::NetworkBehaviour, public SpawnerEntity {
public:
    enum class EntityState : int32_t { Patrolling = 0, Pursuiting = 1, Attacking = 2, GettingHit = 3, Cooldown = 4, Died = 5 };

    // Hit-point markers: the death was asked for, the monster is dead.
    static constexpr float kDeathRequested = -1;
    static constexpr float kDead = -2;
    // Close enough to strike, and to have reached a wander point.
    static constexpr float kReach = 2.05f;

    Entity();

    // Shared state, in state order.
    plat::net::NetProp<float> hp{this, "hp", 100.0f};
    plat::net::NetProp<EntityState> myState{this, "myState"};
    plat::net::NetProp<bool> smilerAttack{this, "smilerAttack"};

    // ---- template values ----
    EntityType entityName = EntityType::Duller;
    plat::ui::LocalizedString displayName, quickHelp;
    plat::Ref<plat::GameObject> smilerFace;
    int32_t maximumNumber = 0;
    float damage = 0;
    plat::LayerMask ignoreLinecast;
    float smilerAttackCooldownTime = 1;
    float pursuitEyesightDistance = 0, pursuitEyesightRadius = 0, pursuitHearingRange = 0;
    float eyesightDistance = 0, eyesightRadius = 0, hearingRange = 0;
    float wanderSpeed = 1, pursuitSpeed = 2;
    float toCooldownTime = 5, cooldownTime = 5;
    plat::Ref<plat::Animator> myAnimator;
    plat::AssetRef<plat::AudioClip> patrolClip, pursuitClip, attackClip, dieClip;
    std::vector<plat::AssetRef<plat::AudioClip>> hitClips;
    plat::Ref<plat::GameObject> deathEffect;

    // ---- per peer ----
    plat::Ref<plat::nav::NavMeshAgent> myAgent;
    plat::Ref<plat::CharacterController> myKCC;
    plat::Vector3 target;
    float closestDistance = 0;
    plat::Ref<plat::net::NetworkObject> inViewPlayer;
    plat::Ref<plat::AudioSource> mySource;
    std::vector<plat::Ref<plat::Transform>> wanderPoints;
    plat::Vector3 nextWanderPoint;
    float toCooldownTimer = -2;
    float cooldownTimer = 0;
    bool fade = false;
    bool firstTimeHPChange = true;
    plat::Ref<plat::net::NetworkObject> smilerTarget;
    bool smilerAttackCooldown = false;
    bool stateAuthSwitchCooldown = false;

    bool IsSmiler() const { return entityName == EntityType::Smiler; }

    // ---- remote calls ----
    // A player's weapon strike, sent by the striker's client.
    void RPC_Hit(int32_t damage, plat::Ref<plat::net::NetworkObject> whoHitMe, plat::net::RpcInfo info);
    void RPC_hpChanged(plat::net::RpcInfo info);
    void RPC_SetEntitySound(EntityState what, plat::net::RpcInfo info);
    void RPC_Die(plat::net::RpcInfo info);
    // The Smiler's hunt of `targetPlayer` starts or stops; only that
    // player's own client may send it.
    void RPC_SetSmilerAttackState(plat::Ref<plat::net::NetworkObject> targetPlayer, bool attack,
                                  plat::net::RpcInfo info);

    // ---- operations ----
    void SetEntityState(EntityState toWhat);
    plat::net::NetworkObject* ClosestPlayer();
    bool CanSeeOrHearAPlayer(bool inPursuit);

    // ---- what the spawner asks ----
    std::string MonsterName() const override;
    int32_t MaximumOfKind() const override { return maximumNumber; }

    void OnCreate() override;
    void OnUpdate() override;
    void Spawned() override;
    void FixedUpdateNetwork() override;

    static void Describe(auto& t) {
        using E = Entity;
        t.Field("hp", &E::hp).Field("entityName", &E::entityName).Field("displayName", &E::displayName);
        t.Field("quickHelp", &E::quickHelp).Field("smilerFace", &E::smilerFace).Field("maximumNumber", &E::maximumNumber);
        t.Field("damage", &E::damage).Field("ignoreLinecast", &E::ignoreLinecast);
        t.Field("smilerAttackCooldownTime", &E::smilerAttackCooldownTime);
        t.Field("pursuitEyesightDistance", &E::pursuitEyesightDistance)
            .Field("pursuitEyesightRadius", &E::pursuitEyesightRadius)
            .Field("pursuitHearingRange", &E::pursuitHearingRange);
        t.Field("eyesightDistance", &E::eyesightDistance).Field("eyesightRadius", &E::eyesightRadius);
        t.Field("hearingRange", &E::hearingRange).Field("wanderSpeed", &E::wanderSpeed);
        t.Field("pursuitSpeed", &E::pursuitSpeed).Field("toCooldownTime", &E::toCooldownTime);
        t.Field("cooldownTime", &E::cooldownTime).Field("myAnimator", &E::myAnimator);
        t.Field("patrolClip", &E::patrolClip).Field("pursuitClip", &E::pursuitClip);
        t.Field("attackClip", &E::attackClip).Field("dieClip", &E::dieClip).Field("hitClips", &E::hitClips);
        t.Field("deathEffect", &E::deathEffect);
    }

private:
    // Entry actions and the animator row of a state change.
    void EnterState(EntityState toWhat);
    void ApplyAnimatorRow(EntityState state);
    bool LocalPlayerIsClosest(const plat::net::NetworkObject* closest) const;
    void DrawWanderTarget();
    size_t DrawIndex(size_t count);
    void ShowActionText(const std::string& text);
    void SetEyeOf(plat::net::NetworkObject* player, EyeState state);
    bool EyeIsNormal(plat::net::NetworkObject* player) const;
    Player* LocalPlayer() const;
    bool FromStateAuthority(const plat::net::RpcInfo& info) const;

    // The per-tick step and its parts.
    void DetectChanges();
    void TickState();
    void TickPatrolling();
    void TickPursuiting();
    void TickCooldown();
    void StandStill();
    void MoveToward(float speed);
    float ChaseDistance() const;
    bool EnsureAgentOnMesh();
    bool PathReady() const;
    bool AnimatorIn(std::string_view state) const;
    void SetAnimatorBools(bool walking, bool pursuing, bool attack);

    // Sounds.
    void SetClipFor(EntityState state);
    void FadeSound(float dt);

    // The Smiler and the take-over.
    void SmilerCreated();
    void TickSmiler();
    plat::Routine GiveMeStateAuth();
    plat::Routine SmilerAttackIfClose();
    plat::Routine DieAfter5Seconds();
    plat::Routine RemoveDeathEffectWhenDone(plat::Ref<plat::GameObject> effect);

    plat::net::ChangeDetector changeDetectorFFS;
    bool dead = false;  // RPC_Die ran here
};

constexpr auto EnumEntries(Entity::EntityState*) {
    using enum Entity::EntityState;
    return std::array<std::pair<std::string_view, Entity::EntityState>, 6>{{{"Patrolling", Patrolling},
                                                                           {"Pursuiting", Pursuiting},
                                                                           {"Attacking", Attacking},
                                                                           {"GettingHit", GettingHit},
                                                                           {"Cooldown", Cooldown},
                                                                           {"Died", Died}}};
}

}  // namespace game
