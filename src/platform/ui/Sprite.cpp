/*
 * Loads a sprite from a PNG path or from a JSON file that names the PNG and an optional border,
 * decoding no more than the header to get the size. A file that can't be used gives nullptr, and a
 * failed PNG check is also logged. The pixels member stays empty.
 */
#include "platform/ui/Sprite.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace plat::ui {

namespace {

bool EndsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string StemOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Cuts at the first dot, so "Icons/Panel.sprite.json" becomes "Panel".
    return base.substr(0, base.find('.'));
}

uint32_t BigEndian32(const std::string& b, size_t at) {
    uint32_t v = 0;
    // The cast stops bytes above 127 from being sign-extended into v. The caller makes sure that b
    // has four bytes from at.
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

}  // namespace

std::shared_ptr<Sprite> Sprite::LoadAsset(Assets& assets, const std::string& path) {
    auto sprite = std::make_shared<Sprite>();
    std::string image = path;
    if (EndsWith(path, ".json")) {
        const Json* json = assets.LoadJson(path);
        if (!json || !json->is_object() || !json->contains("image") || !(*json)["image"].is_string()) return nullptr;
        image = (*json)["image"].get<std::string>();
        if (json->contains("border") && !ReadFloats((*json)["border"], &sprite->border.x, 4)) return nullptr;
    }
    auto bytes = assets.ReadText(image);
    if (!bytes) return nullptr;
    // The PNG signature, then the IHDR chunk with width and height.
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes cover the signature, chunk length, chunk type, width and height, so the reads at 16
    // and 20 stay in range.
    bool png = bytes->size() >= 24 && bytes->compare(12, 4, "IHDR") == 0;
    for (size_t i = 0; png && i < sizeof kSignature; ++i)
        png = static_cast<unsigned char>((*bytes)[i]) == kSignature[i];
    if (!png) {
        assets.GetLog().Error("Sprite " + image + " is not a PNG file");
        return nullptr;
    }
    sprite->name = StemOf(path);
    sprite->path = path;
    // Capping before the cast keeps a huge header value from turning negative.
    sprite->width = static_cast<int>(std::min<uint32_t>(BigEndian32(*bytes, 16), 1u << 20));
    sprite->height = static_cast<int>(std::min<uint32_t>(BigEndian32(*bytes, 20), 1u << 20));
    return sprite;
}

}  // namespace plat::ui
