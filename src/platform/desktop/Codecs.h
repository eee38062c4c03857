#pragma once
// Image and sound decoding for the desktop backends: PNG in and out, WAV
// and Ogg Vorbis to 16-bit samples.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plat::desktop {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // RGBA, top row first
};

// The largest image the client decodes, in bytes and on either side.
constexpr size_t kMaxImageBytes = size_t{64} << 20;
constexpr int kMaxImageSide = 8192;

// False for anything that is not a readable PNG within those bounds.
bool DecodeImage(std::span<const uint8_t> bytes, RgbaImage& out);
bool WritePng(const std::string& path, const RgbaImage& image);

struct PcmSound {
    int channels = 0;
    int frequency = 0;
    std::vector<int16_t> samples;  // interleaved
};

// PCM WAV (8 or 16 bit) or Ogg Vorbis; false when neither.
bool DecodeSound(std::span<const uint8_t> bytes, PcmSound& out);

}  // namespace plat::desktop
