// Rich text and its layout: markup, bidirectional text and wrapping with the
// fallback metrics.
#include <cstdint>
#include <string_view>

#include "platform/ui/RichText.h"
#include "platform/ui/TextLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    plat::ui::TextStyle base;
    plat::ui::ParseRichText(text, base);
    plat::ui::PlainText(text);
    plat::ui::EscapeMarkup(text);
    for (auto rtl : {plat::ui::RtlMode::Off, plat::ui::RtlMode::Auto, plat::ui::RtlMode::Forced}) {
        plat::ui::TextLayoutSettings settings;
        settings.rtl = rtl;
        settings.wrapWidth = size % 2 ? 120.0f : 0.0f;
        plat::ui::LayoutText(text, settings);
    }
    return 0;
}
