// PNG decoding for downloaded images. The game downloads PNG only, so no
// other format's decoder is built in: what is not a PNG never reaches one.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>

#include <cstring>
#include <limits>
#include <vector>

#include "platform/web/HttpClient.h"

namespace plat::web {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The width and height of the header chunk, which must come first.
bool PngSize(std::span<const std::uint8_t> bytes, std::uint32_t& w, std::uint32_t& h) {
    if (bytes.size() < 33 || std::memcmp(bytes.data(), kPngSignature, 8) != 0) return false;
    if (std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
               std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
    };
    w = be32(16);
    h = be32(20);
    return true;
}

std::uint32_t Be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           std::uint32_t{bytes[at + 3]};
}

// Walks the chunks after the signature: false when one runs past the end or
// the list stops before its end chunk. Empty data chunks are dropped into
// `cleaned` (the decoder would copy zero bytes to a buffer it has not made
// yet); `cleaned` stays empty when there are none.
bool CheckChunks(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& cleaned) {
    std::size_t at = 8;
    bool dropped = false, ended = false;
    std::vector<std::uint8_t> kept(bytes.begin(), bytes.begin() + 8);
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = Be32(bytes, at);
        if (length > bytes.size() - at - 12) return false;
        const bool emptyData = length == 0 && std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0;
        if (emptyData) dropped = true;
        else kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 12 + length));
        ended = std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0;
        at += 12 + length;
        if (ended) break;
    }
    if (!ended) return false;
    if (dropped) cleaned = std::move(kept);
    return true;
}

}  // namespace

std::string DecodeImage(std::span<const std::uint8_t> bytes, int maxSide, DecodedImage& out) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return "Image could not be decoded";
    // The size is read from the header and bounded before anything is decoded.
    std::uint32_t headerW = 0, headerH = 0;
    if (!PngSize(bytes, headerW, headerH) || headerW == 0 || headerH == 0) return "Image could not be decoded";
    if (maxSide <= 0 || headerW > static_cast<std::uint32_t>(maxSide) || headerH > static_cast<std::uint32_t>(maxSide))
        return "Reply too large";
    std::vector<std::uint8_t> cleaned;
    if (!CheckChunks(bytes, cleaned)) return "Image could not be decoded";
    if (!cleaned.empty()) bytes = cleaned;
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
