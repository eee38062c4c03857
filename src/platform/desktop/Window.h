#pragma once
// The SDL2 window with its OpenGL 3.3 core context. Events become the
// world's input: keys, mouse buttons, position (pixels from the bottom-left,
// y up) and motion, wheel, typed text, focus; closing asks the application
// to quit. The cursor follows the input's lock and visibility.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Input.h"
#include "platform/math/Vector.h"

union SDL_Event;
struct SDL_Window;

namespace plat {
class World;
}

namespace plat::desktop {

struct WindowOptions {
    std::string title;  // the product's name, which the application gives
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool hidden = false;
    bool vsync = false;
};

class Window {
public:
    // Null (and a reason) when no display or no OpenGL 3.3 context is available.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Feeds every pending event to the world's input. `intercept` sees each
    // event first and may take it (the developer overlay, dropdown popups).
    void PumpEvents(World& world, const std::function<bool(const SDL_Event&)>& intercept);
    // Cursor lock and visibility, screen mode, and the drawable size into the
    // application record.
    void Sync(World& world);
    void Swap();

    // The window's real size in pixels and in points, as last measured
    // (each frame's events and Sync measure it).
    int DrawableWidth() const { return drawableWidth; }
    int DrawableHeight() const { return drawableHeight; }
    int WindowWidth() const { return windowWidth; }
    int WindowHeight() const { return windowHeight; }
    // Drawable pixels per window point.
    Vector2 PixelScale() const;
    SDL_Window* Handle() const { return window; }
    void* GlContext() const { return context; }

    static std::optional<KeyCode> KeyOf(int scancode);

private:
    Window() = default;
    void Measure();
    SDL_Window* window = nullptr;
    int drawableWidth = 1, drawableHeight = 1, windowWidth = 1, windowHeight = 1;
    void* context = nullptr;
    bool fullscreen = false;
    bool locked = false;
    bool cursorShown = true;
};

}  // namespace plat::desktop
