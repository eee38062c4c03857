/*
 * Owns the SDL window and its OpenGL context and links them to a World. PumpEvents turns SDL's
 * events into queued input, while Sync applies the application's fullscreen and cursor wishes and
 * reports the picture's size and refresh rate back. Two sizes run through all of it: window units,
 * in which SDL gives mouse positions, and drawable pixels, in which the world works. Measure
 * refreshes both, and PixelScale is their ratio.
 */
#include "platform/desktop/Window.h"

#include <algorithm>

#include <SDL.h>

#include "platform/core/World.h"

namespace plat::desktop {

namespace {
// The size the window server gives the window, where it can be asked (X11).
bool ServerWindowSize(SDL_Window* window, int& width, int& height);
}  // namespace

// Scancodes name a key's physical place, not its letter, so bindings keep their position on other
// keyboard layouts. The range cases need the KeyCode values to be consecutive as SDL's are:
// SDL_SCANCODE_3 is two past SDL_SCANCODE_1 and becomes Alpha1 + 2.
std::optional<KeyCode> Window::KeyOf(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + scancode - SDL_SCANCODE_A);
    // SDL places 0 after 9, on the main row and on the keypad alike, so both zeros are left to the
    // switch.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + scancode - SDL_SCANCODE_KP_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + scancode - SDL_SCANCODE_F1);
    switch (scancode) {
        case SDL_SCANCODE_0: return KeyCode::Alpha0;
        case SDL_SCANCODE_KP_0: return KeyCode::Keypad0;
        case SDL_SCANCODE_KP_ENTER: return KeyCode::KeypadEnter;
        case SDL_SCANCODE_KP_PLUS: return KeyCode::KeypadPlus;
        case SDL_SCANCODE_KP_MINUS: return KeyCode::KeypadMinus;
        case SDL_SCANCODE_KP_MULTIPLY: return KeyCode::KeypadMultiply;
        case SDL_SCANCODE_KP_DIVIDE: return KeyCode::KeypadDivide;
        case SDL_SCANCODE_KP_PERIOD: return KeyCode::KeypadPeriod;
        case SDL_SCANCODE_RETURN: return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
        case SDL_SCANCODE_SPACE: return KeyCode::Space;
        case SDL_SCANCODE_TAB: return KeyCode::Tab;
        case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
        case SDL_SCANCODE_DELETE: return KeyCode::Delete;
        case SDL_SCANCODE_INSERT: return KeyCode::Insert;
        case SDL_SCANCODE_HOME: return KeyCode::Home;
        case SDL_SCANCODE_END: return KeyCode::End;
        case SDL_SCANCODE_PAGEUP: return KeyCode::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return KeyCode::PageDown;
        case SDL_SCANCODE_CAPSLOCK: return KeyCode::CapsLock;
        case SDL_SCANCODE_LSHIFT: return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT: return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL: return KeyCode::LeftControl;
        case SDL_SCANCODE_RCTRL: return KeyCode::RightControl;
        case SDL_SCANCODE_LALT: return KeyCode::LeftAlt;
        case SDL_SCANCODE_RALT: return KeyCode::RightAlt;
        case SDL_SCANCODE_UP: return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
        case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
        case SDL_SCANCODE_COMMA: return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD: return KeyCode::Period;
        case SDL_SCANCODE_SLASH: return KeyCode::Slash;
        case SDL_SCANCODE_BACKSLASH: return KeyCode::Backslash;
        case SDL_SCANCODE_SEMICOLON: return KeyCode::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return KeyCode::Quote;
        case SDL_SCANCODE_LEFTBRACKET: return KeyCode::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return KeyCode::RightBracket;
        case SDL_SCANCODE_MINUS: return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS: return KeyCode::Equals;
        case SDL_SCANCODE_GRAVE: return KeyCode::BackQuote;
        // Keys without a counterpart give no value, and PumpEvents drops them.
        default: return std::nullopt;
    }
}

// Returns null with `error` filled in when a step fails. Each failure path reads SDL's message
// before cleaning up, since later SDL calls may replace it, and then gives back what was acquired
// so far.
std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("No display: ") + SDL_GetError();
        return nullptr;
    }
    // Context attributes only count for windows and contexts created afterwards, so they are set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // High DPI support lets the drawable have more pixels than the window has units, which is why
    // the two sizes are kept apart.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    std::unique_ptr<Window> w(new Window());
    w->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                 options.height, flags);
    if (!w->window) {
        error = std::string("Could not open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    w->context = SDL_GL_CreateContext(w->window);
    if (!w->context) {
        error = std::string("No OpenGL 3.3 context: ") + SDL_GetError();
        SDL_DestroyWindow(w->window);
        // The destructor still runs when `w` goes out of scope here; clearing the pointer keeps it
        // from destroying the window a second time.
        w->window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window, w->context);
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    w->fullscreen = options.fullscreen;
    // Gives the sizes real values before the caller can ask for them.
    w->Measure();
    // SDL_TEXTINPUT events, which PumpEvents passes on as typed text, come only while text input
    // is on.
    SDL_StartTextInput();
    return w;
}

Window::~Window() {
    // The context goes before the window it was made for. Either may be null when Open gave up
    // halfway.
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    // The video subsystem stays up until the process ends: closing the display
    // unloads the GL driver, and a later window would load it again.
}

void Window::Measure() {
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    // SDL takes a fullscreen window to be as large as the screen once it has
    // asked for it, but without a window manager nobody resizes it: the X
    // server knows the size the window really has (X has no pixel scaling).
    // A windowed window is made at the size asked for, so only a fullscreen
    // one pays for the round trip to the server.
    int w = 0, h = 0;
    // The server's answer replaces both sizes, which makes the pixel scale 1. If it cannot be
    // asked, SDL's numbers stand.
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) && ServerWindowSize(window, w, h)) {
        windowWidth = drawableWidth = w;
        windowHeight = drawableHeight = h;
    }
    // A size of zero would make PixelScale divide by zero and give the picture no area, so every
    // side is at least 1.
    windowWidth = std::max(windowWidth, 1);
    windowHeight = std::max(windowHeight, 1);
    drawableWidth = std::max(drawableWidth, 1);
    drawableHeight = std::max(drawableHeight, 1);
}

