#pragma once
// The developer overlay (F3), in Dear ImGui's own widgets: frame statistics,
// the log console and an object inspector of the scene.
#include <deque>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Ref.h"

namespace plat {
class GameObject;
class World;
}  // namespace plat

namespace plat::desktop {

class GlRenderer;

class DevOverlay {
public:
    DevOverlay(World& world, const GlRenderer& renderer);
    ~DevOverlay();
    DevOverlay(const DevOverlay&) = delete;
    DevOverlay& operator=(const DevOverlay&) = delete;

    bool visible = false;
    void Draw(double frameSeconds);

private:
    void DrawObject(GameObject& obj);
    void DrawInspector();

    World& world;
    const GlRenderer& renderer;
    size_t sink;
    std::deque<LogLine> lines;
    Ref<GameObject> selected;
    double smoothedFrame = 0;
};

}  // namespace plat::desktop
