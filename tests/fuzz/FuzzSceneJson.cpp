// Scene and template data: the bytes as a JSON scene, built into a world
// that knows every component type of the game.
#include <cstdint>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "platform/core/SceneBuilder.h"
#include "platform/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<plat::World> world;
    static int uses = 0;
    if (!world || ++uses % 64 == 0) {
        world.reset();
        plat::WorldOptions options;
        options.types = &game::GameTypes();
        world = std::make_unique<plat::World>(options);
    }
    world->MakeCurrent();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    // As a template the scene can instance, and as the list of a scene.
    world->GetAssets().PutJson("Templates/Fuzz.json", json);
    const nlohmann::json& objects = json.is_object() && json.contains("objects") ? json["objects"] : json;
    if (auto* built = plat::BuildObjects(*world, objects, "Scenes/Fuzz.scene", nullptr, nullptr, nullptr, false))
        world->Destroy(built);
    world->Step(1);
    return 0;
}
