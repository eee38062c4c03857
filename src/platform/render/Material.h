#pragma once
// Shaders, materials and per-renderer property blocks.
//
// The shaders are ours and built in: each names its properties and their
// defaults. A material is a shader plus property values and keywords; a
// material asset is a JSON file,
//   {"shader": "Lit", "properties": {"_BaseColor": [1, 0.9, 0.4, 1],
//    "_BaseMap": "Textures/Wallpaper.png", "_BaseMap_ST": [0.5, 0.5, 0, 0]},
//    "keywords": ["_EMISSION"]}
// with colours in sRGB as authored. One world shares one Material object
// per asset path (RenderAssets); renderers copy it when asked for their own.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/render/Texture.h"

namespace plat {

class World;

// A property's id: a hash of its name, the same in every run and world.
int PropertyToId(std::string_view name);

enum class PropertyKind { Float, Vector, Color, Texture };

struct ShaderProperty {
    std::string_view name;
    PropertyKind kind;
    Vector4 value;           // default (colours as r, g, b, a)
    bool blackTexture = false;  // a texture property whose default is black
};

class Shader {
public:
    constexpr Shader(std::string_view name, std::span<const ShaderProperty> properties, int renderQueue)
        : name(name), properties(properties), renderQueue(renderQueue) {}

    std::string_view Name() const { return name; }
    std::span<const ShaderProperty> Properties() const { return properties; }
    const ShaderProperty* FindProperty(int id) const;
    int RenderQueue() const { return renderQueue; }

    // One of the shaders we write ("Lit", "Unlit", "Skybox", "UI",
    // "Particles", "HorizontalFog", "Mirror"), or null.
    static const Shader* Find(std::string_view name);

private:
    std::string_view name;
    std::span<const ShaderProperty> properties;
    int renderQueue;
};

struct MaterialProperty {
    int id = 0;
    std::string name;  // empty when set by id for a name the shader does not declare
    PropertyKind kind = PropertyKind::Float;
    Vector4 value;
    std::shared_ptr<const Texture> texture;
};

// Property values by id: the storage of materials and property blocks.
class PropertySet {
public:
    void SetFloat(int id, float v) { Put(id, {}, PropertyKind::Float, {v, 0, 0, 0}, nullptr); }
    void SetVector(int id, Vector4 v) { Put(id, {}, PropertyKind::Vector, v, nullptr); }
    void SetColor(int id, Color c) { Put(id, {}, PropertyKind::Color, {c.r, c.g, c.b, c.a}, nullptr); }
    void SetTexture(int id, std::shared_ptr<const Texture> t) {
        Put(id, {}, PropertyKind::Texture, {}, std::move(t));
    }
    void SetFloat(std::string_view name, float v) { Put(PropertyToId(name), name, PropertyKind::Float, {v, 0, 0, 0}, nullptr); }
    void SetVector(std::string_view name, Vector4 v) { Put(PropertyToId(name), name, PropertyKind::Vector, v, nullptr); }
    void SetColor(std::string_view name, Color c) {
        Put(PropertyToId(name), name, PropertyKind::Color, {c.r, c.g, c.b, c.a}, nullptr);
    }
    void SetTexture(std::string_view name, std::shared_ptr<const Texture> t) {
        Put(PropertyToId(name), name, PropertyKind::Texture, {}, std::move(t));
    }

    const MaterialProperty* Find(int id) const;
    const MaterialProperty* Find(std::string_view name) const { return Find(PropertyToId(name)); }
    const std::vector<MaterialProperty>& All() const { return properties; }
    bool Empty() const { return properties.empty(); }
    void Clear() { properties.clear(); }

private:
    void Put(int id, std::string_view name, PropertyKind kind, Vector4 value, std::shared_ptr<const Texture> texture);
    std::vector<MaterialProperty> properties;
};

// Per-renderer overrides applied at draw time without copying the material.
class MaterialPropertyBlock {
public:
    PropertySet values;