// Drawable pixels per window unit: a 1280 wide window with a 2560 wide drawable gives 2.
Vector2 Window::PixelScale() const {
    return {static_cast<float>(drawableWidth) / static_cast<float>(windowWidth),
            static_cast<float>(drawableHeight) / static_cast<float>(windowHeight)};
}

// Drains SDL's queue. Quit is handled before `intercept` and cannot be swallowed; any other event
// goes no further once `intercept` returns true.
void Window::PumpEvents(World& world, const std::function<bool(const SDL_Event&)>& intercept) {
    // Mouse events are scaled below, so the sizes must be fresh before the first one is read.
    Measure();
    Input& input = world.GetInput();
    Vector2 scale = PixelScale();
    const float height = static_cast<float>(DrawableHeight());
    // Scales to pixels and flips y, as SDL counts down from the top and the world up from the
    // bottom. With a scale of 2 and a height of 1440, the point (100, 50) becomes (200, 1340).
    auto toScreen = [&](int x, int y) {
        return Vector2{static_cast<float>(x) * scale.x, height - static_cast<float>(y) * scale.y};
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            world.App().Quit();
            continue;
        }
        if (intercept && intercept(e)) continue;
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // A held key counts as one press, so the system's repeats are ignored. Repeated
                // letters still arrive through SDL_TEXTINPUT.
                if (e.key.repeat) break;
                if (auto key = KeyOf(e.key.keysym.scancode)) input.QueueKey(*key, e.type == SDL_KEYDOWN);
                break;
            case SDL_TEXTINPUT: input.QueueText(e.text.text); break;
            case SDL_MOUSEMOTION:
                input.QueueMouseMove(toScreen(e.motion.x, e.motion.y));
                // A movement has no origin, so it is scaled and its y negated, without the height
                // that toScreen adds.
                input.QueueMouseDelta({static_cast<float>(e.motion.xrel) * scale.x, -static_cast<float>(e.motion.yrel) * scale.y});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // SDL numbers left, middle and right as 1, 2 and 3, whereas the order here is
                // left, right, middle. Further buttons just shift down by one, so SDL's button 4
                // becomes index 3.
                int index = e.button.button == SDL_BUTTON_LEFT     ? 0
                            : e.button.button == SDL_BUTTON_RIGHT  ? 1
                            : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                   : e.button.button - 1;
                // Only indices 0 to 6 are added to Mouse0; a button beyond them is dropped before
                // the cast.
                if (index > 6) break;
                // The position is queued first so that the click lands where it happened, even if
                // no motion event came before it.
                input.QueueMouseMove(toScreen(e.button.x, e.button.y));
                input.QueueKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + index), e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL: input.QueueScroll(static_cast<float>(e.wheel.y)); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input.QueueFocus(true);
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.QueueFocus(false);
                break;
            default: break;
        }
    }
}

// Compares what the application wants with what was last applied, so SDL's fullscreen and cursor
// calls are made only on a change.
void Window::Sync(World& world) {
    Application& app = world.App();
    if (app.fullScreen != fullscreen) {
        fullscreen = app.fullScreen;
        SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    // The size the picture is drawn at, read every frame: resizes, screen
    // mode changes and a window manager's late answer all show here.
    Measure();
    const Input& input = world.GetInput();
    bool lock = input.LockState() == CursorLockMode::Locked;
    if (lock != locked) {
        locked = lock;
        // Relative mode hides the cursor and keeps reporting movement even where the pointer would
        // meet the screen's edge.
        SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE);
    }
    // A locked cursor stays hidden whatever the application asks; when the lock ends, this turns
    // true again if the cursor is meant to be visible.
    bool show = input.CursorVisible() && !lock;
    if (show != cursorShown) {
        cursorShown = show;
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }
    // Reported in drawable pixels, the same units as the mouse positions from PumpEvents.
    app.screenWidth = DrawableWidth();
    app.screenHeight = DrawableHeight();
    SDL_DisplayMode mode;
    // SDL gives a refresh rate of 0 when it does not know it; the application then keeps its
    // previous value.
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0 && mode.refresh_rate > 0)
        app.refreshRate = mode.refresh_rate;
}

// Shows the finished back buffer; with vsync on, this is where the frame may wait for the display.
void Window::Swap() { SDL_GL_SwapWindow(window); }

}  // namespace plat::desktop

// Xlib's headers define macros (None, Status, ...) that clash with our names,
// so they come in only here, after everything else.
#include <SDL_syswm.h>

namespace plat::desktop {
namespace {
// Writes `width` and `height` only when it returns true, so Measure can fall back on SDL's sizes.
bool ServerWindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL requires the caller's version in the struct and refuses the query without it.
    SDL_VERSION(&info.version);
    // A build with X11 support may still be running on another video driver, such as Wayland, so
    // the driver in use is checked before the X11 fields are read.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    if (attributes.width <= 0 || attributes.height <= 0) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
#else
    (void)window, (void)width, (void)height;
    // Without X11 support there is no server to ask, and Measure keeps SDL's sizes.
    return false;
#endif
}
}  // namespace
}  // namespace plat::desktop

// The session bus connection that SDL's video start-up opens is never freed
// by libdbus; leak checks of sanitizer builds leave it out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
