#pragma once
// A text element. `text` is the logical UTF-8 string with markup; shaping
// and bidi order exist only in Layout(). Preferred sizes are measured with
// the font (or the fallback metric) in canvas units, markup excluded.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Assets.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

namespace plat::ui {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
constexpr auto EnumEntries(TextAnchor*) {
    using enum TextAnchor;
    return std::array<std::pair<std::string_view, TextAnchor>, 9>{{{"UpperLeft", UpperLeft},
                                                                   {"UpperCenter", UpperCenter},
                                                                   {"UpperRight", UpperRight},
                                                                   {"MiddleLeft", MiddleLeft},
                                                                   {"MiddleCenter", MiddleCenter},
                                                                   {"MiddleRight", MiddleRight},
                                                                   {"LowerLeft", LowerLeft},
                                                                   {"LowerCenter", LowerCenter},
                                                                   {"LowerRight", LowerRight}}};
}

enum class HorizontalWrapMode { Wrap, Overflow };
constexpr auto EnumEntries(HorizontalWrapMode*) {
    using enum HorizontalWrapMode;
    return std::array<std::pair<std::string_view, HorizontalWrapMode>, 2>{{{"Wrap", Wrap}, {"Overflow", Overflow}}};
}
enum class VerticalWrapMode { Truncate, Overflow };
constexpr auto EnumEntries(VerticalWrapMode*) {
    using enum VerticalWrapMode;
    return std::array<std::pair<std::string_view, VerticalWrapMode>, 2>{
        {{"Truncate", Truncate}, {"Overflow", Overflow}}};
}

class Text : public Graphic {
public:
    std::string text;
    AssetRef<Font> font;
    float fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    RtlMode rtl = RtlMode::Off;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;

    void SetText(std::string value) { text = std::move(value); }
    // The string with its markup removed (as is when richText is off).
    std::string PlainText() const;
    const std::string& FontName() const;

    // Unwrapped width and the height wrapped to the rect's width.
    float PreferredWidth() const;
    float PreferredHeight() const;
    // The layout for drawing: wrapped to the rect's width when wrapping.
    const TextLayout& Layout() const;

    static void Describe(auto& t) {
        t.Field("text", &Text::text);
        t.Field("font", &Text::font);
        t.Field("fontSize", &Text::fontSize);
        t.Field("color", &Text::color);
        t.Field("alignment", &Text::alignment);
        t.Field("richText", &Text::richText);
        t.Field("rtl", &Text::rtl);
        t.Field("horizontalOverflow", &Text::horizontalOverflow);
        t.Field("verticalOverflow", &Text::verticalOverflow);
        t.Field("raycastTarget", &Text::raycastTarget);
        t.Method("SetText", &Text::SetText);
    }

private:
    struct CacheKey {
        std::string text;
        const Font* font = nullptr;
        float fontSize = 0;
        Color color;
        bool richText = false;
        RtlMode rtl = RtlMode::Off;
        float wrapWidth = 0;
    };
    struct Cache {
        CacheKey key;
        TextLayout layout;
        bool valid = false;
    };
    const TextLayout& LayoutAt(float wrapWidth, Cache& cache) const;

    mutable Cache unwrapped, wrapped;
};

}  // namespace plat::ui
