/*
 * Assembles the desktop backends around one world and drives them frame by frame. Open builds them
 * in dependency order: window and OpenGL context, function loading, renderer, ImGui, then the UI
 * and overlay that draw through the renderer's callbacks. Frame pumps input, runs the world and
 * swaps, while DrawOverlay is called back by the renderer at the end of its frame. The destructor
 * takes the parts down while the context they need still exists, so the world must outlive the
 * client.
 */
#include "platform/desktop/DesktopClient.h"

#include <GL/glew.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "platform/core/World.h"
#include "platform/desktop/AlAudio.h"
#include "platform/desktop/DevOverlay.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/UiRenderer.h"
#include "platform/desktop/Window.h"
#include "platform/render/RenderPipeline.h"

namespace plat::desktop {

DesktopClient::DesktopClient(World& w) : world(w) {}

std::unique_ptr<DesktopClient> DesktopClient::Open(World& world, const ClientOptions& options, std::string& error) {
    WindowOptions wo;
    wo.title = world.Project().productName;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    wo.vsync = options.vsync;
    // From here an early return destroys the partly built client, so the destructor has to cope
    // with parts that are still null.
    std::unique_ptr<DesktopClient> c(new DesktopClient(world));
    c->window = Window::Open(wo, error);
    if (!c->window) return nullptr;
    glewExperimental = GL_TRUE;
    GLenum glew = glewInit();
    if (glew != GLEW_OK) {
        error = std::string("OpenGL functions could not be loaded: ") +
                reinterpret_cast<const char*>(glewGetErrorString(glew));
        return nullptr;
    }
    // Loading the functions can leave an OpenGL error behind; the queue is emptied so that it is
    // not blamed on later calls.
    while (glGetError() != GL_NO_ERROR) {
    }
    world.App().headless = false;
    world.App().fullScreen = options.fullscreen;
    c->window->Sync(world);

    c->renderer = std::make_unique<GlRenderer>(world, world.GetAssets(), world.GetLog());
    if (!c->renderer->Ok()) {
        error = "The renderer's shaders do not compile on this OpenGL";
        return nullptr;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Tells the destructor that there is an ImGui context to shut down; a failure before this
    // point leaves it false.
    c->imgui = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(c->window->Handle(), c->window->GlContext());
    ImGui_ImplOpenGL3_Init("#version 330 core");

    c->ui = std::make_unique<UiRenderer>(world, c->renderer->Images());
    c->overlay = std::make_unique<DevOverlay>(world, *c->renderer);
    // The callbacks hold a bare pointer. That works because the client is neither copied nor moved
    // and releases the renderer in its own destructor.
    DesktopClient* self = c.get();
    c->renderer->drawOverlay = [self](int w, int h) { self->DrawOverlay(w, h); };
    c->renderer->buildWorldUi = [self](std::vector<WorldUiBatch>& out) { self->ui->DrawWorld(out); };
    world.State<RenderPipeline>().SetBackend(c->renderer.get());
    if (options.audio) c->audio = std::make_unique<AlAudio>(world);
    return c;
}

// The pipeline is detached only if it still points at this renderer. The UI and overlay refer to
// the renderer, and OpenGL objects need the context, so the window goes last.
DesktopClient::~DesktopClient() {
    if (auto* pipeline = world.FindState<RenderPipeline>(); pipeline && renderer && pipeline->Backend() == renderer.get())
        pipeline->SetBackend(nullptr);
    audio.reset();
    overlay.reset();
    ui.reset();
    if (imgui) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    renderer.reset();
    window.reset();
}

void DesktopClient::DrawOverlay(int width, int height) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // SDL's own idea of the window's size can be the screen's (a fullscreen
    // request no window manager carried out); draw at the measured size.
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {static_cast<float>(window->WindowWidth()), static_cast<float>(window->WindowHeight())};
    io.DisplayFramebufferScale = {window->PixelScale().x, window->PixelScale().y};
    ImGui::NewFrame();
    ui->Draw(*ImGui::GetBackgroundDrawList(), width, height, window->PixelScale());
    // Called even while the overlay is hidden, because it keeps the frame-time average going.
    overlay->Draw(lastDt);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool DesktopClient::Frame(double dt, bool capture) {
    lastDt = dt;
    ImGuiIO& io = ImGui::GetIO();
    // ImGui sees the event first. The callback then answers true when the overlay or the UI took
    // it.
    window->PumpEvents(world, [&](const SDL_Event& e) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F3 && !e.key.repeat) {
            overlay->visible = !overlay->visible;
            return true;
        }
        bool mouse = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEWHEEL ||
                     e.type == SDL_MOUSEMOTION;
        bool keys = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
        if (overlay->visible && ((mouse && io.WantCaptureMouse) || (keys && io.WantCaptureKeyboard))) return true;
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
            // Window coordinates run down from the top, UI pixels up from the bottom. With scale 2
            // and a drawable height of 1440, a click at y 100 lands at 1440 - 200 = 1240.
            Vector2 s = window->PixelScale();
            Vector2 at{static_cast<float>(e.button.x) * s.x,
                       static_cast<float>(window->DrawableHeight()) - static_cast<float>(e.button.y) * s.y};
            if (ui->Press(at)) return true;
        }
        return false;
    });
    window->Sync(world);
    world.Frame(dt);
    // Read before the swap, since the back buffer's contents are undefined afterwards.
    if (capture) captured = renderer->ReadScreen();
    window->Swap();
    return !world.QuitRequested();
}

}  // namespace plat::desktop
