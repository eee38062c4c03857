/*
 * Keeps typed values in a map that the constructor fills from the JSON file and Flush writes back
 * as a whole. Each stored entry is an object with a type letter "t" and the value "v", so ints and
 * floats stay distinct across a save and load. Setters and deletes change only the map and the
 * dirty flag; the disk waits for Flush.
 */
#include "platform/core/Prefs.h"

#include <nlohmann/json.hpp>

#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace plat {

Prefs::Prefs(std::string filePath, Log& log) : path(std::move(filePath)), log(log) { Load(); }

void Prefs::Load() {
    if (path.empty() || !files::Exists(path)) return;
    auto text = files::ReadAll(path);
    // The last argument turns parse exceptions off. A failed read becomes empty text, which is
    // discarded just like broken JSON, so both end in the warning below.
    auto j = nlohmann::json::parse(text ? *text : std::string(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        log.Warn("Preferences file is damaged; starting with defaults");
        return;
    }
    for (auto& [key, entry] : j.items()) {
        if (!entry.is_object() || !entry.contains("t") || !entry.contains("v")) continue;
        std::string t = entry["t"].is_string() ? entry["t"].get<std::string>() : "";
        const auto& v = entry["v"];
        // The letter and the JSON type must agree, or this entry alone is skipped: "i" with 1.5 is
        // dropped, while "f" with 2 loads as 2.0.
        if (t == "i" && v.is_number_integer()) values[key] = v.get<int32_t>();
        else if (t == "f" && v.is_number()) values[key] = v.get<float>();
        else if (t == "s" && v.is_string()) values[key] = v.get<std::string>();
    }
}

bool Prefs::HasKey(std::string_view key) const { return values.find(key) != values.end(); }

int32_t Prefs::GetInt(std::string_view key, int32_t fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    // No conversion between types: after SetFloat("a", 1), GetInt("a", 5) returns 5, although
    // HasKey("a") is true.
    if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
    return fallback;
}

float Prefs::GetFloat(std::string_view key, float fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}

std::string Prefs::GetString(std::string_view key, std::string_view fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return std::string(fallback);
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(fallback);
}

void Prefs::SetInt(std::string_view key, int32_t v) {
    // Replaces the type along with the value, so a key that held a string becomes an int.
    values.insert_or_assign(std::string(key), v);
    dirty = true;
}
void Prefs::SetFloat(std::string_view key, float v) {
    values.insert_or_assign(std::string(key), v);
    dirty = true;
}
void Prefs::SetString(std::string_view key, std::string_view v) {
    values.insert_or_assign(std::string(key), std::string(v));
    dirty = true;
}
void Prefs::DeleteKey(std::string_view key) {
    auto it = values.find(key);
    // Deleting an absent key leaves the dirty flag alone and so causes no file write.
    if (it == values.end()) return;
    values.erase(it);
    dirty = true;
}
void Prefs::DeleteAll() {
    values.clear();
    dirty = true;
}

void Prefs::Flush() {
    if (!dirty) return;
    dirty = false;
    // A memory-only store stops here with the flag already cleared, so Dirty turns false for it
    // too.
    if (path.empty()) return;
    nlohmann::json j = nlohmann::json::object();
    for (auto& [key, value] : values) {
        if (auto* i = std::get_if<int32_t>(&value)) j[key] = {{"t", "i"}, {"v", *i}};
        else if (auto* f = std::get_if<float>(&value)) j[key] = {{"t", "f"}, {"v", *f}};
        else j[key] = {{"t", "s"}, {"v", std::get<std::string>(value)}};
    }
    std::string err = files::WriteAllAtomic(path, j.dump(1));
    if (!err.empty()) log.Error("Could not save preferences: " + err);
}

}  // namespace plat
