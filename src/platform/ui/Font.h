#pragma once
// A font asset: a small JSON file in content naming a TTF or OTF file,
//   {"file": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}
// (absolute paths are installed system fonts, others are content paths).
// A font whose file lacks some letters may name a fallback font asset,
//   {"file": ".../NotoSansArabic-Regular.ttf", "fallback": "Fonts/MessageENG.font.json"}
// whose glyphs stand in for the code points it does not have (Latin text in
// a Persian or Thai label).
// Metrics come from the font through freetype. When the file cannot be
// loaded the font still works with a fixed fallback metric, so headless
// runs never depend on installed fonts.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {
class Assets;
class Log;
}  // namespace plat

namespace plat::ui {

// One glyph of a shaped run: the font's glyph index and where its pen
// stands, from the run's left edge and the baseline (y up), in canvas units.
struct ShapedGlyph {
    uint32_t index = 0;
    float x = 0;
    float y = 0;
};

class Font {
public:
    Font(std::string name, std::string file, Log* log);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    static std::shared_ptr<Font> LoadAsset(Assets& assets, const std::string& path);
    void SetFallbackFont(std::shared_ptr<const Font> font) { fallbackFont = std::move(font); }

    const std::string& Name() const { return name; }  // "TitleENG" for Fonts/TitleENG.font.json
    const std::string& File() const { return file; }
    bool HasFace() const { return face != nullptr; }  // false: fallback metrics
    bool HasGlyph(char32_t cp) const;
    // The font that draws this code point: this one, or its fallback font
    // where this one has no glyph and the fallback has.
    const Font& For(char32_t cp) const;

    // Horizontal advance of one code point and the line height, in canvas
    // units at the given size. Bold adds the widening of a synthetic bold.
    float Advance(char32_t cp, float size, bool bold) const;
    float LineHeight(float size) const;

    // Shapes a run of one direction, given in logical order, with the
    // font's own substitution and positioning tables (Arabic-script joining,
    // Thai marks). The glyphs come back left to right; `width` gets the
    // run's advance. Without a face there is nothing to shape: empty.
    std::vector<ShapedGlyph> Shape(std::u32string_view logical, bool rightToLeft, float size, bool bold,
                                   float& width) const;

    // The fallback metric: a fraction of the size by character class.
    static float FallbackAdvanceEm(char32_t cp);
    static float FallbackAdvance(char32_t cp, float size, bool bold);
    static float FallbackLineHeight(float size);

private:
    struct Face;
    std::string name;
    std::string file;
    std::unique_ptr<Face> face;
    std::shared_ptr<const Font> fallbackFont;  // draws what this font's file lacks
    mutable std::unordered_map<char32_t, float> advanceEm;
};

}  // namespace plat::ui
