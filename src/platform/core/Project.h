#pragma once
// Project data from content/Project/: the product and company names, the
// build list, tags, layers, input axes, the fixed step, the execution order
// and the quality levels.
#include <map>
#include <string>
#include <vector>

#include "platform/core/Input.h"

namespace plat {

class Log;

struct ProjectSettings {
    std::string companyName;
    std::string productName;
    std::string version;  // the application version the title screen shows and the minimum-version check compares
    std::vector<std::string> buildScenes;  // "Assets/Scenes/Startup.scene", ...
    std::vector<std::string> tags{"Untagged"};
    std::vector<std::string> layerNames = std::vector<std::string>(32);
    std::vector<InputAxis> axes;
    double fixedDeltaTime = 0.02;
    double maximumDeltaTime = 0.333333;
    std::map<std::string, int, std::less<>> executionOrder;
    std::vector<std::string> qualityNames;
    int defaultQuality = 0;

    bool HasTag(std::string_view tag) const;
    int ExecutionOrderOf(std::string_view typeName) const;

    // Reads every file that exists; missing files keep the defaults.
    static ProjectSettings Load(const std::string& contentDir, Log& log);
};

}  // namespace plat
