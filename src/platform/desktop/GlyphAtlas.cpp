/*
 * Rasterises font glyphs with FreeType into one square RGBA image in memory, packed in rows, and
 * mirrors that image into a GL texture. Both lookups go through Load, which returns a cached glyph
 * or draws a new one and widens the range of dirty rows; Texture uploads that range, so it has to
 * be called after the frame's glyphs are requested. When space runs out the atlas is only marked
 * full, and BeginFrame empties it, so texture coordinates handed out during a frame stay valid
 * until the next one begins.
 */
#include "platform/desktop/GlyphAtlas.h"

#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>

#include "platform/core/Log.h"

namespace plat::desktop {

// A null face marks a font file that could not be opened.
struct GlyphAtlas::Face {
    FT_Face face = nullptr;
};

GlyphAtlas::GlyphAtlas(Log& l, int s) : log(l), size(s), pixels(static_cast<size_t>(s) * static_cast<size_t>(s) * 4, 0) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) == 0) library = lib;
    // White everywhere; only the alpha carries the coverage.
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
}

GlyphAtlas::~GlyphAtlas() {
    // Faces are closed before the library because FT_Done_FreeType destroys the faces it still
    // owns, and closing them afterwards would touch freed memory.
    for (auto& [file, f] : faces) {
        if (f->face) FT_Done_Face(f->face);
        delete f;
    }
    if (library) FT_Done_FreeType(static_cast<FT_Library>(library));
    if (texture) glDeleteTextures(1, &texture);
}

GlyphAtlas::Face* GlyphAtlas::FaceOf(const std::string& file) {
    auto it = faces.find(file);
    if (it != faces.end()) return it->second;
    auto* f = new Face();
    // A failure is stored like a success, so each bad file is tried and logged once.
    if (!library || FT_New_Face(static_cast<FT_Library>(library), file.c_str(), 0, &f->face) != 0) {
        f->face = nullptr;
        log.Warn("Font file " + file + " cannot be drawn");
    }
    faces.emplace(file, f);
    return f;
}

float GlyphAtlas::Ascender(const std::string& file) {
    Face* f = FaceOf(file);
    // FreeType reports 0 units per em for fonts without scalable outlines, which would divide by
    // zero. Otherwise the result is a fraction of the em: 1900 of 2048 units gives about 0.93, to
    // be multiplied by the pixel size.
    if (!f->face || f->face->units_per_EM == 0) return 0;
    return static_cast<float>(f->face->ascender) / static_cast<float>(f->face->units_per_EM);
}

// Invalidates glyph references returned earlier. Only alpha is reset, which keeps the white colour
// channels, and the whole image is marked for upload.
void GlyphAtlas::Clear() {
    glyphs.clear();
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;
    penX = penY = 1;
    rowHeight = 0;
    full = false;
    dirty = true;
    dirtyFrom = 0;
    dirtyTo = size;
}

void GlyphAtlas::BeginFrame() {
    if (full) Clear();
}

const AtlasGlyph& GlyphAtlas::Get(const std::string& file, int pixelSize, bool bold, char32_t cp) {
    return Load(file, pixelSize, bold, static_cast<uint32_t>(cp), false);
}

const AtlasGlyph& GlyphAtlas::GetIndexed(const std::string& file, int pixelSize, bool bold, uint32_t glyphIndex) {
    return Load(file, pixelSize, bold, glyphIndex, true);
}

// The key for code point 65 at size 24 in bold ends in "24b65", and for glyph index 65 in
// "24b#65", so the two kinds of number never collide.
const AtlasGlyph& GlyphAtlas::Load(const std::string& file, int pixelSize, bool bold, uint32_t id, bool byIndex) {
    std::string key = file;
    key += '\n';
    key += std::to_string(pixelSize);
    key += bold ? 'b' : 'r';
    if (byIndex) key += '#';
    key += std::to_string(id);
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;
    AtlasGlyph g;
    Face* f = FaceOf(file);
    if (f->face && pixelSize > 0 && pixelSize < 512) {
        FT_Face face = f->face;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
        if (FT_Load_Glyph(face, byIndex ? id : FT_Get_Char_Index(face, id), FT_LOAD_DEFAULT) == 0) {
            // Thickens the loaded glyph, so it has to happen before rendering.
            if (bold) FT_GlyphSlot_Embolden(face->glyph);
            if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bm = face->glyph->bitmap;
                int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
                if (w > 0 && h > 0) {
                    // Starts a new row when the glyph and its gap would reach the edge: at size
                    // 256, penX 240 and width 15 already wrap. The one-pixel gaps keep linear
                    // filtering from picking up neighbouring glyphs.
                    if (penX + w + 1 >= size) {
                        penX = 1;
                        penY += rowHeight + 1;
                        rowHeight = 0;
                    }
                    if (penY + h + 1 >= size) {
                        full = true;
                        static const AtlasGlyph none;
                        return none;  // not kept: it may fit after the atlas starts over
                    }
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                            pixels[(static_cast<size_t>(penY + y) * static_cast<size_t>(size) + static_cast<size_t>(penX + x)) * 4 + 3] =
                                bm.buffer[static_cast<size_t>(y) * static_cast<size_t>(std::abs(bm.pitch)) + static_cast<size_t>(x)];
                    float inv = 1.0f / static_cast<float>(size);
                    g.valid = true;
                    g.u0 = static_cast<float>(penX) * inv;
                    g.v0 = static_cast<float>(penY) * inv;
                    g.u1 = static_cast<float>(penX + w) * inv;
                    g.v1 = static_cast<float>(penY + h) * inv;
                    g.width = w;
                    g.height = h;
                    g.left = face->glyph->bitmap_left;
                    g.top = face->glyph->bitmap_top;
                    penX += w + 1;
                    rowHeight = std::max(rowHeight, h);
                    // dirtyTo is exclusive. Glyphs on rows 1 to 20 and 30 to 45 merge into a
                    // single upload from the first to the last.
                    dirtyFrom = dirty ? std::min(dirtyFrom, penY) : penY;
                    dirtyTo = dirty ? std::max(dirtyTo, penY + h) : penY + h;
                    dirty = true;
                }
            }
        }
    }
    // Blank glyphs, such as a space, and failed ones are stored too, with valid left unset, so
    // they are not rasterised again.
    return glyphs.emplace(std::move(key), g).first->second;
}

unsigned GlyphAtlas::Texture() {
    if (!texture) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter needs mipmaps, which this texture does not have.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (dirty) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The first upload sends the whole image whatever the dirty range, since storage must
        // exist before rows can be replaced.
        if (!allocated) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            allocated = true;
        } else if (dirtyTo > dirtyFrom) {
            // Only the rows that gained glyphs.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyFrom, size, dirtyTo - dirtyFrom, GL_RGBA, GL_UNSIGNED_BYTE,
                            pixels.data() + static_cast<size_t>(dirtyFrom) * static_cast<size_t>(size) * 4);
        }
        dirty = false;
    }
    return texture;
}

}  // namespace plat::desktop
