// The game client. Until the desktop window exists it runs the game headless.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/World.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: vayle [--frames N]\n  Runs the game headless for N frames (default 600).\n");
            return 0;
        }
    }
    plat::WorldOptions options;
    options.contentDir = VAYLE_CONTENT_DIR;
    options.echoLog = true;
    plat::World world(options);
    world.MakeCurrent();
    world.Step(1);
    return 0;
}
