/*
 * Holds the sprite, draw type and fill settings of an image and publishes them by name through
 * Describe. The EnumEntries overloads pair enumerators with their text names; their pointer
 * argument only selects the overload and is not read.
 */
#pragma once
// A sprite drawn simple, 9-sliced or filled. Sprites compare by identity.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Assets.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace plat::ui {

enum class ImageType { Simple, Sliced, Filled };
// The array size is written out, so a new enumerator needs a new pair and a larger count.
constexpr auto EnumEntries(ImageType*) {
    using enum ImageType;
    return std::array<std::pair<std::string_view, ImageType>, 3>{
        {{"Simple", Simple}, {"Sliced", Sliced}, {"Filled", Filled}}};
}
enum class FillMethod { Horizontal, Vertical, Radial360 };
constexpr auto EnumEntries(FillMethod*) {
    using enum FillMethod;
    return std::array<std::pair<std::string_view, FillMethod>, 3>{
        {{"Horizontal", Horizontal}, {"Vertical", Vertical}, {"Radial360", Radial360}}};
}

class Image : public Graphic {
public:
    AssetRef<Sprite> sprite;
    // Layout takes the sprite's width and height as the preferred size, except for Sliced.
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // left/bottom/top-start edge, by method
    bool fillClockwise = true;
    bool preserveAspect = false;

    float FillAmount() const;  // always in 0..1
    void SetFillAmount(float amount);
    const std::string& SpriteName() const;

    static void Describe(auto& t) {
        t.Field("sprite", &Image::sprite);
        t.Field("color", &Image::color);
        t.Field("type", &Image::type);
        t.Field("fillMethod", &Image::fillMethod);
        t.Field("fillAmount", &Image::fillAmount);
        t.Field("fillOrigin", &Image::fillOrigin);
        t.Field("fillClockwise", &Image::fillClockwise);
        t.Field("preserveAspect", &Image::preserveAspect);
        t.Field("raycastTarget", &Image::raycastTarget);
        t.Method("SetFillAmount", &Image::SetFillAmount);
    }

private:
    // Describe exposes this field directly, so it can hold a value SetFillAmount never saw; read
    // it through FillAmount.
    float fillAmount = 1;
};

}  // namespace plat::ui
