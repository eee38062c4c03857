#pragma once
// Several peers in one process, each its own world, on one in-process
// session service: one frame of the cluster steps every world one frame in
// turn, each made current first, and pumps the service between them.
#include <functional>
#include <memory>
#include <vector>

#include "platform/net/InProcService.h"

namespace plat {
class World;
}

namespace plat::net {

class Cluster {
public:
    explicit Cluster(InProcOptions options = {});
    explicit Cluster(std::shared_ptr<InProcSessionService> service);

    // The world's runners use this cluster's service from now on.
    void Add(World& world);
    void Remove(World& world);

    void Frame();
    void Step(int frames);
    bool RunUntil(const std::function<bool()>& done, int maxFrames);

    InProcSessionService& Service() { return *service; }
    const std::shared_ptr<InProcSessionService>& ServicePtr() const { return service; }

private:
    std::shared_ptr<InProcSessionService> service;
    std::vector<World*> worlds;
};

}  // namespace plat::net
