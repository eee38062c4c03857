/*
 * Builds one ProjectSettings from the JSON files under Project/, with a ReadSection call for each
 * file. The lambda of each section writes straight into the shared result, which starts out with
 * the defaults, so a missing or broken file costs only its own settings. No section reads what
 * another has set, so their order does not matter.
 */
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
    // A type without an entry has order 0, the same as one listed with 0.
    return it == executionOrder.end() ? 0 : it->second;
}

namespace {
std::optional<nlohmann::json> ReadJson(const std::string& path, Log& log) {
    auto text = files::ReadAll(path);
    // When no text comes back, nothing is logged here and the section keeps its defaults; only
    // text that fails to parse is reported as an error.
    if (!text) return std::nullopt;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded()) {
        log.Error("Project file " + path + " is not valid JSON");
        return std::nullopt;
    }
    return j;
}

// Anything but an array gives no keys. An entry that is not a string or has an unknown name is
// logged and left out, and the rest of the list still counts.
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
// Reads one settings file and hands it to `apply`; a value of the wrong
// type stops that file alone, with its name in the log, and the defaults
// stand for what it did not set.
template <class Apply>
void ReadSection(const std::string& path, Log& log, Apply&& apply) {
    auto j = ReadJson(path, log);
    if (!j) return;
    try {
        // The settings are filled in place, so whatever was assigned before an exception stays. If
        // "version" in product.json is a number, the company and product names read before it are
        // kept.
        apply(*j);
    } catch (const nlohmann::json::exception& e) {
        log.Error("Project file " + path + " has a value of the wrong type: " + e.what());
    }
}
}  // namespace

ProjectSettings ProjectSettings::Load(const std::string& dir, Log& log) {
    ProjectSettings p;
    const std::string base = dir + "/Project/";
    ReadSection(base + "product.json", log, [&](const nlohmann::json& j) {
        // value() returns the current default when the key is absent, but throws when the type is
        // wrong or the root is not an object; ReadSection catches that.
        p.companyName = j.value("companyName", p.companyName);
        p.productName = j.value("productName", p.productName);
        p.version = j.value("version", p.version);
    });
    ReadSection(base + "build.json", log, [&](const nlohmann::json& j) {
        if (!j.contains("scenes")) return;
        for (auto& s : j.at("scenes"))
            if (s.is_string()) p.buildScenes.push_back(s.get<std::string>());
    });
    ReadSection(base + "tags.json", log, [&](const nlohmann::json& j) {
        if (!j.is_array()) return;
        // The file's list replaces the default one. Clearing comes after the array check, so a
        // file of another shape leaves "Untagged" in place.
        p.tags.clear();
        for (auto& t : j)
            if (t.is_string()) p.tags.push_back(t.get<std::string>());
        // Keeps "Untagged" available whatever the file says: ["Player"] becomes ["Untagged",
        // "Player"]. If the file lists it, its position there is kept.
        if (!p.HasTag("Untagged")) p.tags.insert(p.tags.begin(), "Untagged");
    });
    ReadSection(base + "layers.json", log, [&](const nlohmann::json& j) {
        if (!j.contains("names")) return;
        // The keys are layer numbers as text, so {"8": "Water"} sets entry 8. For an array,
        // items() gives the positions as keys, so a plain list of names works as well.
        for (auto& [k, v] : j.at("names").items()) {
            int index = std::atoi(k.c_str());
            // Keeps the index inside the 32 preset entries; a key such as "32" is ignored.
            if (index >= 0 && index < 32 && v.is_string()) p.layerNames[static_cast<size_t>(index)] = v.get<std::string>();
        }
    });
    ReadSection(base + "input.json", log, [&](const nlohmann::json& j) {
        if (!j.contains("axes")) return;
        for (auto& a : j.at("axes")) {
            if (!a.is_object() || !a.contains("name")) continue;
            InputAxis axis;
            // A name that is not a string throws and ends this file, but the axes pushed before it
            // remain.
            axis.name = a.at("name").get<std::string>();
            if (a.contains("positive")) axis.positive = Keys(a.at("positive"), log);
            if (a.contains("negative")) axis.negative = Keys(a.at("negative"), log);
            p.axes.push_back(std::move(axis));
        }
    });
    ReadSection(base + "time.json", log, [&](const nlohmann::json& j) {
        p.fixedDeltaTime = j.value("fixedDeltaTime", p.fixedDeltaTime);
        p.maximumDeltaTime = j.value("maximumDeltaTime", p.maximumDeltaTime);
    });
    ReadSection(base + "executionOrder.json", log, [&](const nlohmann::json& j) {
        if (!j.is_object()) return;
        for (auto& [k, v] : j.items())
            if (v.is_number_integer()) p.executionOrder[k] = v.get<int>();
    });
    ReadSection(base + "quality.json", log, [&](const nlohmann::json& j) {
        if (j.contains("levels"))
            for (auto& l : j.at("levels"))
                if (l.is_string()) p.qualityNames.push_back(l.get<std::string>());
        p.defaultQuality = j.value("default", 0);
    });
    return p;
}

}  // namespace plat
