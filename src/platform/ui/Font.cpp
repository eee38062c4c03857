/*
 * Measures and shapes text for one font file, with FreeType for single advances and line height
 * and HarfBuzz for whole runs. LoadAsset reads the JSON, builds the Font and attaches at most one
 * fallback font. The constructor opens the file in both libraries, and the queries test whether
 * that worked before they use a face. Advances are cached in em units, so one entry serves every
 * size, and the bold widening is added after the lookup.
 */
#include "platform/ui/Font.h"

#include <ft2build.h>
#include <hb.h>

#include <nlohmann/json.hpp>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace plat::ui {

struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;  // the same file, read by harfbuzz
    // The FreeType face belongs to the library, so it must be released before the library is. The
    // null tests let a half-built Face clean up after a failed load.
    ~Face() {
        if (shaper) hb_font_destroy(shaper);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

constexpr float kFallbackLineHeightEm = 1.2f;
constexpr float kBoldWideningEm = 1.0f / 24.0f;  // what freetype's emboldening adds

bool InRange(char32_t cp, char32_t lo, char32_t hi) { return cp >= lo && cp <= hi; }

// Cuts at the first dot after the last slash, so a double extension goes whole:
// "Fonts/Menu.font.json" gives "Menu". A name without a dot is kept as it is.
std::string StemOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return base.substr(0, base.find('.'));
}

}  // namespace

float Font::FallbackAdvanceEm(char32_t cp) {
    // Combining marks and invisible controls take no room.
    if (InRange(cp, 0x0300, 0x036F) || InRange(cp, 0x0610, 0x061A) || InRange(cp, 0x064B, 0x065F) || cp == 0x0670 ||
        InRange(cp, 0x06D6, 0x06ED) || cp == 0x0E31 || InRange(cp, 0x0E34, 0x0E3A) || InRange(cp, 0x0E47, 0x0E4E) ||
        InRange(cp, 0x200B, 0x200F) || InRange(cp, 0x202A, 0x202E) || InRange(cp, 0x2066, 0x2069) ||
        InRange(cp, 0xFE00, 0xFE0F))
        return 0.0f;
    // East Asian wide characters take a full em.
    if (InRange(cp, 0x1100, 0x115F) || InRange(cp, 0x2E80, 0xA4CF) || InRange(cp, 0xAC00, 0xD7A3) ||
        InRange(cp, 0xF900, 0xFAFF) || InRange(cp, 0xFE30, 0xFE4F) || InRange(cp, 0xFF00, 0xFF60) ||
        InRange(cp, 0xFFE0, 0xFFE6) || cp >= 0x20000)
        return 1.0f;
    if (cp == ' ') return 0.25f;
    return 0.5f;
}

float Font::FallbackAdvance(char32_t cp, float size, bool bold) {
    float em = FallbackAdvanceEm(cp);
    // Zero stays zero, so a bold combining mark still takes no room. A Latin letter at size 24
    // gives (0.5 + 1/24) * 24 = 13 units in bold and 12 otherwise.
    if (bold && em > 0) em += kBoldWideningEm;
    return em * size;
}

float Font::FallbackLineHeight(float size) { return kFallbackLineHeightEm * size; }

Font::Font(std::string name, std::string file, Log* log) : name(std::move(name)), file(std::move(file)) {
    auto f = std::make_unique<Face>();
    // The parameter `file` has been moved from, so the member must be read through this->. Later
    // code divides by units_per_EM, so a face without a positive value counts as not loaded.
    if (FT_Init_FreeType(&f->library) == 0 && !this->file.empty() &&
        FT_New_Face(f->library, this->file.c_str(), 0, &f->face) == 0 && f->face->units_per_EM > 0) {
        // If only this step fails, the face is still kept: advances work, but Shape returns
        // nothing.
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(this->file.c_str());
        if (blob) {
            hb_face_t* shaperFace = hb_face_create(blob, 0);
            f->shaper = hb_font_create(shaperFace);  // scaled in font units
            // HarfBuzz counts references: the font holds its face and the face holds the blob, so
            // the local references can go now.
            hb_face_destroy(shaperFace);
            hb_blob_destroy(blob);
        }
        face = std::move(f);
        return;
    }
    if (log)
        log->Warn("Font file '" + this->file + "' of font " + this->name +
                  " could not be loaded; using fallback metrics");
}

// Defined here because unique_ptr needs the complete Face type to delete it.
Font::~Font() = default;

