/*
 * Turns PNG bytes into RGBA pixels and back, and WAV or Ogg Vorbis bytes into interleaved 16-bit
 * samples. The decoders check size and signature first, let stb do the PNG and Vorbis work, copy
 * its result into the caller's vector and free the stb buffer. WAV is parsed by hand, chunk by
 * chunk. Nothing is kept between calls by the functions here, and an output argument is meaningful
 * only after a true return.
 */
#include "platform/desktop/Codecs.h"

#include <cstring>

// The stb single-file libraries, kept private to this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wtype-limits"
#pragma GCC diagnostic ignored "-Wshadow"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>
#pragma GCC diagnostic pop

namespace plat::desktop {

bool DecodeImage(std::span<const uint8_t> bytes, RgbaImage& out) {
    // The 64 MiB bound also keeps the size within int, which the stb calls below take.
    if (bytes.empty() || bytes.size() > kMaxImageBytes) return false;
    int w = 0, h = 0, channels = 0;
    // PNG only, and its size bounded before the pixels are decoded.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels)) return false;
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) return false;
    out.width = w;
    out.height = h;
    // Four channels were requested, so stb returns w * h * 4 bytes whatever the file holds;
    // channels reports the file's own count and is not used for the size.
    out.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

// The pixel count must match the dimensions exactly, since stb reads height rows of width * 4
// bytes straight from the vector.
bool WritePng(const std::string& path, const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return false;
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) != 0;
}

namespace {

// Little-endian read; the caller must have checked that at + 3 lies inside the span.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Walks the RIFF chunks from byte 12 until a data chunk is found. A format chunk has to come
// first: until then format is 0 and the data chunk is refused.
bool DecodeWav(std::span<const uint8_t> b, PcmSound& out) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return false;
    int bits = 0, format = 0;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size = U32(b, at + 4);
        size_t body = at + 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16 && body + 16 <= b.size()) {
            format = U16(b, body);
            out.channels = U16(b, body + 2);
            out.frequency = static_cast<int>(U32(b, body + 4));
            bits = U16(b, body + 14);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (format != 1 || (bits != 8 && bits != 16) || out.channels <= 0) return false;
            // A chunk that claims more than the file holds is cut to the bytes present.
            size_t bytes = std::min<size_t>(size, b.size() - body);
            if (bits == 16) {
                out.samples.resize(bytes / 2);
                for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = static_cast<int16_t>(U16(b, body + 2 * i));
            } else {
                out.samples.resize(bytes);
                // 8-bit WAV is unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
                // becomes 32512.
                for (size_t i = 0; i < bytes; ++i) out.samples[i] = static_cast<int16_t>((b[body + i] - 128) << 8);
            }
            return true;
        }
        // Chunks are padded to even length: one of 5 bytes moves on by 6 after its header.
        at = body + size + (size & 1);
    }
    return false;
}

}  // namespace

bool DecodeSound(std::span<const uint8_t> bytes, PcmSound& out) {
    if (DecodeWav(bytes, out)) return true;
    // The upper bound keeps the length within int for the Vorbis decoder.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0 || bytes.size() > 1u << 30) return false;
    int channels = 0, rate = 0;
    short* samples = nullptr;
    int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &samples);
    if (frames <= 0 || !samples) return false;
    out.channels = channels;
    out.frequency = rate;
    out.samples.assign(samples, samples + static_cast<size_t>(frames) * static_cast<size_t>(channels));
    std::free(samples);
    return true;
}

}  // namespace plat::desktop
