#pragma once
// The levels of the build list and the exit lists each of them reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/world/Item.h"

namespace leveltest {

// The levels of the build list (the scenes under Scenes/Levels/), by name,
// in build order.
inline std::vector<std::string> BuildListLevels() {
    std::ifstream in(std::string(CONTENT_DIR) + "/Project/build.json");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> out;
    constexpr std::string_view kFolder = "Assets/Scenes/Levels/";
    const nlohmann::json build = nlohmann::json::parse(text.str());
    for (const auto& entry : build["scenes"]) {
        const std::string path = entry.get<std::string>();
        if (path.rfind(kFolder, 0) != 0) continue;
        out.push_back(std::filesystem::path(path).stem().string());
    }
    return out;
}

inline std::string SceneFileOf(const std::string& level) {
    return std::string(CONTENT_DIR) + "/Scenes/Levels/" + level + ".scene";
}

inline bool SceneExists(const std::string& level) { return std::filesystem::exists(SceneFileOf(level)); }

// The level a next-level key names: "Scenes/Levels/Level 1" -> "Level 1".
inline std::string LevelOfKey(const std::string& key) { return std::filesystem::path(key).stem().string(); }

// Every level of the build list ships its scene: a missing one fails the
// check that needs it.
inline bool Present(const std::string& level) {
    const bool exists = SceneExists(level);
    EXPECT_TRUE(exists) << level << " has no scene file";
    return exists;
}

// The editor list of an exit that the level with this scene name reads.
inline const std::vector<std::string>* ExitListIn(const game::Item& item, const std::string& scene) {
    using game::Item;
    static const std::pair<const char*, std::vector<std::string> Item::*> kRows[] = {
        {"Level 0", &Item::levelsToLoadWhenInLevel0},        {"Level -0", &Item::levelsToLoadWhenInLevelMinus0},
        {"Level 1", &Item::levelsToLoadWhenInLevel1},        {"Level 2", &Item::levelsToLoadWhenInLevel2},
        {"Level 3", &Item::levelsToLoadWhenInLevel3},        {"Level 4", &Item::levelsToLoadWhenInLevel4},
        {"Level 6", &Item::levelsToLoadWhenInLevel6},        {"Level 12", &Item::levelsToLoadWhenInLevel12},
        {"Level 19", &Item::levelsToLoadWhenInLevel19},      {"Level 69", &Item::levelsToLoadWhenInLevel69},
        {"Level 202", &Item::levelsToLoadWhenInLevel202},    {"Level Fun =)", &Item::levelsToLoadWhenInLevelFun},
        {"The Manila Room", &Item::levelsToLoadWhenInManilaRoom}, {"The Hub", &Item::levelsToLoadWhenInTheHub},
        {"Entity Test", &Item::levelsToLoadWhenInEntityTest},
    };
    for (const auto& [name, list] : kRows)
        if (scene == name) return &(item.*list);
    return nullptr;
}

// A test name from a level name: "Level Fun =)" -> "LevelFun", "Level -0" -> "LevelMinus0".
inline std::string TestNameOf(const std::string& level) {
    std::string out;
    for (char c : level) {
        if (c == '-') out += "Minus";
        else if (std::isalnum(static_cast<unsigned char>(c))) out += c;
    }
    return out;
}

}  // namespace leveltest