namespace {
// The font file a font asset names, resolved; empty when the asset does not read.
std::string FontFileOf(Assets& assets, const std::string& path) {
    const Json* json = assets.LoadJson(path);
    if (!json || !json->is_object() || !json->contains("file") || !(*json)["file"].is_string()) return {};
    std::string file = (*json)["file"].get<std::string>();
    // The empty test must come first, as front() on an empty string is undefined.
    if (file.empty() || file.front() != '/') file = assets.Resolve(file);
    return file;
}
}  // namespace

std::shared_ptr<Font> Font::LoadAsset(Assets& assets, const std::string& path) {
    const std::string file = FontFileOf(assets, path);
    if (file.empty()) {
        assets.GetLog().Error("Font " + path + " must be a JSON object with a \"file\"");
        return nullptr;
    }
    // A file that cannot be opened still yields a Font, with fallback metrics; null is returned
    // only when no file name could be read.
    auto font = std::make_shared<Font>(StemOf(path), file, &assets.GetLog());
    // One level only: a fallback font's own fallback is not followed, so no
    // two fonts can name each other in a loop.
    const Json& json = *assets.LoadJson(path);
    if (auto it = json.find("fallback"); it != json.end() && it->is_string()) {
        const std::string other = it->get<std::string>();
        if (const std::string otherFile = FontFileOf(assets, other); !otherFile.empty())
            font->SetFallbackFont(std::make_shared<Font>(StemOf(other), otherFile, &assets.GetLog()));
        else
            assets.GetLog().Error("Font " + path + " names a fallback font that does not load: " + other);
    }
    return font;
}

// FreeType returns glyph index 0 for a character the font does not map.
bool Font::HasGlyph(char32_t cp) const { return face && FT_Get_Char_Index(face->face, cp) != 0; }

const Font& Font::For(char32_t cp) const {
    // When neither font has the glyph, this one is returned and measures the code point itself.
    if (fallbackFont && !HasGlyph(cp) && fallbackFont->HasGlyph(cp)) return *fallbackFont;
    return *this;
}

float Font::Advance(char32_t cp, float size, bool bold) const {
    // This recurses one step at most: the other font is chosen only when it has the glyph, and its
    // own For then returns itself.
    if (const Font& other = For(cp); &other != this) return other.Advance(cp, size, bold);
    auto it = advanceEm.find(cp);
    if (it == advanceEm.end()) {
        float em = FallbackAdvanceEm(cp);
        FT_Fixed units = 0;
        // FT_LOAD_NO_SCALE gives font units, so the quotient does not depend on size: 1024 of 2048
        // units is 0.5 em, or 10 at size 20. An unmapped code point gets the advance of glyph 0.
        if (face && FT_Get_Advance(face->face, FT_Get_Char_Index(face->face, cp), FT_LOAD_NO_SCALE, &units) == 0)
            em = static_cast<float>(units) / static_cast<float>(face->face->units_per_EM);
        it = advanceEm.emplace(cp, em).first;
    }
    float em = it->second;
    if (bold && em > 0) em += kBoldWideningEm;
    return em * size;
}

float Font::LineHeight(float size) const {
    if (!face) return FallbackLineHeight(size);
    FT_Face f = face->face;
    // The descender is normally negative, so subtracting it adds the depth: 1900 - (-500) = 2400.
    int units = f->height > 0 ? f->height : f->ascender - f->descender;
    return static_cast<float>(units) / static_cast<float>(f->units_per_EM) * size;
}

std::vector<ShapedGlyph> Font::Shape(std::u32string_view logical, bool rightToLeft, float size, bool bold,
                                     float& width) const {
    width = 0;
    std::vector<ShapedGlyph> out;
    if (!face || !face->shaper || logical.empty()) return out;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(logical.data()), static_cast<int>(logical.size()),
                        0, static_cast<int>(logical.size()));
    hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Fills in only what is still unset, such as the script, and keeps the direction given above.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face->shaper, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    const float perUnit = size / static_cast<float>(face->face->units_per_EM);
    const float widening = bold ? kBoldWideningEm * size : 0.0f;
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        // After hb_shape, `codepoint` holds a glyph index. The offsets shift this glyph alone;
        // `width` is still the pen position before its advance.
        out.push_back({info[i].codepoint, width + static_cast<float>(pos[i].x_offset) * perUnit,
                       static_cast<float>(pos[i].y_offset) * perUnit});
        // Glyphs without an advance, such as marks, get no widening, in line with Advance.
        if (pos[i].x_advance != 0) width += static_cast<float>(pos[i].x_advance) * perUnit + widening;
    }
    hb_buffer_destroy(buffer);
    return out;
}

}  // namespace plat::ui
