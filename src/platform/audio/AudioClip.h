#pragma once
// A sound asset. Headless runs only need its length, read from a WAV header
// or from a small manifest ({"length": 1.5}) beside OGG files.
#include <memory>
#include <string>

namespace plat {

class Assets;

struct AudioClip {
    std::string name;
    std::string path;
    float length = 0;
    int channels = 1;
    int frequency = 44100;

    static std::shared_ptr<AudioClip> LoadAsset(Assets& assets, const std::string& path);
};

}  // namespace plat
