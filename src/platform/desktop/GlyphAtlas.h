#pragma once
// Our text's glyphs, rasterised with freetype into one texture: white with
// the coverage in alpha, packed in shelves. Glyphs are keyed by font file,
// pixel size, boldness and code point. When the atlas fills, it starts over
// at the next frame; glyphs that do not fit in the meantime are skipped.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat {
class Log;
}

namespace plat::desktop {

struct AtlasGlyph {
    bool valid = false;  // false: no outline (spaces) or no room
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int width = 0, height = 0;
    int left = 0, top = 0;  // from the pen position to the bitmap's top-left, y up
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(Log& log, int size = 2048);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    const AtlasGlyph& Get(const std::string& fontFile, int pixelSize, bool bold, char32_t codePoint);
    // The same by the font's glyph index, for shaped text.
    const AtlasGlyph& GetIndexed(const std::string& fontFile, int pixelSize, bool bold, uint32_t glyphIndex);
    // The face's ascender in ems (0 when the file cannot be opened).
    float Ascender(const std::string& fontFile);
    // The GL texture, with every glyph rasterised so far.
    unsigned Texture();
    // Starts over when the atlas filled up during the last frame.
    void BeginFrame();

private:
    struct Face;
    Face* FaceOf(const std::string& file);
    const AtlasGlyph& Load(const std::string& file, int pixelSize, bool bold, uint32_t id, bool byIndex);
    void Clear();

    Log& log;
    int size;
    void* library = nullptr;
    std::unordered_map<std::string, Face*> faces;
    std::unordered_map<std::string, AtlasGlyph> glyphs;
    std::vector<uint8_t> pixels;  // RGBA
    int penX = 1, penY = 1, rowHeight = 0;
    bool full = false, dirty = true;
    int dirtyFrom = 0, dirtyTo = 0;  // rows to upload
    bool allocated = false;
    unsigned texture = 0;
};

}  // namespace plat::desktop
