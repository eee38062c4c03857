/*
 * Keeps an agent's place on the navigation mesh and its path in a Detour path corridor, and
 * derives a steering point and velocity from them. Seat puts the corridor on the mesh,
 * SetDestination either slides the path's end or marks a new path as pending, and Plan computes
 * it. SetSimulatedPosition then feeds movement back into the corridor. Most queries need HasPath,
 * which holds when the agent is enabled, seated and planned and has a system.
 */
#include "platform/nav/NavMeshAgent.h"

#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourPathCorridor.h>

#include "platform/core/GameObject.h"
#include "platform/core/StateStore.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavSystem.h"

namespace plat::nav {

namespace {

constexpr int kMaxPath = 256;
constexpr float kSameTarget = 0.1f;
constexpr float kMoveAlongSurface = 1.0f;

Vector3 V(const float* f) { return {f[0], f[1], f[2]}; }

}  // namespace

// The corridor needs its path buffer before Seat can reset it.
NavMeshAgent::NavMeshAgent() : corridor(std::make_unique<dtPathCorridor>()) { corridor->init(kMaxPath); }

NavMeshAgent::~NavMeshAgent() {
    if (system) system->Remove(*this);
}

void NavMeshAgent::OnEnable() {
    system = &States().Get<NavSystem>();
    system->Add(*this);
    if (agentEnabled) Seat(gameObject->transform.Position());
}

void NavMeshAgent::OnDisable() {
    if (system) system->Remove(*this);
    // Cleared so that the destructor does not remove the agent a second time. The destination is
    // kept, so Seat asks for a new path on the next OnEnable, whereas SetAgentEnabled(false)
    // forgets it.
    system = nullptr;
    DropPath();
    seated = false;
}

void NavMeshAgent::SetAgentEnabled(bool on) {
    if (on == agentEnabled) return;
    agentEnabled = on;
    if (!on) {
        DropPath();
        seated = false;
        hasDestination = false;
        return;
    }
    // Uses the last position the agent was told, not the transform's, since SetSimulatedPosition
    // keeps recording it while the agent is off.
    if (system) Seat(position);
}

bool NavMeshAgent::IsOnMesh() const { return agentEnabled && seated && system; }

void NavMeshAgent::DropPath() {
    planned = false;
    pending = false;
}

void NavMeshAgent::Seat(Vector3 p) {
    // Stored even when no mesh is near. The corridor stands at the nearest mesh point, so the two
    // can differ.
    position = p;
    seated = false;
    planned = false;
    pending = false;
    Vector3 onMesh;
    unsigned int polygon = 0;
    if (!system || !system->NearestPoint(p, onMesh, &polygon)) return;
    const float at[3] = {onMesh.x, onMesh.y, onMesh.z};
    corridor->reset(polygon, at);
    seated = true;
    // The reset cut the path down to one polygon, so an existing destination needs planning again.
    pending = hasDestination;
}

void NavMeshAgent::Warp(Vector3 p) {
    if (agentEnabled) Seat(p);
}

void NavMeshAgent::SetSimulatedPosition(Vector3 p) {
    if (!agentEnabled || !system) {
        position = p;
        return;
    }
    // Told again where it already stands: the corridor is already there.
    if (seated && p == position) return;
    // A move of more than 1 unit from the corridor's position counts as a jump and seats the agent
    // afresh. Shorter moves slide along the surface and keep the path.
    if (!seated || Distance(p, V(corridor->getPos())) > kMoveAlongSurface) {
        Seat(p);
        return;
    }
    Vector3 onMesh;
    if (!system->NearestPoint(p, onMesh)) {
        position = p;
        seated = false;
        planned = false;
        pending = hasDestination;
        return;
    }
    position = p;
    const float at[3] = {p.x, p.y, p.z};
    corridor->movePosition(at, system->MutableQuery(), &system->Filter());
}

void NavMeshAgent::SetDestination(Vector3 target) {
    if (!agentEnabled) return;
    // Compared with the stored destination, which stays as it was on this return, so small steps
    // add up: after two steps of 0.06 the distance is 0.12 and the target is taken.
    if (hasDestination && Distance(target, destination) <= kSameTarget) return;
    destination = target;
    hasDestination = true;
    if (HasPath() && !pending) {
        // Slide the end of the path when the new target is next to it.
        Vector3 onMesh;
        unsigned int polygon = 0;
        if (system->NearestPoint(target, onMesh, &polygon)) {
            const float at[3] = {onMesh.x, onMesh.y, onMesh.z};
            // The slide can stop short at a wall or edge. Unless it ends on the right polygon and
            // within kSameTarget, a full plan is requested, and the old path stays in use until
            // then.
            if (corridor->moveTargetPosition(at, system->MutableQuery(), &system->Filter()) &&
                corridor->getLastPoly() == polygon && Distance(V(corridor->getTarget()), onMesh) <= kSameTarget)
                return;
        }
    }
    pending = true;
}

void NavMeshAgent::Plan() {
    // Cleared before the checks, so a plan that fails is not left pending.
    pending = false;
    planned = false;
    if (!agentEnabled || !seated || !system || !hasDestination) return;
    Vector3 end;
    unsigned int endPolygon = 0;
    if (!system->NearestPoint(destination, end, &endPolygon)) return;
    dtPolyRef path[kMaxPath];
    int count = 0;
    const float endAt[3] = {end.x, end.y, end.z};
    const dtNavMeshQuery* q = system->Query();
    if (dtStatusFailed(q->findPath(corridor->getFirstPoly(), endPolygon, corridor->getPos(), endAt, &system->Filter(),
                                   path, &count, kMaxPath)) ||
        count == 0)
        return;
    float target[3] = {endAt[0], endAt[1], endAt[2]};
    // When the end cannot be reached, findPath returns the way to the closest polygon it found.
    // The target then moves onto that last polygon, where the corridor needs it to be.
    if (path[count - 1] != endPolygon) q->closestPointOnPoly(path[count - 1], endAt, target, nullptr);
    corridor->setCorridor(target, path, count);
    planned = true;
}

bool NavMeshAgent::HasPath() const { return agentEnabled && seated && planned && system; }

float NavMeshAgent::RemainingDistance() const {
    if (pending || !HasPath()) return kInfinity;
    float straight[kMaxPath * 3];
    int count = 0;
    if (dtStatusFailed(system->Query()->findStraightPath(corridor->getPos(), corridor->getTarget(), corridor->getPath(),
                                                         corridor->getPathCount(), straight, nullptr, nullptr, &count,
                                                         kMaxPath)))
        return kInfinity;
    float total = 0;
    Vector3 from = V(corridor->getPos());
    // The first straight point is the start and adds 0. Points (0, 0, 0), (3, 0, 4) and (3, 0, 10)
    // give 0 + 5 + 6 = 11.
    for (int i = 0; i < count; ++i) {
        const Vector3 to = V(straight + i * 3);
        total += Distance(from, to);
        from = to;
    }
    return total;
}

Vector3 NavMeshAgent::SteeringTarget() const {
    if (!HasPath()) return position;
    float corners[2 * 3];
    unsigned char flags[2];
    dtPolyRef polys[2];
    const int n = corridor->findCorners(corners, flags, polys, 2, system->MutableQuery(), &system->Filter());
    // findCorners drops points the agent has practically reached, so it can return none near the
    // end of the path.
    return n > 0 ? V(corners) : V(corridor->getTarget());
}

Vector3 NavMeshAgent::DesiredVelocity() const {
    if (!HasPath() || stopped) return {};
    // While a new plan is pending the remaining distance is unknown, so the agent keeps following
    // the old path without the stopping test.
    if (!pending && RemainingDistance() <= stoppingDistance) return {};
    const Vector3 towards = SteeringTarget() - V(corridor->getPos());
    return towards.Normalized() * speed;
}

}  // namespace plat::nav
