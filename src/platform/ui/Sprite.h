#pragma once
// An image asset from a content PNG. Headless runs keep the path and the
// pixel size from the PNG header; sprites compare by identity (the asset
// cache hands out one object per path).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Vector.h"

namespace plat {
class Assets;
}

namespace plat::ui {

struct Sprite {
    std::string name;  // file name without extension
    std::string path;  // content path
    int width = 0;
    int height = 0;
    Vector4 border;  // left, bottom, right, top in pixels, for sliced drawing
    // A downloaded picture has no content path: its RGBA8 pixels, rows top
    // to bottom, width * height * 4 bytes.
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;

    // "Icons/Ping.png", or "Icons/Panel.sprite.json" as
    // {"image": "Icons/Panel.png", "border": [l, b, r, t]}.
    static std::shared_ptr<Sprite> LoadAsset(Assets& assets, const std::string& path);
};

}  // namespace plat::ui
