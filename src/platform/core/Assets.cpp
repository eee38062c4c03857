/*
 * Turns content paths into files under the content folder and serves parsed JSON from a cache.
 * Each file access goes through Resolve, whose empty result means the path was refused. LoadJson
 * asks the cache first, so what PutJson stored is found without a file. The TemplateRef codec
 * keeps only a path and loads nothing.
 */
#include "platform/core/Assets.h"

#include <nlohmann/json.hpp>

#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace plat {

Assets::Assets(std::string dir, Log& l) : contentDir(std::move(dir)), log(l) {}
Assets::~Assets() = default;

// Storing a path again frees its earlier Json, so a pointer LoadJson gave out for that path must
// not be used afterwards.
void Assets::PutJson(const std::string& path, Json json) { jsonCache[path] = std::make_unique<Json>(std::move(json)); }

Json FieldCodec<TemplateRef>::Write(const TemplateRef& t, SaveContext&) {
    if (t.path.empty()) return nullptr;
    return Json{{"template", t.path}};
}

std::string Assets::Resolve(const std::string& path) const {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return {};
    // Compares whole steps: "a/../b" is refused at its second step, while "a..b" is one step and
    // passes.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        std::string_view part(path.data() + start, (end == std::string::npos ? path.size() : end) - start);
        if (part == "..") return {};
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return contentDir + "/" + path;
}

bool Assets::Exists(const std::string& path) const {
    std::string full = Resolve(path);
    return !full.empty() && files::Exists(full);
}

std::optional<std::string> Assets::ReadText(const std::string& path) const {
    std::string full = Resolve(path);
    if (full.empty()) return std::nullopt;
    return files::ReadAll(full);
}

const Json* Assets::LoadJson(const std::string& path) {
    if (auto it = jsonCache.find(path); it != jsonCache.end()) return it->second.get();
    auto text = ReadText(path);
    if (!text) {
        log.Error("Content file " + path + " not found");
        return nullptr;
    }
    // With exceptions off, bad text yields a discarded value. Failures are not cached, so a later
    // call reads the file again.
    Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_discarded()) {
        log.Error("Content file " + path + " is not valid JSON");
        return nullptr;
    }
    auto owned = std::make_unique<Json>(std::move(parsed));
    const Json* raw = owned.get();
    jsonCache[path] = std::move(owned);
    return raw;
}


bool FieldCodec<TemplateRef>::Read(const Json& j, TemplateRef& t, LoadContext& ctx) {
    t = {};
    if (j.is_null()) return true;
    if (!j.is_object() || !j.contains("template") || !j["template"].is_string()) return false;
    t.path = j["template"].get<std::string>();
    // A missing file only warns and the path is kept; false is reserved for JSON of the wrong
    // shape.
    if (!ctx.assets->Exists(t.path)) ctx.Warn("template file " + t.path + " not found");
    return true;
}

}  // namespace plat
