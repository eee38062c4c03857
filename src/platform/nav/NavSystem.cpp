/*
 * Chooses the navigation mesh for the active scene and plans the pending destinations of the
 * registered agents on it. A scene load only marks the mesh stale; the next Mesh() or Update()
 * loads or builds it, points the shared query at it and then seats the enabled agents again.
 * NearestPoint goes through Mesh(), so it can set off that work too.
 */
#include "platform/nav/NavSystem.h"

#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/World.h"
#include "platform/nav/NavMeshAgent.h"

namespace plat::nav {

NavSystem::NavSystem(World& world)
    : world(world), query(dtAllocNavMeshQuery(), &dtFreeNavMeshQuery), filter(std::make_unique<dtQueryFilter>()) {
    filter->setIncludeFlags(kWalkablePolyFlag);
    filter->setExcludeFlags(0);
    onSceneLoaded = world.Scenes().sceneLoaded.Subscribe([this](SceneInfo, LoadSceneMode) { stale = true; });
}

// Clears the back pointers, so an agent that outlives the system is not left with a dangling one.
NavSystem::~NavSystem() {
    for (NavMeshAgent* a : agents) a->system = nullptr;
}

const NavMesh* NavSystem::Mesh() {
    if (stale) LoadForActiveScene();
    return mesh.get();
}

void NavSystem::SetMesh(std::shared_ptr<const NavMesh> m) {
    stale = false;
    UseMesh(std::move(m));
}

void NavSystem::LoadForActiveScene() {
    // Cleared first, so a scene without a usable mesh is not tried again on each call until the
    // next load.
    stale = false;
    const SceneInfo scene = world.Scenes().ActiveScene();
    const NavBuildSettings settings;
    const NavGeometry geometry = CollectStaticGeometry(world);
    // The hash covers the build settings as well as the geometry, so a change to either makes a
    // baked file outdated.
    const NavHash hash = HashOf(geometry, settings);
    if (auto text = world.GetAssets().ReadText(NavMeshPathOf(scene.path))) {
        std::vector<uint8_t> bytes(text->begin(), text->end());
        if (auto baked = NavMesh::FromFile(bytes); baked && baked->Hash() == hash) {
            UseMesh(std::move(baked));
            return;
        }
    }
    std::string error;
    std::shared_ptr<const NavMesh> built = NavMesh::Build(geometry, settings, error);
    if (built) world.GetLog().Info("navmesh rebuilt for " + scene.name);
    else if (!agents.empty()) world.GetLog().Warn("no navmesh for " + scene.name + ": " + error);
    UseMesh(std::move(built));
}

void NavSystem::UseMesh(std::shared_ptr<const NavMesh> m) {
    mesh = std::move(m);
    if (mesh) query->init(mesh->Detour(), kQueryNodes);
    for (NavMeshAgent* a : agents)
        if (a->agentEnabled) a->Seat(a->position);
        else a->DropPath();
}

bool NavSystem::NearestPoint(Vector3 p, Vector3& onMesh, unsigned int* polygon) {
    if (!Mesh()) return false;
    const float at[3] = {p.x, p.y, p.z};
    float nearest[3];
    dtPolyRef ref = 0;
    // The search can succeed and still find nothing in the box, which shows as a zero ref; the
    // outputs are then left untouched.
    if (dtStatusFailed(query->findNearestPoly(at, kSeatExtents, filter.get(), &ref, nearest)) || !ref) return false;
    onMesh = {nearest[0], nearest[1], nearest[2]};
    if (polygon) *polygon = ref;
    return true;
}

void NavSystem::Update() {
    if (stale) LoadForActiveScene();
    // A copy: planning never adds or removes agents, but keep the order of
    // the list as it was when the update began.
    const std::vector<NavMeshAgent*> now = agents;
    for (NavMeshAgent* a : now)
        if (a->pending) a->Plan();
}

// lastTick starts at -1, so tick 0 does plan. A direct call of Update() leaves lastTick alone.
void NavSystem::UpdateForTick(int64_t tick) {
    if (tick == lastTick) return;
    lastTick = tick;
    Update();
}

void NavSystem::Add(NavMeshAgent& agent) {
    if (std::find(agents.begin(), agents.end(), &agent) == agents.end()) agents.push_back(&agent);
}

void NavSystem::Remove(NavMeshAgent& agent) { std::erase(agents, &agent); }

}  // namespace plat::nav
