#pragma once
// Content files by path relative to the content folder. Asset types provide
//   static std::shared_ptr<T> LoadAsset(Assets&, const std::string& path);
// and are cached per world.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>

#include "platform/core/Reflection.h"

namespace plat {

class Log;

class Assets {
public:
    Assets(std::string contentDir, Log& log);
    ~Assets();
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    const std::string& ContentDir() const { return contentDir; }
    // Full file path of a content path; empty for absolute paths or ".." steps.
    std::string Resolve(const std::string& path) const;
    bool Exists(const std::string& path) const;
    std::optional<std::string> ReadText(const std::string& path) const;
    // Parsed JSON, cached; null when missing or malformed (logged).
    const Json* LoadJson(const std::string& path);
    // Content made in code (tests and tools) under a content path.
    void PutJson(const std::string& path, Json json);

    template <class T>
    std::shared_ptr<const T> Load(const std::string& path) {
        auto key = std::make_pair(std::type_index(typeid(T)), path);
        if (auto it = cache.find(key); it != cache.end()) return std::static_pointer_cast<const T>(it->second);
        std::shared_ptr<const T> asset = T::LoadAsset(*this, path);
        if (asset) cache[key] = asset;
        return asset;
    }
    template <class T>
    void Put(const std::string& path, std::shared_ptr<const T> asset) {
        cache[std::make_pair(std::type_index(typeid(T)), path)] = std::move(asset);
    }

    Log& GetLog() { return log; }

private:
    std::string contentDir;
    Log& log;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> cache;
    std::map<std::string, std::unique_ptr<Json>> jsonCache;
};

// {"asset": "path"} in scene data.
template <class T>
struct AssetRef {
    std::string path;
    std::shared_ptr<const T> asset;
    const T* Get() const { return asset.get(); }
    const T* operator->() const { return asset.get(); }
    const T& operator*() const { return *asset; }
    explicit operator bool() const { return static_cast<bool>(asset); }
    bool operator==(const AssetRef& o) const { return asset == o.asset; }
};

template <class T>
struct FieldCodec<AssetRef<T>> {
    static bool Read(const JsonFor<T>& j, AssetRef<T>& a, LoadContext& ctx) {
        a = {};
        if (j.is_null()) return true;
        if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string()) return false;
        a.path = j["asset"].template get<std::string>();
        a.asset = ctx.assets->Load<T>(a.path);
        if (!a.asset) ctx.Warn("missing asset " + a.path);
        return true;
    }
    static JsonFor<T> Write(const AssetRef<T>& a, SaveContext&) {
        if (a.path.empty()) return nullptr;
        return JsonFor<T>{{"asset", a.path}};
    }
};

// {"template": "path"}: a scene-object file that can be instantiated.
struct TemplateRef {
    std::string path;
    explicit operator bool() const { return !path.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

template <>
struct FieldCodec<TemplateRef> {
    static bool Read(const Json& j, TemplateRef& t, LoadContext& ctx);
    static Json Write(const TemplateRef& t, SaveContext&);
};

}  // namespace plat
