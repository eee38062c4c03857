#pragma once
// The navigation of one world: the active level's mesh, this peer's path
// queries and its agents. The mesh is read from "<scene>.navmesh" beside the
// scene when its hash matches the loaded scene's static geometry, and built
// from that geometry otherwise ("navmesh rebuilt for <scene>" is logged).
//
// Update() runs once per network tick after the game's tick code: it plans
// every pending destination.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/math/Vector.h"
#include "platform/nav/NavMesh.h"

class dtNavMeshQuery;
class dtQueryFilter;

namespace plat {
class World;
}

namespace plat::nav {

class NavMeshAgent;

class NavSystem {
public:
    explicit NavSystem(World& world);
    ~NavSystem();
    NavSystem(const NavSystem&) = delete;
    NavSystem& operator=(const NavSystem&) = delete;

    // The active scene's mesh, loaded or built on first use after a scene
    // load; null when the scene has nothing walkable.
    const NavMesh* Mesh();
    // Uses `mesh` until the next scene load (tools and tests).
    void SetMesh(std::shared_ptr<const NavMesh> mesh);

    void Update();
    // Update() at most once per tick: called at the start of each tick's
    // navigation users, it plans what the previous tick asked for, which is
    // the same as planning after the previous tick's code.
    void UpdateForTick(int64_t tick);

    // The nearest point of the mesh within the seating box around `p`.
    bool NearestPoint(Vector3 p, Vector3& onMesh, unsigned int* polygon = nullptr);

    const dtNavMeshQuery* Query() const { return query.get(); }
    const dtQueryFilter& Filter() const { return *filter; }

private:
    friend class NavMeshAgent;
    void Add(NavMeshAgent& agent);
    void Remove(NavMeshAgent& agent);
    void LoadForActiveScene();
    void UseMesh(std::shared_ptr<const NavMesh> mesh);
    dtNavMeshQuery* MutableQuery() { return query.get(); }

    World& world;
    std::shared_ptr<const NavMesh> mesh;
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query;
    std::unique_ptr<dtQueryFilter> filter;
    std::vector<NavMeshAgent*> agents;
    bool stale = true;
    int64_t lastTick = -1;  // a scene was loaded since the mesh was chosen
    Subscription onSceneLoaded;
};

}  // namespace plat::nav
