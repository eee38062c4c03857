#include "platform/core/Project.h"

#include <nlohmann/json.hpp>

#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace plat {

bool ProjectSettings::HasTag(std::string_view tag) const {
    for (auto& t : tags)
        if (t == tag) return true;
    return false;
}

int ProjectSettings::ExecutionOrderOf(std::string_view typeName) const {
    auto it = executionOrder.find(typeName);
    return it == executionOrder.end() ? 0 : it->second;
}

namespace {
std::optional<nlohmann::json> ReadJson(const std::string& path, Log& log) {
    auto text = files::ReadAll(path);
    if (!text) return std::nullopt;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded()) {
        log.Error("Project file " + path + " is not valid JSON");
        return std::nullopt;
    }
    return j;
}

std::vector<KeyCode> Keys(const nlohmann::json& list, Log& log) {
    std::vector<KeyCode> out;
    if (!list.is_array()) return out;
    for (auto& k : list) {
        auto key = k.is_string() ? ParseKeyName(k.get<std::string>()) : std::nullopt;
        if (key) out.push_back(*key);
        else log.Error("Unknown key name in input settings");
    }
    return out;
}
}  // namespace

ProjectSettings ProjectSettings::Load(const std::string& dir, Log& log) {
    ProjectSettings p;
    const std::string base = dir + "/Project/";
    if (auto j = ReadJson(base + "product.json", log)) {
        p.companyName = j->value("companyName", p.companyName);
        p.productName = j->value("productName", p.productName);
    }
    if (auto j = ReadJson(base + "build.json", log); j && j->contains("scenes"))
        for (auto& s : (*j)["scenes"])
            if (s.is_string()) p.buildScenes.push_back(s.get<std::string>());
    if (auto j = ReadJson(base + "tags.json", log); j && j->is_array()) {
        p.tags.clear();
        for (auto& t : *j)
            if (t.is_string()) p.tags.push_back(t.get<std::string>());
        if (!p.HasTag("Untagged")) p.tags.insert(p.tags.begin(), "Untagged");
    }
    if (auto j = ReadJson(base + "layers.json", log); j && j->contains("names"))
        for (auto& [k, v] : (*j)["names"].items()) {
            int index = std::atoi(k.c_str());
            if (index >= 0 && index < 32 && v.is_string()) p.layerNames[static_cast<size_t>(index)] = v.get<std::string>();
        }
    if (auto j = ReadJson(base + "input.json", log); j && j->contains("axes"))
        for (auto& a : (*j)["axes"]) {
            if (!a.is_object() || !a.contains("name")) continue;
            InputAxis axis;
            axis.name = a["name"].get<std::string>();
            if (a.contains("positive")) axis.positive = Keys(a["positive"], log);
            if (a.contains("negative")) axis.negative = Keys(a["negative"], log);
            p.axes.push_back(std::move(axis));
        }
    if (auto j = ReadJson(base + "time.json", log)) {
        p.fixedDeltaTime = j->value("fixedDeltaTime", p.fixedDeltaTime);
        p.maximumDeltaTime = j->value("maximumDeltaTime", p.maximumDeltaTime);
    }
    if (auto j = ReadJson(base + "executionOrder.json", log); j && j->is_object())
        for (auto& [k, v] : j->items())
            if (v.is_number_integer()) p.executionOrder[k] = v.get<int>();
    if (auto j = ReadJson(base + "quality.json", log)) {
        if (j->contains("levels"))
            for (auto& l : (*j)["levels"])
                if (l.is_string()) p.qualityNames.push_back(l.get<std::string>());
        p.defaultQuality = j->value("default", 0);
    }
    return p;
}

}  // namespace plat
