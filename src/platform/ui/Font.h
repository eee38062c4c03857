#pragma once
// A font asset: a small JSON file in content naming a TTF or OTF file,
//   {"file": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}
// (absolute paths are installed system fonts, others are content paths).
// Metrics come from the font through freetype. When the file cannot be
// loaded the font still works with a fixed fallback metric, so headless
// runs never depend on installed fonts.
#include <memory>
#include <string>
#include <unordered_map>

namespace plat {
class Assets;
class Log;
}  // namespace plat

namespace plat::ui {

class Font {
public:
    Font(std::string name, std::string file, Log* log);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    static std::shared_ptr<Font> LoadAsset(Assets& assets, const std::string& path);

    const std::string& Name() const { return name; }  // "TitleENG" for Fonts/TitleENG.font.json
    const std::string& File() const { return file; }
    bool HasFace() const { return face != nullptr; }  // false: fallback metrics
    bool HasGlyph(char32_t cp) const;

    // Horizontal advance of one code point and the line height, in canvas
    // units at the given size. Bold adds the widening of a synthetic bold.
    float Advance(char32_t cp, float size, bool bold) const;
    float LineHeight(float size) const;

    // The fallback metric: a fraction of the size by character class.
    static float FallbackAdvanceEm(char32_t cp);
    static float FallbackAdvance(char32_t cp, float size, bool bold);
    static float FallbackLineHeight(float size);

private:
    struct Face;
    std::string name;
    std::string file;
    std::unique_ptr<Face> face;
    mutable std::unordered_map<char32_t, float> advanceEm;
};

}  // namespace plat::ui
