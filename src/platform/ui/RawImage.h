/*
 * Declares a graphic that pairs a texture reference with a uv rectangle, and defines how a Rect is
 * read from and written to JSON.
 */
#pragma once
// A whole texture (content or downloaded) with a uv rectangle.
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/math/Geometry.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace plat {
template <>
struct FieldCodec<Rect> {
    // Fills four floats starting at r.x, so Rect must keep x, y, width and height adjacent, in the
    // order Write emits them.
    static bool Read(const Json& j, Rect& r, LoadContext&) { return ReadFloats(j, &r.x, 4); }
    static Json Write(const Rect& r, SaveContext&) { return Json::array({r.x, r.y, r.width, r.height}); }
};
}  // namespace plat

namespace plat::ui {

class RawImage : public Graphic {
public:
    AssetRef<Sprite> texture;
    Rect uvRect{0, 0, 1, 1};

    static void Describe(auto& t) {
        t.Field("texture", &RawImage::texture);
        t.Field("color", &RawImage::color);
        t.Field("uvRect", &RawImage::uvRect);
        t.Field("raycastTarget", &RawImage::raycastTarget);
    }
};

}  // namespace plat::ui
