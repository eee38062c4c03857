#pragma once
// Textures: content images, the built-in 1x1 black and white, and render
// textures that cameras and passes draw into. Headless runs keep names,
// sizes and descriptions; the desktop renderer makes the GPU objects.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/math/Color.h"

namespace plat {

class Assets;

enum class FilterMode { Point, Bilinear };
constexpr auto EnumEntries(FilterMode*) {
    return std::array{std::pair{std::string_view("Point"), FilterMode::Point},
                      std::pair{std::string_view("Bilinear"), FilterMode::Bilinear}};
}
enum class TextureWrapMode { Repeat, Clamp };
constexpr auto EnumEntries(TextureWrapMode*) {
    return std::array{std::pair{std::string_view("Repeat"), TextureWrapMode::Repeat},
                      std::pair{std::string_view("Clamp"), TextureWrapMode::Clamp}};
}

class Texture {
public:
    virtual ~Texture() = default;
    std::string name;
    int width = 0;
    int height = 0;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Repeat;
};

// A content PNG ("Textures/Carpet.png") or a solid 1x1 colour. Only the
// header is read here; the renderer decodes the pixels it draws.
class Texture2D : public Texture {
public:
    std::string path;  // content path; empty for a solid texture
    Color solid = Color::White();
    bool srgb = true;  // colour data; false for masks and data maps

    static std::shared_ptr<Texture2D> Solid(std::string name, Color color);
    static std::shared_ptr<Texture2D> LoadAsset(Assets& assets, const std::string& path);
};

// RGBA16F holds the linear, unclamped colour of a camera's working image.
enum class RenderTextureFormat { RGBA8, SRGB8, RGBA16F };

struct RenderTextureDescriptor {
    int width = 0;
    int height = 0;
    RenderTextureFormat format = RenderTextureFormat::RGBA8;
    int depthBits = 0;  // 0, 16 or 24
    int msaaSamples = 1;
    bool useMipMap = false;
    bool operator==(const RenderTextureDescriptor&) const = default;
};

// A colour (and optional depth) target. Create makes it drawable; the
// renderer allocates GPU storage whenever the version changes.
class RenderTexture : public Texture {
public:
    explicit RenderTexture(const RenderTextureDescriptor& descriptor, std::string name = {});

    const RenderTextureDescriptor& Descriptor() const { return descriptor; }
    bool Create();
    void Release();
    bool IsCreated() const { return created; }
    bool IsSrgb() const { return descriptor.format == RenderTextureFormat::SRGB8; }
    uint64_t Version() const { return version; }

private:
    RenderTextureDescriptor descriptor;
    bool created = false;
    uint64_t version = 0;
};

// Makes `handle` a created render texture of this description, filter, wrap
// and name. Keeps the one it holds when all of them match (true when a new
// one was made).
bool ReallocateIfNeeded(std::shared_ptr<RenderTexture>& handle, const RenderTextureDescriptor& descriptor,
                        FilterMode filter, TextureWrapMode wrap, std::string_view name);

}  // namespace plat
