/*
 * Describes textures on the CPU side, without decoding pixels or touching the GPU. LoadAsset takes
 * a PNG's size from its header, while RenderTexture tracks whether it is created and bumps a
 * version on each change of that state. ReallocateIfNeeded builds on this to keep or replace a
 * target held by the caller.
 */
#include "platform/render/Texture.h"

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace plat {

namespace {

// The unsigned char casts stop bytes of 0x80 and up from sign-extending over the higher ones.
// Bytes 00 00 02 00 give 512.
uint32_t BigEndian32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

std::string StemOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Cuts at the first dot, so "Materials/Suit.material.json" gives "Suit".
    return base.substr(0, base.find('.'));
}

}  // namespace

std::shared_ptr<Texture2D> Texture2D::Solid(std::string name, Color color) {
    auto t = std::make_shared<Texture2D>();
    t->name = std::move(name);
    t->width = t->height = 1;
    t->solid = color;
    return t;
}

std::shared_ptr<Texture2D> Texture2D::LoadAsset(Assets& assets, const std::string& path) {
    auto bytes = assets.ReadText(path);
    // The signature, then the IHDR chunk with width and height.
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes cover the signature (8), chunk length (4), chunk type (4), width (4) and height
    // (4), hence offsets 12, 16 and 20. The size test comes first because compare throws when its
    // start lies past the end.
    if (!bytes || bytes->size() < 24 || bytes->compare(0, 8, kSignature) != 0 || bytes->compare(12, 4, "IHDR") != 0) {
        assets.GetLog().Warn("Texture " + path + " is not a PNG file");
        return nullptr;
    }
    auto t = std::make_shared<Texture2D>();
    t->path = path;
    t->name = StemOf(path);
    t->width = static_cast<int>(BigEndian32(*bytes, 16));
    t->height = static_cast<int>(BigEndian32(*bytes, 20));
    // A stored size of 2^31 or more turns negative in the cast to int and is refused here along
    // with zero.
    if (t->width <= 0 || t->height <= 0) {
        assets.GetLog().Warn("Texture " + path + " has no pixels");
        return nullptr;
    }
    return t;
}

RenderTexture::RenderTexture(const RenderTextureDescriptor& d, std::string n) : descriptor(d) {
    name = std::move(n);
    width = d.width;
    height = d.height;
}

bool RenderTexture::Create() {
    if (created) return true;
    if (descriptor.width <= 0 || descriptor.height <= 0) return false;
    created = true;
    // Create and Release each count once per real change: create, release, create ends at version
    // 3, while a repeated Create adds nothing.
    ++version;
    return true;
}

void RenderTexture::Release() {
    if (!created) return;
    created = false;
    ++version;
}

bool ReallocateIfNeeded(std::shared_ptr<RenderTexture>& handle, const RenderTextureDescriptor& descriptor,
                        FilterMode filter, TextureWrapMode wrap, std::string_view name) {
    if (handle && handle->IsCreated() && handle->Descriptor() == descriptor && handle->filter == filter &&
        handle->wrap == wrap && handle->name == name)
        return false;
    // Other holders of the old texture see it as released; the replacement is a separate object
    // with its own version count.
    if (handle) handle->Release();
    handle = std::make_shared<RenderTexture>(descriptor, std::string(name));
    handle->filter = filter;
    handle->wrap = wrap;
    handle->Create();
    return true;
}

}  // namespace plat
