// Bakes the navigation mesh of each level: loads the scene headless, takes its
// static colliders and writes "<scene>.navmesh" beside the scene file. The
// game loads a baked mesh as it is when its hash still matches the scene, and
// builds one at load (logged) when it does not.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "platform/core/World.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavMesh.h"

namespace {

void PrintHelp() {
    std::printf(
        "Usage: vayle-navbake [--content DIR] [--check] SCENE...\n"
        "  Writes SCENE's navigation mesh beside it, with the .scene ending replaced by\n"
        "  .navmesh. SCENE is a content path such as \"Scenes/Levels/Level 0.scene\".\n"
        "  --content DIR   the content folder (default: this checkout's content)\n"
        "  --check         write nothing; fail when a baked mesh is missing or no longer\n"
        "                  matches its scene\n");
}

// The baked file is there and was made from the scene as it is now.
bool Check(const std::string& scene, const plat::nav::NavGeometry& geometry, const std::string& path) {
    // A file that cannot be opened leaves the stream failed, and the vector is then simply empty.
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto baked = plat::nav::NavMesh::FromFile(bytes);
    // The default settings in {} must be the same as those Bake passes to Build, or a mesh baked a
    // moment ago would count as out of date.
    if (baked && baked->Hash() == plat::nav::HashOf(geometry, {})) return true;
    // A file that exists but cannot be read as a mesh is reported as missing too, since baked is
    // empty in both cases.
    std::fprintf(stderr, "%s: the baked navigation mesh is %s; run the navmeshes build target\n", scene.c_str(),
                 baked ? "out of date" : "missing");
    return false;
}

// Each call makes its own World, so the colliders collected are those of a world that has loaded
// just this scene.
bool Bake(const std::string& contentDir, const std::string& scene, bool checkOnly) {
    plat::WorldOptions options;
    options.contentDir = contentDir;
    options.types = &game::GameTypes();
    plat::World world(options);
    world.MakeCurrent();
    if (!world.LoadSceneFileNow(scene)) {
        std::fprintf(stderr, "%s: the scene could not be loaded\n", scene.c_str());
        return false;
    }
    const plat::nav::NavGeometry geometry = plat::nav::CollectStaticGeometry(world);
    // The scene path is relative to the content folder: "Scenes/Levels/Level 0.scene" ends up
    // there as "Scenes/Levels/Level 0.navmesh".
    const std::string out = contentDir + "/" + plat::nav::NavMeshPathOf(scene);
    // Leaves before the build, so a check neither computes a mesh nor touches the file.
    if (checkOnly) return Check(scene, geometry, out);
    std::string error;
    auto mesh = plat::nav::NavMesh::Build(geometry, {}, error);
    if (!mesh) {
        std::fprintf(stderr, "%s: %s\n", scene.c_str(), error.c_str());
        return false;
    }
    const std::vector<uint8_t> bytes = mesh->FileBytes();
    // Opened only after the build has succeeded, because trunc empties the old file at once; a
    // scene that fails to build keeps its earlier mesh.
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing pushes the buffered bytes out while an error can still be reported. A failed open
    // or write shows up here as well, as the stream stays in its failed state.
    if (!file.flush()) {
        std::fprintf(stderr, "%s: cannot write\n", out.c_str());
        return false;
    }
    std::printf("%s: %d polygons\n", out.c_str(), mesh->PolygonCount());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string contentDir = VAYLE_CONTENT_DIR;
    std::vector<std::string> scenes;
    bool checkOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        }
        // Words that are not options are collected as scenes, so options and scenes may be mixed
        // in any order.
        if (arg == "--content" && i + 1 < argc) contentDir = argv[++i];
        else if (arg == "--check") checkOnly = true;
        else scenes.push_back(arg);
    }
    if (scenes.empty()) {
        PrintHelp();
        return 2;
    }
    bool ok = true;
    // Bake stands to the left of &&, so it runs for every scene even after a failure. If the
    // second of three fails, the third is still baked and the exit code is 1.
    for (const std::string& scene : scenes) ok = Bake(contentDir, scene, checkOnly) && ok;
    return ok ? 0 : 1;
}
