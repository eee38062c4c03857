#pragma once
// A monster's path follower on its level's navigation mesh. The agent never
// moves or turns its object: the game moves the monster and reports where it
// went (SetSimulatedPosition); the agent keeps the path and answers where to
// go next. New destinations are planned in the navigation update of the
// network tick (NavSystem::Update), so "pending" reads the same in every run.
//
// A destination the mesh does not reach gets a path as near to it as the
// mesh goes; the remaining distance is measured to that end.
//
// Readings without a path (disabled, off the mesh, no destination, planning
// failed): not pending, remaining distance +infinity, no desired velocity,
// steering target = own position.
#include <limits>
#include <memory>

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

class dtPathCorridor;

namespace plat::nav {

class NavSystem;

class NavMeshAgent : public Component {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    NavMeshAgent();
    ~NavMeshAgent() override;

    // Disabling drops the path; enabling seats the agent where it stands.
    void SetAgentEnabled(bool on);
    bool AgentEnabled() const { return agentEnabled; }
    bool IsOnMesh() const;

    // Re-seat at `p`; a destination is kept and planned again.
    void Warp(Vector3 p);
    // Within a metre of the path's position: moved along the surface; farther
    // away: as Warp.
    void SetSimulatedPosition(Vector3 p);
    Vector3 SimulatedPosition() const { return position; }

    // The same target (within 0.1 m) changes nothing; a target the path can
    // reach by sliding its end is taken at once; anything else is planned in
    // the next update. Ignored on a disabled agent.
    void SetDestination(Vector3 target);
    bool HasDestination() const { return hasDestination; }
    Vector3 Destination() const { return destination; }

    // Stop: no desired velocity, the path is kept. Release: go on.
    void Stop() { stopped = true; }
    void Release() { stopped = false; }
    bool IsStopped() const { return stopped; }

    float Speed() const { return speed; }
    void SetSpeed(float s) { speed = s; }
    float AngularSpeed() const { return angularSpeed; }
    float StoppingDistance() const { return stoppingDistance; }

    bool PathPending() const { return pending; }
    float RemainingDistance() const;
    Vector3 DesiredVelocity() const;
    Vector3 SteeringTarget() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(auto& t) {
        t.Field("speed", &NavMeshAgent::speed);
        t.Field("angularSpeed", &NavMeshAgent::angularSpeed);
        t.Field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    }

private:
    friend class NavSystem;
    bool HasPath() const;
    void Seat(Vector3 p);
    void Plan();
    void DropPath();

    float speed = 3.5f;
    float angularSpeed = 120.0f;
    float stoppingDistance = 0.0f;

    NavSystem* system = nullptr;
    std::unique_ptr<dtPathCorridor> corridor;
    bool agentEnabled = true;
    bool seated = false;     // the corridor starts on a polygon
    bool planned = false;    // the corridor leads to the destination (or as near as it gets)
    bool pending = false;
    bool stopped = false;
    bool hasDestination = false;
    Vector3 position;
    Vector3 destination;
};

}  // namespace plat::nav
