/*
 * Loads a sound's name and length without decoding its samples. LoadAsset names the clip after its
 * path, then either takes the length from a JSON manifest or hands the raw bytes to ReadWav, which
 * walks the chunks with the little-endian readers U16 and U32. A null result means the sound could
 * not be loaded.
 */
#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace plat {

namespace {
// Goes through unsigned char so that a byte of 0x80 or more is not sign-extended over the higher
// ones. Bytes 44 AC 00 00 give 44100. The caller must have checked that four bytes exist at the
// offset.
uint32_t U32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Reads the length of a PCM WAV file from its chunks; false when malformed.
bool ReadWav(const std::string& bytes, AudioClip& clip) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
    size_t at = 12;
    uint32_t byteRate = 0;
    while (at + 8 <= bytes.size()) {
        uint32_t size = U32(bytes, at + 4);
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16 && at + 8 + 16 <= bytes.size()) {
            clip.channels = U16(bytes, at + 10);
            clip.frequency = static_cast<int>(U32(bytes, at + 12));
            byteRate = U32(bytes, at + 16);
        } else if (bytes.compare(at, 4, "data") == 0) {
            // The format chunk has to come before the data: without its byte rate the length below
            // would divide by zero.
            if (byteRate == 0) return false;
            // The header may claim more data than the file holds, so the smaller count is used:
            // 176400 bytes at 88200 a second last 2 seconds.
            uint64_t available = bytes.size() - (at + 8);
            clip.length = static_cast<float>(std::min<uint64_t>(size, available)) / static_cast<float>(byteRate);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadAsset(Assets& assets, const std::string& path) {
    auto clip = std::make_shared<AudioClip>();
    clip->path = path;
    size_t slash = path.rfind('/');
    clip->name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Cuts at the last dot only, so door.open.wav is named door.open.
    if (size_t dot = clip->name.rfind('.'); dot != std::string::npos) clip->name.resize(dot);
    if (path.ends_with(".json")) {
        const Json* j = assets.LoadJson(path);
        if (!j) return nullptr;
        clip->length = j->value("length", 0.0f);
        clip->name = j->value("name", clip->name);
        return clip;
    }
    auto bytes = assets.ReadText(path);
    if (!bytes || !ReadWav(*bytes, *clip)) {
        assets.GetLog().Warn("Sound " + path + " could not be read");
        return nullptr;
    }
    return clip;
}

}  // namespace plat