    void SetFloat(std::string_view name, float v) { values.SetFloat(name, v); }
    void SetFloat(int id, float v) { values.SetFloat(id, v); }
    void SetVector(std::string_view name, Vector4 v) { values.SetVector(name, v); }
    void SetVector(int id, Vector4 v) { values.SetVector(id, v); }
    void SetColor(std::string_view name, Color c) { values.SetColor(name, c); }
    void SetColor(int id, Color c) { values.SetColor(id, c); }
    void SetTexture(std::string_view name, std::shared_ptr<const Texture> t) { values.SetTexture(name, std::move(t)); }
    void SetTexture(int id, std::shared_ptr<const Texture> t) { values.SetTexture(id, std::move(t)); }
    float GetFloat(int id) const;
    Vector4 GetVector(int id) const;
    Color GetColor(int id) const;
    std::shared_ptr<const Texture> GetTexture(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(PropertyToId(name)); }
    Vector4 GetVector(std::string_view name) const { return GetVector(PropertyToId(name)); }
    Color GetColor(std::string_view name) const { return GetColor(PropertyToId(name)); }
    std::shared_ptr<const Texture> GetTexture(std::string_view name) const { return GetTexture(PropertyToId(name)); }
    bool IsEmpty() const { return values.Empty(); }
    void Clear() { values.Clear(); }
};

enum class GlobalIlluminationFlags { None, RealtimeEmissive, BakedEmissive, EmissiveIsBlack };

class Material {
public:
    explicit Material(const Shader* shader, std::string name = {});
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    std::string name;
    GlobalIlluminationFlags globalIlluminationFlags = GlobalIlluminationFlags::EmissiveIsBlack;  // stored only

    const Shader* GetShader() const { return shader; }
    void SetShader(const Shader* s) { shader = s; }
    const std::string& AssetPath() const { return assetPath; }

    // Values: what was set, else the shader's default, else zero.
    float GetFloat(int id) const;
    Vector4 GetVector(int id) const;
    Color GetColor(int id) const;
    std::shared_ptr<const Texture> GetTexture(int id) const;  // null: the shader's default
    float GetFloat(std::string_view n) const { return GetFloat(PropertyToId(n)); }
    Vector4 GetVector(std::string_view n) const { return GetVector(PropertyToId(n)); }
    Color GetColor(std::string_view n) const { return GetColor(PropertyToId(n)); }
    std::shared_ptr<const Texture> GetTexture(std::string_view n) const { return GetTexture(PropertyToId(n)); }
    bool HasProperty(int id) const;
    bool HasProperty(std::string_view n) const { return HasProperty(PropertyToId(n)); }

    void SetFloat(int id, float v) { values.SetFloat(id, v); }
    void SetVector(int id, Vector4 v) { values.SetVector(id, v); }
    void SetColor(int id, Color c) { values.SetColor(id, c); }
    void SetTexture(int id, std::shared_ptr<const Texture> t) { values.SetTexture(id, std::move(t)); }
    void SetFloat(std::string_view n, float v) { values.SetFloat(n, v); }
    void SetVector(std::string_view n, Vector4 v) { values.SetVector(n, v); }
    void SetColor(std::string_view n, Color c) { values.SetColor(n, c); }
    void SetTexture(std::string_view n, std::shared_ptr<const Texture> t) { values.SetTexture(n, std::move(t)); }
    const PropertySet& Values() const { return values; }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::vector<std::string>& Keywords() const { return keywords; }

    // Draw order: below 2500 opaque, from 2500 up after the sky, 3000 and up
    // blended back to front.
    int renderQueue = 2000;
    bool IsTransparent() const { return renderQueue >= 3000; }

    // Everything but the asset path, from another material.
    void CopyPropertiesFrom(const Material& other);

    // Builds a material from asset JSON; null (and a log line) when malformed.
    static std::shared_ptr<Material> FromJson(const Json& json, const std::string& path, World& world);

private:
    const Shader* shader = nullptr;
    PropertySet values;
    std::vector<std::string> keywords;
    std::string assetPath;
};

// The world's render assets: one shared Material per asset path, and the
// built-in textures.
class RenderAssets {
public:
    explicit RenderAssets(World& world);

    std::shared_ptr<Material> LoadMaterial(const std::string& path);
    const std::shared_ptr<Texture2D>& BlackTexture() const { return black; }
    const std::shared_ptr<Texture2D>& WhiteTexture() const { return white; }

private:
    World& world;
    std::unordered_map<std::string, std::shared_ptr<Material>> materials;
    std::shared_ptr<Texture2D> black, white;
};

// Material slots in scene data: {"asset": "Materials/Carpet.material.json"}.
template <>
struct FieldCodec<std::shared_ptr<Material>> {
    static bool Read(const Json& j, std::shared_ptr<Material>& m, LoadContext& ctx);
    static Json Write(const std::shared_ptr<Material>& m, SaveContext&);
};

}  // namespace plat
