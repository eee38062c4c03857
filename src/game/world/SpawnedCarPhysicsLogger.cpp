/*
 * Takes a PhysicsState snapshot, compares it with the last one kept and writes a single log line
 * when they differ or the caller forces it. OnCreate has to gather the references first, because
 * Log does nothing without a body. Spawned starts the monitoring and OnFixedStep counts the steps;
 * that count also ends the logging from FixedUpdateNetwork and OnUpdate. All the callbacks share
 * _previousState, so a change noticed by one is not logged again by the next.
 */
#include "game/world/SpawnedCarPhysicsLogger.h"

#include <cmath>
#include <limits>

#include "platform/core/Format.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneGraph.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/math/Geometry.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/NetworkTransform.h"

namespace game {

namespace {

std::string Bool(bool v) { return plat::FormatBool(v); }

std::string Change(std::string_view what, const std::string& before, const std::string& now) {
    return std::string(what) + " " + before + "->" + now;
}

// Checkpoints are logged even if nothing changed. With the default window of 120 these are steps
// 1, 2, 3, 5, 10, 20, 60 and 120; with the smallest window of 10, OnFixedStep stops before 20 and
// 60 are reached.
bool IsCheckpoint(int frame, int monitor) {
    for (int at : {1, 2, 3, 5, 10, 20, 60})
        if (frame == at) return true;
    return frame == monitor;
}

}  // namespace

std::string SpawnedCarPhysicsLogger::Vector(plat::Vector3 v) {
    return "(" + plat::FormatFixed(v.x, 3) + "," + plat::FormatFixed(v.y, 3) + "," + plat::FormatFixed(v.z, 3) + ")";
}

void SpawnedCarPhysicsLogger::OnCreate() {
    body.Reset(GetComponent<plat::Rigidbody>());
    netTransform.Reset(GetComponent<plat::net::NetworkTransform>());
    colliders.clear();
    // The list is taken once. A collider switched off later still counts in the total, while one
    // added later is not seen.
    for (plat::Collider* c : gameObject->GetComponentsInChildren<plat::Collider>(true)) colliders.emplace_back(c);
}

PhysicsState SpawnedCarPhysicsLogger::Snapshot() const {
    PhysicsState s;
    const plat::net::NetworkObject* o = Object();
    // The authority calls are made only on a valid network object, so a car outside the session
    // reads false for all four flags.
    const bool valid = o && o->IsValid();
    s.HasStateAuthority = valid && HasStateAuthority();
    s.HasInputAuthority = valid && HasInputAuthority();
    s.IsProxy = valid && IsProxy();
    s.IsInSimulation = valid && o->IsInSimulation();
    const plat::Rigidbody* b = body.Get();
    // Without a body these fields keep their defaults. Log returns before that case, but Snapshot
    // is public and can be called directly.
    if (b) {
        s.IsKinematic = b->IsKinematic();
        s.DetectCollisions = b->DetectCollisions();
        s.UseGravity = b->UseGravity();
        s.IsSleeping = b->IsSleeping();
        s.Constraints = b->Constraints();
        s.RigidbodyPosition = b->Position();
        s.Velocity = b->Velocity();
    }
    s.TransformPosition = GetTransform().Position();
    s.TransformRigidbodyDelta = plat::Distance(s.TransformPosition, s.RigidbodyPosition);
    // Strictly greater: with the default 0.05, a gap of 0.06 is a mismatch and one of 0.04 is not.
    // Storing the verdict lets ChangeReason react to crossing the limit and not to every small
    // shift of the gap.
    s.PositionMismatch = s.TransformRigidbodyDelta > positionMismatchThreshold;
    s.TotalColliderCount = static_cast<int>(colliders.size());
    // Stays empty until the first usable collider supplies the box. Starting from a default box
    // would pull its own center into the result.
    std::optional<plat::Bounds> bounds;
    for (const auto& ref : colliders) {
        const plat::Collider* c = ref.Get();
        // Colliders that are gone, disabled or under an inactive object stay in the total but not
        // in the enabled count or the bounds.
        if (!c || !c->Enabled() || !c->gameObject->ActiveInHierarchy()) continue;
        ++s.EnabledColliderCount;
        if (bounds) bounds->Encapsulate(c->WorldBounds());
        else bounds = c->WorldBounds();
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN marks that no collider is enabled, which a zero vector could not tell from a car at the
    // origin. ChangeReason must not compare this field, since NaN differs from itself and would
    // report a change each time.
    s.ColliderBoundsCenter = bounds ? bounds->center : plat::Vector3{nan, nan, nan};
    if (const plat::SceneData* scene = gameObject->Scene()) {
        s.SceneName = scene->name;
        s.SceneHandle = scene->handle;
    }
    s.IsDefaultPhysicsScene = true;  // one physics world per peer
    const plat::net::NetworkTransform* t = netTransform.Get();
    // Kept as text because there are three outcomes: true, false, or no network transform at all.
    s.ProxyKinematicSetting = t ? Bool(t->proxiesKinematic) : "NO_NETWORK_TRANSFORM";
    return s;
}

std::string SpawnedCarPhysicsLogger::ChangeReason(const PhysicsState& a, const PhysicsState& b) {
    // Positions, velocity, the exact delta and the bounds center are left out on purpose of this
    // test: they vary while a car drives and would produce a line on nearly every call. A new
    // field that should trigger a log line has to be added here, and below if it needs its own
    // name.
    const bool changed = a.HasStateAuthority != b.HasStateAuthority || a.HasInputAuthority != b.HasInputAuthority ||
                         a.IsProxy != b.IsProxy || a.IsInSimulation != b.IsInSimulation ||
                         a.IsKinematic != b.IsKinematic || a.DetectCollisions != b.DetectCollisions ||
                         a.UseGravity != b.UseGravity || a.IsSleeping != b.IsSleeping ||
                         a.Constraints != b.Constraints || a.EnabledColliderCount != b.EnabledColliderCount ||
                         a.PositionMismatch != b.PositionMismatch || a.SceneHandle != b.SceneHandle ||
                         a.IsDefaultPhysicsScene != b.IsDefaultPhysicsScene ||
                         a.ProxyKinematicSetting != b.ProxyKinematicSetting;
    if (!changed) return "";
    // Only the first difference in this order is named. If the body turns kinematic and falls
    // asleep between two snapshots, the reason says KINEMATIC, and the sleeping flag is found in
    // the rest of the line.
    if (a.IsKinematic != b.IsKinematic) return Change("KINEMATIC", Bool(a.IsKinematic), Bool(b.IsKinematic));
    if (a.DetectCollisions != b.DetectCollisions)
        return Change("DETECT", Bool(a.DetectCollisions), Bool(b.DetectCollisions));
    if (a.HasStateAuthority != b.HasStateAuthority)
        return Change("STATE_AUTHORITY", Bool(a.HasStateAuthority), Bool(b.HasStateAuthority));
    if (a.HasInputAuthority != b.HasInputAuthority)
        return Change("INPUT_AUTHORITY", Bool(a.HasInputAuthority), Bool(b.HasInputAuthority));
    if (a.IsProxy != b.IsProxy) return Change("PROXY", Bool(a.IsProxy), Bool(b.IsProxy));
    if (a.IsInSimulation != b.IsInSimulation)
        return Change("IN_SIMULATION", Bool(a.IsInSimulation), Bool(b.IsInSimulation));
    if (a.EnabledColliderCount != b.EnabledColliderCount)
        return Change("ENABLED_COLLIDERS", plat::FormatInt(a.EnabledColliderCount),
                      plat::FormatInt(b.EnabledColliderCount));
    if (a.PositionMismatch != b.PositionMismatch)
        return Change("TRANSFORM_RB_MISMATCH", Bool(a.PositionMismatch), Bool(b.PositionMismatch));
    if (a.SceneHandle != b.SceneHandle) return "SCENE " + a.SceneName + "->" + b.SceneName;
    if (a.IsSleeping != b.IsSleeping) return Change("SLEEPING", Bool(a.IsSleeping), Bool(b.IsSleeping));
    if (a.Constraints != b.Constraints)
        return Change("CONSTRAINTS", plat::FormatInt(a.Constraints), plat::FormatInt(b.Constraints));
    // Reached when the only differences are in gravity, the default physics scene flag or the
    // proxy kinematic setting.
    return "suspicious state changed";
}

std::string SpawnedCarPhysicsLogger::Prefix() const {
    const plat::net::NetworkObject* o = Object();
    // The id is read only from a valid object, and the tick only when there is a runner, so the
    // prefix can be built before the car is in a session.
    const bool valid = o && o->IsValid();
    const plat::net::NetworkRunner* runner = Runner();
    return "[CarPhysics:" + gameObject->Name() + ":" + (valid ? plat::FormatInt(o->Id()) : std::string("unspawned")) +
           "] frame=" + plat::FormatInt(static_cast<int64_t>(GetTime().FrameCount())) +
           " tick=" + (runner ? plat::FormatInt(runner->Tick()) : std::string("none"));
}

std::string SpawnedCarPhysicsLogger::Line(std::string_view phase, std::string_view reason, const PhysicsState& s) const {
    std::string line = Prefix() + " " + std::string(phase) + " [" + std::string(reason) + "] | ";
    line += "authority: state=" + Bool(s.HasStateAuthority) + ", input=" + Bool(s.HasInputAuthority) +
            ", proxy=" + Bool(s.IsProxy) + ", inSimulation=" + Bool(s.IsInSimulation) + " | ";
    line += "rb: kinematic=" + Bool(s.IsKinematic) + ", detect=" + Bool(s.DetectCollisions) +
            ", gravity=" + Bool(s.UseGravity) + ", sleeping=" + Bool(s.IsSleeping) +
            ", constraints=" + plat::FormatInt(s.Constraints) + ", velocity=" + Vector(s.Velocity);
    line += " | positions: transform=" + Vector(s.TransformPosition) + ", rigidbody=" + Vector(s.RigidbodyPosition) +
            ", delta=" + plat::FormatFixed(s.TransformRigidbodyDelta, 4) + " | ";
    line += "colliders: enabled=" + plat::FormatInt(s.EnabledColliderCount) + "/" +
            plat::FormatInt(s.TotalColliderCount) + ", boundsCenter=" + Vector(s.ColliderBoundsCenter);
    line += " | scene=" + s.SceneName + ", defaultPhysicsScene=" + Bool(s.IsDefaultPhysicsScene) +
            " | proxyKinematicSetting=" + s.ProxyKinematicSetting;
    return line;
}

// A forced line has the reason "snapshot" even when something changed since the last one, and it
// becomes the new baseline. An unforced call writes only when ChangeReason finds something, or
// when there is no baseline yet.
void SpawnedCarPhysicsLogger::Log(std::string_view phase, bool forced) {
    if (!body) return;
    const PhysicsState now = Snapshot();
    std::string reason = "snapshot";
    if (!forced) {
        if (_hasPreviousState) {
            reason = ChangeReason(_previousState, now);
            if (reason.empty()) {
                // The compared fields are equal here, so this only brings the uncompared ones,
                // such as position and velocity, up to date.
                _previousState = now;
                return;
            }
        } else {
            reason = "first snapshot";
        }
    }
    GetLog().Info(Line(phase, reason, now));
    _previousState = now;
    _hasPreviousState = true;
}

void SpawnedCarPhysicsLogger::Spawned() {
    entered = true;
    // Count and report flag start over, so a car that is spawned again gets a full window and can
    // be reported again.
    _fixedFrame = 0;
    _reportedFrozen = false;
    // FrozenCheck measures movement from this point, so it must be stored before the first fixed
    // step.
    if (plat::Rigidbody* b = body.Get()) _spawnRigidbodyPosition = b->Position();
    Log("Spawned", true);
}

void SpawnedCarPhysicsLogger::OnFixedStep() {
    const plat::net::NetworkObject* o = Object();
    if (!entered || !o || !o->IsValid()) return;
    // Counted before the window test, so the count goes one past the limit and beyond. With a
    // window of 120, step 121 returns here, and from then on the tests in FixedUpdateNetwork and
    // OnUpdate fail too.
    ++_fixedFrame;
    if (_fixedFrame > MonitorFrames()) return;
    Log("FixedUpdate #" + plat::FormatInt(_fixedFrame), IsCheckpoint(_fixedFrame, MonitorFrames()));
    // Runs only inside the window, so a frozenCheckFrame larger than the window never produces a
    // report.
    FrozenCheck();
}

void SpawnedCarPhysicsLogger::FixedUpdateNetwork() {
    // The count is still 0 between Spawned and the first fixed step, so changes in that gap are
    // logged as well.
    if (entered && _fixedFrame <= MonitorFrames()) Log("Tick", false);
}

void SpawnedCarPhysicsLogger::OnUpdate() {
    if (entered && _fixedFrame <= MonitorFrames()) Log("Frame", false);
}

// From FrozenFrame on, this runs at every monitored step until it has reported, so a body can
// still be caught later than the first check.
void SpawnedCarPhysicsLogger::FrozenCheck() {
    const plat::Rigidbody* b = body.Get();
    if (_reportedFrozen || !b || _fixedFrame < FrozenFrame()) return;
    // A kinematic body, or one without collisions or gravity, may rightly stay where it is; only a
    // fully dynamic one counts as frozen.
    if (b->IsKinematic() || !b->DetectCollisions() || !b->UseGravity()) return;
    const float movement = plat::Distance(b->Position(), _spawnRigidbodyPosition);
    const plat::Vector3 v = b->Velocity();
    // Both must be small. The speed is compared squared, so 0.0001 means a speed of 0.01. With the
    // default threshold, a body 0.003 from its spawn point at speed 0.005 is reported, since
    // 0.000025 is below 0.0001.
    if (movement >= frozenMovementThreshold || v.SqrMagnitude() >= 0.0001f) return;
    _reportedFrozen = true;
    GetLog().Error(Prefix() + " FROZEN DYNAMIC BODY after " + plat::FormatInt(_fixedFrame) + " fixed frames | " +
                   "movement=" + plat::FormatFixed(movement, 6) + " | velocity=" + Vector(v) + " | " +
                   "sleeping=" + Bool(b->IsSleeping()) + " | kinematic=" + Bool(b->IsKinematic()) + " | " +
                   "detectCollisions=" + Bool(b->DetectCollisions()));
}

}  // namespace game
