/*
 * Resolves material values through two levels, first what was set on the material and then the
 * defaults in the built-in shader tables, and loads materials from JSON assets. Both levels are
 * keyed by the hash from PropertyToId, so access by name and by id meets in the same entry. When
 * scene data is read, FieldCodec::Read asks RenderAssets::LoadMaterial, which returns its cached
 * object or calls FromJson, and that must find the shader before it can fill in values. The cached
 * object is shared, so a change made to it reaches its other holders.
 */
#include "platform/render/Material.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace plat {

int PropertyToId(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (char c : name) {
        // Without the cast, bytes above 127 would be sign-extended where char is signed, and the
        // id would differ between platforms.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    // Clearing the top bit keeps the id non-negative as an int. Ids are compared without their
    // names, so two names with equal hashes would share one entry.
    return static_cast<int>(h & 0x7fffffffu);
}

namespace {

using K = PropertyKind;

// A Float default sits in x, which is where GetFloat reads it. The Shader objects below hold spans
// over these arrays, not copies, so the arrays must live as long as the shaders.
constexpr ShaderProperty kLit[] = {
    {"_BaseColor", K::Color, {1, 1, 1, 1}},       {"_BaseMap", K::Texture, {}},
    {"_BaseMap_ST", K::Vector, {1, 1, 0, 0}},     {"_EmissionColor", K::Color, {0, 0, 0, 1}},
    {"_EmissionMap", K::Texture, {}},             {"_Smoothness", K::Float, {0.2f, 0, 0, 0}},
};
constexpr ShaderProperty kUnlit[] = {
    {"_BaseColor", K::Color, {1, 1, 1, 1}},
    {"_BaseMap", K::Texture, {}},
    {"_BaseMap_ST", K::Vector, {1, 1, 0, 0}},
};
constexpr ShaderProperty kSkybox[] = {
    {"_SkyColor", K::Color, {0.32f, 0.45f, 0.68f, 1}},
    {"_HorizonColor", K::Color, {0.72f, 0.76f, 0.8f, 1}},
    {"_GroundColor", K::Color, {0.28f, 0.26f, 0.24f, 1}},
    {"_Exposure", K::Float, {1, 0, 0, 0}},
};
constexpr ShaderProperty kUi[] = {
    {"_Color", K::Color, {1, 1, 1, 1}},
    {"_MainTex", K::Texture, {}},
};
constexpr ShaderProperty kParticles[] = {
    {"_BaseColor", K::Color, {1, 1, 1, 1}},
    {"_BaseMap", K::Texture, {}},
    {"_Additive", K::Float, {0, 0, 0, 0}},
};

// Height-and-distance fog over the camera colour: a full-screen triangle
// (the per-camera values of the volume stack) or a blit through a material
// (its own colour, start, end and intensity).
constexpr ShaderProperty kHorizontalFog[] = {
    {"_BlitTexture", K::Texture, {}},
    {"_HorizontalFogDepthTexture", K::Texture, {}},
    {"_BlitScaleBias", K::Vector, {1, 1, 0, 0}},
    {"_FogColor", K::Color, {0.6f, 0.7f, 0.8f, 1}},
    {"_FogStart", K::Float, {10, 0, 0, 0}},
    {"_FogEnd", K::Float, {80, 0, 0, 0}},
    {"_Intensity", K::Float, {0, 0, 0, 0}},
    {"_FogIntensity", K::Float, {1, 0, 0, 0}},
    {"_DistanceScale", K::Float, {1, 0, 0, 0}},
    {"_DistancePower", K::Float, {1, 0, 0, 0}},
    {"_BaseHeight", K::Float, {0, 0, 0, 0}},
    {"_FogHeight", K::Float, {20, 0, 0, 0}},
    {"_HeightFeather", K::Float, {5, 0, 0, 0}},
    {"_HeightInfluence", K::Float, {1, 0, 0, 0}},
    {"_CameraForwardXZ", K::Vector, {0, 1, 0, 0}},
};
// A mirror surface: the reflection texture sampled at the pixel's place on
// the screen, tinted.
constexpr ShaderProperty kMirror[] = {
    {"_MirrorTex", K::Texture, {}, true},
    {"_BaseColor", K::Color, {1, 1, 1, 1}},
};

// Shader::Find hands out pointers into this array and materials keep them raw, which works because
// the array lasts for the whole program.
constexpr Shader kShaders[] = {
    Shader("Lit", kLit, 2000),
    Shader("Unlit", kUnlit, 2000),
    Shader("Skybox", kSkybox, 1000),
    Shader("UI", kUi, 3000),
    Shader("Particles", kParticles, 3000),
    Shader("HorizontalFog", kHorizontalFog, 3000),
    Shader("Mirror", kMirror, 2000),
};

}  // namespace

// The tables store names, not ids, so names are hashed one by one until a match.
const ShaderProperty* Shader::FindProperty(int id) const {
    for (auto& p : properties)
        if (PropertyToId(p.name) == id) return &p;
    return nullptr;
}

const Shader* Shader::Find(std::string_view name) {
    for (auto& s : kShaders)
        if (s.Name() == name) return &s;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Property storage

void PropertySet::Put(int id, std::string_view name, PropertyKind kind, Vector4 value,
                      std::shared_ptr<const Texture> texture) {
    // An id has one entry: setting it again replaces kind, value and texture together, so a float
    // set over a texture drops the texture.
    for (auto& p : properties)
        if (p.id == id) {
            // Setting by id passes an empty name, which must not erase the name stored by an
            // earlier call.
            if (!name.empty()) p.name = std::string(name);
            p.kind = kind;
            p.value = value;
            p.texture = std::move(texture);
            return;
        }
    properties.push_back(MaterialProperty{id, std::string(name), kind, value, std::move(texture)});
}

// The result points into the vector, so adding another property can leave it dangling; use it
// before the next set.
const MaterialProperty* PropertySet::Find(int id) const {
    for (auto& p : properties)
        if (p.id == id) return &p;
    return nullptr;
}

// A block has no shader to fall back on, so an id that was not set reads as zero.
float MaterialPropertyBlock::GetFloat(int id) const {
    auto* p = values.Find(id);
    return p ? p->value.x : 0.0f;
}
Vector4 MaterialPropertyBlock::GetVector(int id) const {
    auto* p = values.Find(id);
    return p ? p->value : Vector4{};
}
Color MaterialPropertyBlock::GetColor(int id) const {
    auto* p = values.Find(id);
    return p ? Color{p->value.x, p->value.y, p->value.z, p->value.w} : Color::Clear();
}
std::shared_ptr<const Texture> MaterialPropertyBlock::GetTexture(int id) const {
    auto* p = values.Find(id);
    return p ? p->texture : nullptr;
}

// ---------------------------------------------------------------------------
// Material

Material::Material(const Shader* s, std::string n) : name(std::move(n)), shader(s) {
    // SetShader does not repeat this step: a later change of shader leaves renderQueue as it was.
    if (shader) renderQueue = shader->RenderQueue();
}

float Material::GetFloat(int id) const { return GetVector(id).x; }

Vector4 Material::GetVector(int id) const {
    // A set value wins whatever its kind, and a texture entry gives a zero vector. With nothing
    // set, "_Smoothness" on a Lit material comes from the table as {0.2, 0, 0, 0}.
    if (auto* p = values.Find(id)) return p->value;
    if (shader)
        if (auto* d = shader->FindProperty(id)) return d->value;
    return {};
}

Color Material::GetColor(int id) const {
    Vector4 v = GetVector(id);
    return {v.x, v.y, v.z, v.w};
}

// The shader tables hold no texture objects, so null covers both a property that was not set and
// one set to null.
std::shared_ptr<const Texture> Material::GetTexture(int id) const {
    auto* p = values.Find(id);
    return p ? p->texture : nullptr;
}

bool Material::HasProperty(int id) const {
    return values.Find(id) || (shader && shader->FindProperty(id));
}

void Material::EnableKeyword(std::string_view keyword) {
    // The check keeps the list free of duplicates.
    if (!IsKeywordEnabled(keyword)) keywords.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    std::erase_if(keywords, [&](const std::string& k) { return k == keyword; });
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

void Material::CopyPropertiesFrom(const Material& other) {
    // The assignment below overwrites assetPath too, so it is saved first and put back after.
    // Otherwise this material would be written to scene data as the other one's asset.
    std::string path = assetPath;
    *this = other;
    assetPath = std::move(path);
}

std::shared_ptr<Material> Material::FromJson(const Json& json, const std::string& path, World& world) {
    Log& log = world.GetLog();
    // The type is checked before the string is read, because the JSON library throws on a
    // mismatch.
    if (!json.is_object() || !json.contains("shader") || !json["shader"].is_string()) {
        log.Error("Material " + path + " must be a JSON object with a \"shader\"");
        return nullptr;
    }
    const Shader* shader = Shader::Find(json["shader"].get<std::string>());
    if (!shader) {
        log.Error("Material " + path + " names an unknown shader '" + json["shader"].get<std::string>() + "'");
        return nullptr;
    }
    size_t slash = path.find_last_of('/');
    std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Cuts at the first dot, not the last: "Materials/Carpet.material.json" gives "Carpet".
    stem = stem.substr(0, stem.find('.'));
    auto m = std::make_shared<Material>(shader, stem);
    m->assetPath = path;
    // Comes after construction, which has already set the shader's own queue.
    if (json.contains("renderQueue") && json["renderQueue"].is_number_integer())
        m->renderQueue = json["renderQueue"].get<int>();
    if (json.contains("keywords") && json["keywords"].is_array())
        for (auto& k : json["keywords"])
            if (k.is_string()) m->EnableKeyword(k.get<std::string>());
    if (json.contains("properties") && json["properties"].is_object()) {
        for (auto& [name, value] : json["properties"].items()) {
            const ShaderProperty* declared = shader->FindProperty(PropertyToId(name));
            // The fourth number starts at 1, so a three-number colour such as [1, 0.9, 0.4] comes
            // out opaque.
            float v[4] = {0, 0, 0, 1};
            if (value.is_number()) {
                m->SetFloat(name, value.get<float>());
            } else if (value.is_string()) {
                auto texture = world.GetAssets().Load<Texture2D>(value.get<std::string>());
                if (!texture) log.Warn("Material " + path + ": missing texture " + value.get<std::string>());
                // A missing texture is still stored, as null: HasProperty is then true while
                // GetTexture returns null.
                m->SetTexture(name, texture);
            } else if (ReadFloats(value, v, 4) || ReadFloats(value, v, 3)) {
                // A name the shader does not declare is judged by its spelling: "_RimColor"
                // becomes a colour, "_RimScale" a vector. The stored numbers are the same either
                // way; the kind differs.
                bool isColor = declared ? declared->kind == PropertyKind::Color : name.find("Color") != std::string::npos;
                if (isColor) m->SetColor(name, Color{v[0], v[1], v[2], v[3]});
                else m->SetVector(name, Vector4{v[0], v[1], v[2], v[3]});
            } else {
                log.Warn("Material " + path + ": property " + name + " has an unreadable value");
            }
        }
    }
    return m;
}

// ---------------------------------------------------------------------------
// The world's render assets

RenderAssets::RenderAssets(World& w)
    : world(w), black(Texture2D::Solid("black", Color::Black())), white(Texture2D::Solid("white", Color::White())) {}

std::shared_ptr<Material> RenderAssets::LoadMaterial(const std::string& path) {
    if (auto it = materials.find(path); it != materials.end()) return it->second;
    const Json* json = world.GetAssets().LoadJson(path);
    std::shared_ptr<Material> m = json ? Material::FromJson(*json, path, world) : nullptr;
    // Failures are not cached, so the next request for the path tries again.
    if (m) materials.emplace(path, m);
    return m;
}

// False means the JSON has the wrong shape or there is no world. A well-formed reference whose
// material fails to load still returns true, with a warning and an empty slot.
bool FieldCodec<std::shared_ptr<Material>>::Read(const Json& j, std::shared_ptr<Material>& m, LoadContext& ctx) {
    m.reset();
    if (j.is_null()) return true;
    if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string() || !ctx.world) return false;
    std::string path = j["asset"].get<std::string>();
    m = ctx.world->State<RenderAssets>().LoadMaterial(path);
    if (!m) ctx.Warn("missing material " + path);
    return true;
}

Json FieldCodec<std::shared_ptr<Material>>::Write(const std::shared_ptr<Material>& m, SaveContext&) {
    // A material built in code has no path and is written as null. A copy made by
    // Renderer::Materials keeps its source's path, so it is written as that asset.
    if (!m || m->AssetPath().empty()) return nullptr;
    return Json{{"asset", m->AssetPath()}};
}

}  // namespace plat
