#pragma once
// The desktop backends of one world: the window and its input, the OpenGL
// renderer behind the render pipeline, the UI drawn through Dear ImGui, the
// developer overlay and OpenAL sound.
//
//   auto client = DesktopClient::Open(world, options, error);
//   while (client->Frame(dt)) {}
#include <memory>
#include <string>

#include "platform/desktop/Codecs.h"
#include "platform/math/Vector.h"

namespace plat {
class World;
}

namespace plat::desktop {

class AlAudio;
class DevOverlay;
class GlRenderer;
class UiRenderer;
class Window;

struct ClientOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = false;
    bool audio = true;
};

class DesktopClient {
public:
    // Null (and why) when no window or OpenGL 3.3 context can be had.
    static std::unique_ptr<DesktopClient> Open(World& world, const ClientOptions& options, std::string& error);
    ~DesktopClient();
    DesktopClient(const DesktopClient&) = delete;
    DesktopClient& operator=(const DesktopClient&) = delete;

    // Events, one world frame of dt seconds, the picture shown. Keeps the
    // picture when `capture` is set. False once the application quits.
    bool Frame(double dt, bool capture = false);
    // The picture of the last captured frame.
    const RgbaImage& Captured() const { return captured; }

    GlRenderer& Renderer() { return *renderer; }
    Window& GetWindow() { return *window; }

private:
    explicit DesktopClient(World& world);
    void DrawOverlay(int width, int height);

    World& world;
    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<UiRenderer> ui;
    std::unique_ptr<DevOverlay> overlay;
    std::unique_ptr<AlAudio> audio;
    bool imgui = false;
    double lastDt = 0;
    RgbaImage captured;
};

}  // namespace plat::desktop
