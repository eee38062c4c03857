/*
 * Steps several worlds in lockstep on one shared session service, whose clock moves once per
 * cluster frame, after the worlds have run.
 */
#include "platform/net/Cluster.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/net/NetworkRunner.h"

namespace plat::net {

namespace {
InProcOptions DrivenByCluster(InProcOptions o) {
    o.pumpedByRunners = false;
    return o;
}
}  // namespace

Cluster::Cluster(InProcOptions options)
    : service(std::make_shared<InProcSessionService>(DrivenByCluster(std::move(options)))) {}

Cluster::Cluster(std::shared_ptr<InProcSessionService> s) : service(std::move(s)) {}

void Cluster::Add(World& world) {
    if (std::find(worlds.begin(), worlds.end(), &world) == worlds.end()) worlds.push_back(&world);
    world.State<NetworkEnvironment>().service = service;
}

void Cluster::Remove(World& world) { std::erase(worlds, &world); }

void Cluster::Frame() {
    for (World* w : worlds) {
        service->Pump();
        w->MakeCurrent();
        w->Frame(w->FrameDt());
    }
    // Pumps once more for the last world before the clock moves by the first world's frame time,
    // or by 1/60 s (16667 microseconds) without worlds.
    service->Pump();
    double dt = worlds.empty() ? 1.0 / 60.0 : worlds.front()->FrameDt();
    service->AdvanceFrame(static_cast<int64_t>(std::llround(dt * 1e6)));
}

void Cluster::Step(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
}

// The condition is tested before each frame and once after the last, so a limit of 0 still tests
// it once.
bool Cluster::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Frame();
    }
    return done();
}

}  // namespace plat::net
