/*
 * Gives a text element's layout and preferred sizes through two caches, one unwrapped and one
 * wrapped to the rect, so that asking for both in a frame doesn't make them replace each other. A
 * cache is rebuilt when an input differs from its key, so setters need not invalidate it.
 */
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

// The returned reference points into the cache, and its content changes when that cache is
// rebuilt.
const TextLayout& Text::LayoutAt(float wrapWidth, Cache& cache) const {
    // Compared in place: the layout pass asks every frame, and copying the
    // string into a key each time would cost more than the lookup saves.
    const Font* f = font.Get();
    const CacheKey& k = cache.key;
    bool hit = cache.valid && k.font == f && k.fontSize == fontSize && k.color == color && k.richText == richText &&
               k.rtl == rtl && k.wrapWidth == wrapWidth && k.text == text;
    if (!hit) {
        CacheKey key{text, f, fontSize, color, richText, rtl, wrapWidth};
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
    // LayoutText treats width 0 as no wrapping, so an empty rect gets a tiny positive width.
    return wrap ? LayoutAt(std::max(rt->GetRect().width, 0.001f), wrapped) : LayoutAt(0, unwrapped);
}

float Text::PreferredWidth() const { return LayoutAt(0, unwrapped).width; }

// With Overflow this is the unwrapped height, as Layout picks that cache.
float Text::PreferredHeight() const { return Layout().height; }

}  // namespace plat::ui
