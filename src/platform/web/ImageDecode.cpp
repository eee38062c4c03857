// PNG and JPEG decoding for downloaded images.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>

#include <cstring>
#include <limits>

#include "platform/web/HttpClient.h"

namespace plat::web {

std::string DecodeImage(std::span<const std::uint8_t> bytes, int maxSide, DecodedImage& out) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return "Image could not be decoded";
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels)) return "Image could not be decoded";
    if (w <= 0 || h <= 0) return "Image could not be decoded";
    if (w > maxSide || h > maxSide) return "Reply too large";
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
    if (!pixels) return "Image could not be decoded";
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return {};
}

}  // namespace plat::web
