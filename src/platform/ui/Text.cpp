#include "platform/ui/Text.h"

#include <algorithm>

#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"

namespace plat::ui {

std::string Text::PlainText() const { return richText ? ui::PlainText(text) : text; }

const std::string& Text::FontName() const {
    static const std::string kNone;
    return font ? font->Name() : kNone;
}

const TextLayout& Text::LayoutAt(float wrapWidth, Cache& cache) const {
    CacheKey key{text, font.Get(), fontSize, color, richText, rtl, wrapWidth};
    if (!cache.valid || !(key == cache.key)) {
        TextLayoutSettings s;
        s.font = font.Get();
        s.style = {color, false, fontSize};
        s.richText = richText;
        s.rtl = rtl;
        s.wrapWidth = wrapWidth;
        cache.layout = LayoutText(text, s);
        cache.key = std::move(key);
        cache.valid = true;
    }
    return cache.layout;
}

const TextLayout& Text::Layout() const {
    RectTransform* rt = GetRectTransform();
    bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap && rt;
    return wrap ? LayoutAt(std::max(rt->GetRect().width, 0.001f), wrapped) : LayoutAt(0, unwrapped);
}

float Text::PreferredWidth() const { return LayoutAt(0, unwrapped).width; }

float Text::PreferredHeight() const { return Layout().height; }

}  // namespace plat::ui
