// The game client. The desktop window is not built yet, so the client runs
// the game headless: it loads the start-up scene and steps it on a fixed clock.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/GameTypes.h"
#include "platform/core/Format.h"
#include "platform/core/World.h"

namespace {
void PrintHelp() {
    std::printf(
        "Usage: vayle [--frames N] [--content DIR] [--data DIR]\n"
        "  Runs the game headless (no window yet) for N frames at 60 frames a second\n"
        "  (default 600), starting from the start-up scene, and prints what it loaded.\n");
}
}  // namespace

int main(int argc, char** argv) {
    plat::WorldOptions options;
    options.contentDir = VAYLE_CONTENT_DIR;
    options.memoryPrefs = false;
    options.echoLog = true;
    options.types = &game::GameTypes();
    int frames = 600;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        } else if (arg == "--frames") {
            auto n = plat::ParseInt32(next());
            if (!n || *n < 0) {
                std::fprintf(stderr, "--frames needs a whole number\n");
                return 2;
            }
            frames = *n;
        } else if (arg == "--content") {
            options.contentDir = next();
        } else if (arg == "--data") {
            options.dataDir = next();
        } else if (arg != "--headless") {
            std::fprintf(stderr, "Unknown option %s\n", arg.c_str());
            PrintHelp();
            return 2;
        }
    }
    if (options.dataDir.empty()) {
        const char* home = std::getenv("XDG_DATA_HOME");
        std::string base = home && *home ? home : std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/.local/share";
        options.dataDir = base + "/" + options.companyName + "/" + options.productName;
    }
    std::printf("Running headless (the desktop window is not built yet) for %d frames.\n", frames);
    plat::World world(options);
    world.MakeCurrent();
    if (!world.LoadSceneNow("Startup")) return 1;
    for (int i = 0; i < frames && !world.QuitRequested(); ++i) world.Frame(1.0 / 60.0);
    std::printf("Scene after %d frames: %s\n", frames, world.ActiveScene().name.c_str());
    return 0;
}
