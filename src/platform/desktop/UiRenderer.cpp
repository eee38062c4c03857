/*
 * Walks the UI system's draw list and turns each graphic into quads and fans. AddQuad, AddFan and
 * DrawText choose the target by `worldOut`: when it is set (during DrawWorld) the shapes become
 * world-space triangles in batches, otherwise they go to the ImGui list that Draw stored along
 * with the height and scale that ToList needs. Both passes go through DrawGraphic and share the
 * tints, the glyph atlas and the cached default-font layouts. Draw ends with carets and popups,
 * and the popup rectangles it leaves behind are what Press tests against until the next Draw.
 */
#include "platform/desktop/UiRenderer.h"

#include <imgui.h>

#include <cmath>
#include <numbers>
#include <unordered_map>

#include "platform/core/World.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Utf8.h"

namespace plat::desktop {

namespace {

ImU32 Packed(Color c) {
    Color32 b = Color32::FromColor(c);
    return IM_COL32(b.r, b.g, b.b, b.a);
}

// Screen canvases map to pixels (z unused), world canvases into the world.
Vector3 Apply(const Matrix4& m, Vector2 p) { return m.MultiplyPoint3x4({p.x, p.y, 0}); }

// Glyphs of world canvases are rasterised at this many texels a canvas unit.
constexpr float kWorldTextTexels = 2;

// A text without a font of its own is drawn with the system's sans face.
constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The point where a ray from the centre of the unit square leaves it.
Vector2 SquareRim(float angle) {
    // The square spans -1 to 1 on both axes. Dividing by the larger component pushes the point out
    // to the nearest side: at 45 degrees x and y are both about 0.707, t is about 1.414, and the
    // result is the corner (1, 1). The larger component is never below 0.707, so the division
    // cannot meet zero.
    float x = std::cos(angle), y = std::sin(angle);
    float t = 1.0f / std::max(std::fabs(x), std::fabs(y));
    return {x * t, y * t};
}

}  // namespace

// The world and the image cache are kept by reference, so both must outlive the renderer. The
// default font may end up without a face, which is why DrawText checks HasFace again after falling
// back to it.
UiRenderer::UiRenderer(World& w, GlImageCache& i)
    : world(w), images(i), atlas(w.GetLog()), defaultFont("Default", kDefaultFontFile, nullptr) {}

UiRenderer::~UiRenderer() = default;

// Appends points as a triangle list, so their number must be a multiple of three, with one uv for
// each point.
void UiRenderer::WorldTriangles(std::initializer_list<Vector3> points, std::initializer_list<Vector2> uvs, unsigned texture,
                                Color c) {
    // Only the last batch is ever extended, because joining an earlier one would change the draw
    // order. Quads with textures A, B, A therefore give three batches, while A, A, B give two. A
    // change of layer also splits a batch.
    if (worldOut->empty() || worldOut->back().texture != texture || worldOut->back().layer != worldLayer)
        worldOut->push_back({texture, worldLayer, {}});
    std::vector<float>& v = worldOut->back().vertices;
    auto uv = uvs.begin();
    for (Vector3 p : points) {
        // Nine floats a vertex: position, uv, colour. A quad arrives as six vertices and adds 54
        // floats.
        v.insert(v.end(), {p.x, p.y, p.z, uv->x, uv->y, c.r, c.g, c.b, c.a});
        ++uv;
    }
}

// Converts screen pixels with y up from the bottom into ImGui units with y down from the top. With
// a height of 1080 and a scale of 2, (100, 1000) becomes (50, 40). Because of the flip, callers
// that need a top-left corner pass XMin with YMax.
Vector2 UiRenderer::ToList(Vector2 s) const {
    return {s.x / scale.x, (static_cast<float>(height) - s.y) / scale.y};
}

void UiRenderer::AddQuad(const Quad& q, unsigned texture, Color c) {
    if (worldOut) {
        // Two triangles that share the diagonal from corner 0 to corner 2, so the corners must go
        // round the quad in order.
        WorldTriangles({q.p[0], q.p[1], q.p[2], q.p[0], q.p[2], q.p[3]}, {q.uv[0], q.uv[1], q.uv[2], q.uv[0], q.uv[2], q.uv[3]},
                       texture, c);
        return;
    }
    ImVec2 p[4], uv[4];
    for (int i = 0; i < 4; ++i) {
        Vector2 l = ToList({q.p[i].x, q.p[i].y});
        p[i] = {l.x, l.y};
        uv[i] = {q.uv[i].x, q.uv[i].y};
    }
    // Texture 0 means no texture: the uvs are dropped and the quad is filled with the plain
    // colour.
    if (texture) list->AddImageQuad(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), p[0], p[1], p[2], p[3],
                                    uv[0], uv[1], uv[2], uv[3], Packed(c));
    else list->AddQuadFilled(p[0], p[1], p[2], p[3], Packed(c));
}

// Draws one triangle for each pair of neighbouring rim points, so `rimUv` must be as long as
// `rim`. The fan does not close itself: a full turn has to repeat its first point at the end, as
// the radial fill in DrawImage does by running its loop to `steps` inclusive.
void UiRenderer::AddFan(Vector3 center, Vector2 centerUv, const std::vector<Vector3>& rim,
                        const std::vector<Vector2>& rimUv, unsigned texture, Color c) {
    if (rim.size() < 2) return;
    if (worldOut) {
        for (size_t i = 0; i + 1 < rim.size(); ++i)
            WorldTriangles({center, rim[i], rim[i + 1]}, {centerUv, rimUv[i], rimUv[i + 1]}, texture, c);
        return;
    }
    ImTextureID id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture));
    // The Prim calls below write raw vertices into the current draw command, so the texture has to
    // be in place before space is reserved.
    list->PushTextureID(id);
    const int tris = static_cast<int>(rim.size()) - 1;
    // The reserved counts must match what is written exactly. Vertices are not shared: 16
    // triangles reserve 48 vertices and 48 indices, and the loop calls `vtx` 48 times.
    list->PrimReserve(tris * 3, tris * 3);
    ImU32 col = Packed(c);
    auto vtx = [&](Vector3 p, Vector2 uv) {
        Vector2 l = ToList({p.x, p.y});
        list->PrimWriteVtx({l.x, l.y}, {uv.x, uv.y}, col);
        // PrimWriteVtx has already moved the current index on by one, so the vertex just written
        // is one behind it.
        list->PrimWriteIdx(static_cast<ImDrawIdx>(list->_VtxCurrentIdx - 1));
    };
    for (int i = 0; i < tris; ++i) {
        vtx(center, centerUv);
        vtx(rim[static_cast<size_t>(i)], rimUv[static_cast<size_t>(i)]);
        vtx(rim[static_cast<size_t>(i) + 1], rimUv[static_cast<size_t>(i) + 1]);
    }
    list->PopTextureID();
}

void UiRenderer::DrawImage(const ui::Image& image, const Matrix4& m, const Rect& rect, Color c) {
    const ui::Sprite* sprite = image.sprite.Get();
    int tw = 0, th = 0;
    unsigned texture = sprite && !sprite->path.empty() ? images.Get(sprite->path, false, &tw, &th) : 0;
    // With no sprite, no path or no texture from the cache, a white texture stands in, so the
    // graphic shows as a rectangle in its own colour.
    if (!texture) texture = images.Solid(Color::White());
    Rect r = rect;
    // Shrinks the rect to the sprite's proportions and centres it. A 200x100 sprite in a 300x100
    // rect has aspect 2 against 3, so the width becomes 200 with 50 free on each side. The tiny
    // minimum height keeps a flat rect from dividing by zero.
    if (image.preserveAspect && sprite && sprite->width > 0 && sprite->height > 0) {
        float aspect = static_cast<float>(sprite->width) / static_cast<float>(sprite->height);
        if (r.width / std::max(r.height, 1e-6f) > aspect) {
            float w = r.height * aspect;
            r = {r.x + (r.width - w) / 2, r.y, w, r.height};
        } else {
            float h = r.width / aspect;
            r = {r.x, r.y + (r.height - h) / 2, r.width, h};
        }
    }
    // Takes the lower-left and upper-right corners in canvas units with their uvs; v grows upwards
    // together with y.
    auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
        Quad q{{Apply(m, {x0, y0}), Apply(m, {x1, y0}), Apply(m, {x1, y1}), Apply(m, {x0, y1})},
               {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}};
        AddQuad(q, texture, c);
    };
    float fill = image.FillAmount();
    switch (image.type) {
        case ui::ImageType::Simple: quad(r.XMin(), r.YMin(), r.XMax(), r.YMax(), 0, 0, 1, 1); break;
        case ui::ImageType::Sliced: {
            // The border is read as left, bottom, right, top in x, y, z, w, in sprite pixels that
            // are taken one to one as canvas units. Without a sprite it is zero, and only the
            // middle cell of the nine has any area.
            Vector4 b = sprite ? sprite->border : Vector4{};
            float w = sprite && sprite->width > 0 ? static_cast<float>(sprite->width) : 1;
            float h = sprite && sprite->height > 0 ? static_cast<float>(sprite->height) : 1;
            // Borders shrink together when the rect is smaller than they are.
            float sx = std::min(1.0f, r.width / std::max(b.x + b.z, 1e-6f));
            float sy = std::min(1.0f, r.height / std::max(b.y + b.w, 1e-6f));
            // Example with left and right borders of 20 and a rect 20 wide: sx is 0.5, so the
            // columns lie at 0, 10, 10 and 20, and the empty middle column is skipped below.
            float xs[4] = {r.XMin(), r.XMin() + b.x * sx, r.XMax() - b.z * sx, r.XMax()};
            float ys[4] = {r.YMin(), r.YMin() + b.y * sy, r.YMax() - b.w * sy, r.YMax()};
            // The uv cuts use the unshrunk borders, so a squeezed corner still shows its whole
            // piece of the sprite. For a sprite 100 wide with borders of 20 they are 0, 0.2, 0.8
            // and 1.
            float us[4] = {0, b.x / w, 1 - b.z / w, 1};
            float vs[4] = {0, b.y / h, 1 - b.w / h, 1};
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                        quad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]);
            break;
        }
        case ui::ImageType::Filled:
            // Nothing is drawn for an empty fill, which also keeps a fan without any sweep from
            // being built.
            if (fill <= 0) break;
            if (image.fillMethod == ui::FillMethod::Horizontal) {
                // The uvs are cut along with the rect, so the picture is uncovered rather than
                // squeezed: a fill of 0.25 on a 200 wide rect draws 50 units with u from 0 to
                // 0.25. Any origin other than 0 fills from the opposite side.
                if (image.fillOrigin == 0) quad(r.XMin(), r.YMin(), r.XMin() + r.width * fill, r.YMax(), 0, 0, fill, 1);
                else quad(r.XMax() - r.width * fill, r.YMin(), r.XMax(), r.YMax(), 1 - fill, 0, 1, 1);
            } else if (image.fillMethod == ui::FillMethod::Vertical) {
                if (image.fillOrigin == 0) quad(r.XMin(), r.YMin(), r.XMax(), r.YMin() + r.height * fill, 0, 0, 1, fill);
                else quad(r.XMin(), r.YMax() - r.height * fill, r.XMax(), r.YMax(), 0, 1 - fill, 1, 1);
            } else {
                // Radial: from the origin edge (bottom, right, top, left), clockwise or not.
                constexpr float kPi = std::numbers::pi_v<float>;
                // Angles run anticlockwise from the right, so a clockwise fill sweeps negatively.
                // Origin 0 with a fill of 0.25 goes from -90 to -180 degrees and covers the lower
                // left quarter.
                const float starts[4] = {-kPi / 2, 0, kPi / 2, kPi};
                float start = starts[std::clamp(image.fillOrigin, 0, 3)];
                float sweep = fill * 2 * kPi * (image.fillClockwise ? -1.0f : 1.0f);
                // A full turn takes 64 steps and a quarter takes 16, about 5.6 degrees each. The
                // minimum of two keeps even a tiny fill a valid fan.
                const int steps = std::max(2, static_cast<int>(std::ceil(fill * 64)));
                std::vector<Vector3> rim;
                std::vector<Vector2> rimUv;
                Vector2 center = r.Center(), half{r.width / 2, r.height / 2};
                for (int i = 0; i <= steps; ++i) {
                    // The rim point lies in -1 to 1 on both axes, so one value serves twice:
                    // scaled by the half size it gives the place in the rect, and moved to 0 to 1
                    // it gives the uv.
                    Vector2 s = SquareRim(start + sweep * static_cast<float>(i) / static_cast<float>(steps));
                    rim.push_back(Apply(m, {center.x + s.x * half.x, center.y + s.y * half.y}));
                    rimUv.push_back({(s.x + 1) / 2, (s.y + 1) / 2});
                }
                AddFan(Apply(m, center), {0.5f, 0.5f}, rim, rimUv, texture, c);
            }
            break;
    }
}

void UiRenderer::DrawRawImage(const ui::RawImage& image, const Matrix4& m, const Rect& r, Color c) {
    const ui::Sprite* sprite = image.texture.Get();
    unsigned texture = 0;
    // Pixels held in memory win over a file path, and white is the last resort.
    if (sprite && sprite->pixels) texture = images.Pixels(sprite->pixels, sprite->width, sprite->height);
    else if (sprite && !sprite->path.empty()) texture = images.Get(sprite->path, false);
    if (!texture) texture = images.Solid(Color::White());
    // The uv rect picks the part of the texture to show: x 0.5 with width 0.5 stretches the right
    // half over the whole rect.
    const Rect& uv = image.uvRect;
    Quad q{{Apply(m, {r.XMin(), r.YMin()}), Apply(m, {r.XMax(), r.YMin()}), Apply(m, {r.XMax(), r.YMax()}),
            Apply(m, {r.XMin(), r.YMax()})},
           {{uv.XMin(), uv.YMin()}, {uv.XMax(), uv.YMin()}, {uv.XMax(), uv.YMax()}, {uv.XMin(), uv.YMax()}}};
    AddQuad(q, texture, c);
}

// Keeps one layout per text object and lays it out again when the text, size, colour or wrap width
// differs. The reference stays valid while other texts are added, since an unordered_map does not
// move its elements, but not past a clear of the map.
const ui::TextLayout& UiRenderer::DefaultFontLayout(const ui::Text& text) {
    ui::TextLayoutSettings s;
    s.font = &defaultFont;
    s.style = {text.color, false, text.fontSize};
    s.richText = text.richText;
    s.rtl = text.rtl;
    auto* rt = text.GetRectTransform();
    // The wrap width is set only for wrapping texts that have a rect. A collapsed rect gives 0.001
    // instead of zero.
    if (text.horizontalOverflow == ui::HorizontalWrapMode::Wrap && rt) s.wrapWidth = std::max(rt->GetRect().width, 0.001f);
    DefaultLayout& cached = defaultLayouts[&text];
    // The colour is part of the check because the layout's runs carry their own colour, which
    // DrawText reads back.
    if (!cached.valid || cached.text != text.text || cached.size != text.fontSize || cached.color != text.color ||
        cached.wrap != s.wrapWidth) {
        cached = {true, text.text, text.fontSize, text.color, s.wrapWidth, ui::LayoutText(text.text, s)};
    }
    return cached.layout;
}

// Places lines from the top down in canvas units with y up. Each run is rasterised at its own
// pixel size, and `unit` converts between the two measures.
void UiRenderer::DrawText(const ui::Text& text, const Matrix4& m, const Rect& r, Color tint, float groupAlpha) {
    const ui::Font* font = text.font.Get();
    const bool own = font && font->HasFace();
    if (!own) font = &defaultFont;
    if (!font->HasFace()) return;
    const ui::TextLayout& layout = own ? text.Layout() : DefaultFontLayout(text);
    // Pixels per canvas unit; world canvases raster at a fixed density and
    // place each glyph's corners through the canvas's world matrix.
    const float unit = worldOut ? kWorldTextTexels : Vector2{m.At(0, 0), m.At(1, 0)}.Magnitude();
    float ascender = atlas.Ascender(font->File());
    // The alignment counts row by row in threes: value 5 gives column 2 and row 1, which is
    // right-aligned and vertically centred.
    int column = static_cast<int>(text.alignment) % 3, row = static_cast<int>(text.alignment) / 3;
    float top = row == 0 ? r.YMax() : row == 1 ? r.Center().y + layout.height / 2 : r.YMin() + layout.height;
    unsigned texture = atlas.Texture();
    ImTextureID id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture));
    for (const ui::LaidOutLine& line : layout.lines) {
        // A line is cut when its bottom falls more than half a unit below the rect; the slack
        // absorbs rounding. With the rect's bottom at 0, a line of height 20 starting at 18 ends
        // at -2 and is dropped with all that follow. The first line is always drawn.
        if (text.verticalOverflow == ui::VerticalWrapMode::Truncate && top - line.height < r.YMin() - 0.5f &&
            &line != &layout.lines.front())
            break;
        float left = column == 0 ? r.XMin() : column == 1 ? r.Center().x - line.width / 2 : r.XMax() - line.width;
        float maxSize = 0;
        // All runs of a line share a baseline set by the largest of them. With an ascender of 0.9
        // em and sizes 20 and 40, it lies 36 units below the line's top.
        for (auto& run : line.runs) maxSize = std::max(maxSize, run.style.size);
        float baseline = top - ascender * maxSize;
        for (const ui::LaidOutRun& run : line.runs) {
            Color c = run.style.color * tint;
            // The run's colour has its own alpha, so only the group's share is applied here, not
            // the graphic's whole alpha.
            c.a *= groupAlpha;
            int pixelSize = static_cast<int>(std::lround(run.style.size * unit));
            auto place = [&](const AtlasGlyph& g, float pen, float base) {
                if (g.valid && worldOut) {
                    // Glyph metrics are in texels, so they are divided by `unit` to return to
                    // canvas units before the world matrix is applied.
                    float x0 = pen + static_cast<float>(g.left) / unit, x1 = x0 + static_cast<float>(g.width) / unit;
                    float y0 = base + static_cast<float>(g.top) / unit, y1 = y0 - static_cast<float>(g.height) / unit;
                    // Glyph bitmaps lie in the atlas with their top row at v0, so the lower
                    // corners take v1, the reverse of DrawImage.
                    Quad q{{Apply(m, {x0, y1}), Apply(m, {x1, y1}), Apply(m, {x1, y0}), Apply(m, {x0, y0})},
                           {{g.u0, g.v1}, {g.u1, g.v1}, {g.u1, g.v0}, {g.u0, g.v0}}};
                    AddQuad(q, atlas.Texture(), c);
                } else if (g.valid) {
                    // Only the pen position goes through the matrix. The bitmap's offsets and size
                    // are already in screen pixels and are added afterwards, so applying the
                    // matrix to them would scale the glyph twice.
                    Vector3 at = Apply(m, {pen, base});
                    Vector2 a = ToList({at.x + static_cast<float>(g.left), at.y + static_cast<float>(g.top)});
                    Vector2 b = ToList({at.x + static_cast<float>(g.left + g.width), at.y + static_cast<float>(g.top - g.height)});
                    list->AddImage(id, {a.x, a.y}, {b.x, b.y}, {g.u0, g.v0}, {g.u1, g.v1}, Packed(c));
                }
            };
            // Shaped runs bring their own glyphs and pen positions.
            for (const ui::ShapedGlyph& sg : run.shaped)
                place(atlas.GetIndexed(font->File(), pixelSize, run.style.bold, sg.index), left + run.x + sg.x,
                      baseline + sg.y);
            // Unshaped runs go on below, one code point at a time.
            if (!run.shaped.empty()) continue;
            float pen = left + run.x;
            for (char32_t cp : run.glyphs) {
                // The font may name another one for this code point. The glyph and the advance
                // must both come from that one, or the spacing would not fit the shape drawn.
                const ui::Font& drawn = font->For(cp);
                place(atlas.Get(drawn.File(), pixelSize, run.style.bold, cp), pen, baseline);
                pen += drawn.Advance(cp, run.style.size, run.style.bold);
            }
        }
        top -= line.height;
    }
}

// Blinks by showing the caret during the first half of every second. It writes straight to the
// ImGui list and therefore belongs to Draw, not to the world pass.
void UiRenderer::DrawCarets(float time) {
    if (std::fmod(time, 1.0f) >= 0.5f) return;
    for (auto* field : world.FindObjectsOfType<ui::InputField>()) {
        if (!field->IsFocused()) continue;
        ui::Text* text = field->textComponent.Get();
        if (!text || !text->IsActiveAndEnabled() || !text->font || !text->font->HasFace()) continue;
        auto* rt = text->GetRectTransform();
        if (!rt) continue;
        const Rect& r = rt->GetRect();
        // The caret position counts code points, not bytes, so the displayed text is decoded
        // before its advances are added up. The loop also stops at the end of that text.
        std::u32string shown = ui::DecodeUtf8(field->DisplayText());
        float x = 0;
        for (int i = 0; i < field->CaretPosition() && i < static_cast<int>(shown.size()); ++i)
            x += text->font->Advance(shown[static_cast<size_t>(i)], text->fontSize, false);
        const ui::TextLayout& layout = text->Layout();
        // The caret is placed for a single line: the first line's width and one line height decide
        // its position, by the same alignment rules as in DrawText.
        float lineWidth = layout.lines.empty() ? 0 : layout.lines[0].width;
        int column = static_cast<int>(text->alignment) % 3, row = static_cast<int>(text->alignment) / 3;
        float left = column == 0 ? r.XMin() : column == 1 ? r.Center().x - lineWidth / 2 : r.XMax() - lineWidth;
        float h = text->font->LineHeight(text->fontSize);
        float top = row == 0 ? r.YMax() : row == 1 ? r.Center().y + h / 2 : r.YMin() + h;
        const Matrix4& m = rt->CanvasMatrix();
        Vector3 p0 = Apply(m, {left + x, top}), p1 = Apply(m, {left + x, top - h});
        Vector2 a = ToList({p0.x, p0.y}), b = ToList({p1.x, p1.y});
        // Two drawable pixels thick, but never thinner than one ImGui unit.
        list->AddLine({a.x, a.y}, {b.x, b.y}, Packed(text->color), std::max(1.0f, 2.0f / scale.x));
    }
}

// Draws a list for each expanded dropdown and records its rectangle, with all geometry in screen
// pixels and y up. Each row is as high as the dropdown itself.
void UiRenderer::DrawPopups() {
    popups.clear();
    Vector2 mouse = world.GetInput().MousePosition();
    for (auto* dropdown : world.FindObjectsOfType<ui::Dropdown>()) {
        if (!dropdown->IsExpanded() || !dropdown->IsActiveAndEnabled()) continue;
        auto* rt = dropdown->GetComponent<ui::RectTransform>();
        if (!rt) continue;
        Rect anchor = rt->ScreenRect();
        float rowH = std::max(anchor.height, 1.0f);
        float total = rowH * static_cast<float>(dropdown->options.size());
        // The popup hangs below its dropdown. With the dropdown at y 100, height 30 and four
        // options, it would start at -20, so it opens upwards from 130 instead.
        Rect popup{anchor.x, anchor.y - total, anchor.width, total};
        if (popup.y < 0) popup.y = anchor.YMax();  // no room below: open upwards
        popups.push_back({dropdown, popup, rowH});
        Vector2 a = ToList({popup.XMin(), popup.YMax()}), b = ToList({popup.XMax(), popup.YMin()});
        list->AddRectFilled({a.x, a.y}, {b.x, b.y}, IM_COL32(28, 26, 22, 245), 4.0f / scale.x);
        ui::Text* caption = dropdown->captionText.Get();
        const ui::Font* font = caption && caption->font ? caption->font.Get() : nullptr;
        float size = caption ? caption->fontSize : 24;
        for (size_t i = 0; i < dropdown->options.size(); ++i) {
            // Option 0 is the top row; Press relies on the same order when it turns a point back
            // into an index.
            Rect row{popup.x, popup.YMax() - rowH * static_cast<float>(i + 1), popup.width, rowH};
            bool hover = row.Contains(mouse), chosen = static_cast<int>(i) == dropdown->Value();
            if (hover || chosen) {
                Vector2 ra = ToList({row.XMin(), row.YMax()}), rb = ToList({row.XMax(), row.YMin()});
                list->AddRectFilled({ra.x, ra.y}, {rb.x, rb.y}, hover ? IM_COL32(90, 80, 40, 255) : IM_COL32(55, 50, 32, 255));
            }
            // Options borrow the caption's font and size. Without a usable font the rows appear
            // with their backgrounds only.
            if (!font || !font->HasFace()) continue;
            float unit = caption->GetRectTransform() ? Vector2{caption->GetRectTransform()->CanvasMatrix().At(0, 0),
                                                               caption->GetRectTransform()->CanvasMatrix().At(1, 0)}
                                                           .Magnitude()
                                                     : 1.0f;
            int px = static_cast<int>(std::lround(size * unit));
            float pen = row.x + 12 * unit;
            // Puts the baseline 0.35 of the pixel size below the row's centre, 8.4 pixels for 24
            // pixel text, so the letters look centred.
            float baseline = row.Center().y - static_cast<float>(px) * 0.35f;
            ImTextureID id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(atlas.Texture()));
            for (char32_t cp : ui::DecodeUtf8(dropdown->options[i])) {
                const AtlasGlyph& g = atlas.Get(font->File(), px, false, cp);
                if (g.valid) {
                    Vector2 ga = ToList({pen + static_cast<float>(g.left), baseline + static_cast<float>(g.top)});
                    Vector2 gb = ToList({pen + static_cast<float>(g.left + g.width), baseline + static_cast<float>(g.top - g.height)});
                    list->AddImage(id, {ga.x, ga.y}, {gb.x, gb.y}, {g.u0, g.v0}, {g.u1, g.v1}, IM_COL32(240, 232, 200, 255));
                }
                // Advances come in canvas units, while the pen here is in screen pixels.
                pen += font->Advance(cp, size, false) * unit;
            }
        }
    }
}

bool UiRenderer::Press(Vector2 point) {
    for (auto& p : popups) {
        if (!p.rect.Contains(point)) continue;
        // Rows count down from the top edge: with the top at 250 and rows of 30, a press at y 185
        // gives 65 / 30, which truncates to option 2.
        int index = static_cast<int>((p.rect.YMax() - point.y) / p.rowHeight);
        p.dropdown->Set(index);
        p.dropdown->Hide();
        // Dropping the recorded rectangles keeps a second press from hitting a list that has just
        // been hidden; the next DrawPopups fills them again. A press outside every popup returns
        // false and leaves the dropdowns open.
        popups.clear();
        return true;
    }
    return false;
}

// Fails, leaving `m` unset, when the graphic has no canvas or no root canvas; DrawWorld then skips
// the item.
bool UiRenderer::WorldMatrix(const ui::Graphic& g, Matrix4& m) const {
    // Canvas space of the root canvas, through its transform, to the world.
    const ui::Canvas* canvas = ui::CanvasOf(*g.gameObject);
    if (!canvas) return false;
    const ui::Canvas* root = const_cast<ui::Canvas*>(canvas)->RootCanvas();
    if (!root) return false;
    // The right-hand matrix applies first: from the graphic's rect to the root canvas, then out to
    // the world.
    m = root->GetTransform().LocalToWorldMatrix() * g.GetRectTransform()->CanvasMatrix();
    return true;
}

// Built once per pass so that DrawGraphic can look tints up by graphic. If several selectables
// share a target, the last one visited wins; graphics missing from the map are drawn with a white
// tint, which changes nothing.
std::unordered_map<const ui::Graphic*, Color> UiRenderer::SelectableTints() const {
    std::unordered_map<const ui::Graphic*, Color> tints;
    for (auto* s : world.FindObjectsOfType<ui::Selectable>())
        if (auto* g = s->targetGraphic.Get()) tints[g] = s->CurrentTint();
    return tints;
}

void UiRenderer::DrawGraphic(const ui::DrawItem& item, const Matrix4& m, const std::unordered_map<const ui::Graphic*, Color>& tints) {
    const ui::Graphic* g = item.graphic;
    auto* rt = g->GetRectTransform();
    Color tint = Color::White();
    if (auto it = tints.find(g); it != tints.end()) tint = it->second;
    // The item's alpha already contains the graphic's own, so dividing it out leaves the group's
    // part: 0.25 with a colour alpha of 0.5 gives 0.5. Text needs this because its runs have
    // alphas of their own; images take the item's alpha whole.
    float groupAlpha = g->color.a > 0 ? item.alpha / g->color.a : 0;
    Color c = g->color * tint;
    c.a = item.alpha * tint.a;
    if (auto* text = dynamic_cast<const ui::Text*>(g)) DrawText(*text, m, rt->GetRect(), tint, groupAlpha);
    else if (auto* image = dynamic_cast<const ui::Image*>(g)) DrawImage(*image, m, rt->GetRect(), c);
    else if (auto* raw = dynamic_cast<const ui::RawImage*>(g)) DrawRawImage(*raw, m, rt->GetRect(), c);
}

void UiRenderer::DrawWorld(std::vector<WorldUiBatch>& out) {
    auto* ui = world.FindState<ui::UiSystem>();
    if (!ui) return;
    // Entries are not removed one by one when texts go away, so the cache is emptied once it
    // passes 512. This happens before any drawing because DrawText holds references into it.
    if (defaultLayouts.size() > 512) defaultLayouts.clear();
    const auto tints = SelectableTints();
    // From here to the reset at the end, all quads and fans go to `out`. Leaving it set would send
    // the next Draw's screen shapes into the world batches too.
    worldOut = &out;
    for (const ui::DrawItem& item : ui->DrawList()) {
        if (item.canvas->renderMode != ui::RenderMode::World || item.alpha <= 0 || !item.graphic->GetRectTransform())
            continue;
        Matrix4 m;
        if (!WorldMatrix(*item.graphic, m)) continue;
        // WorldTriangles stamps this layer on the batches, so it must be set before the graphic is
        // drawn.
        worldLayer = item.graphic->gameObject->Layer();
        DrawGraphic(item, m, tints);
    }
    worldOut = nullptr;
}

void UiRenderer::Draw(ImDrawList& target, int w, int h, Vector2 pixelScale) {
    // ToList and the drawing helpers read these three members, so they are set before anything is
    // drawn.
    list = &target;
    height = h;
    scale = pixelScale;
    // Comes before the first glyph lookup of the pass, because starting the atlas over moves
    // glyphs and would spoil uvs already written to the list.
    atlas.BeginFrame();
    auto* ui = world.FindState<ui::UiSystem>();
    if (!ui) return;
    const auto tints = SelectableTints();
    const ImVec2 full{static_cast<float>(w) / scale.x, static_cast<float>(h) / scale.y};
    for (const ui::DrawItem& item : ui->DrawList()) {
        // World canvases are drawn in the cameras' pass, behind the scene's walls.
        if (item.canvas->renderMode == ui::RenderMode::World) continue;
        const ui::Graphic* g = item.graphic;
        auto* rt = g->GetRectTransform();
        if (!rt || item.alpha <= 0) continue;
        Rect clip;
        bool clipped = ui::MaskClip(*g->gameObject, clip);
        // A mask's rectangle is intersected with the clip already on the list. Unmasked graphics
        // replace it with the whole window. Either way one rectangle is pushed, which the single
        // pop after drawing undoes.
        if (clipped) {
            Vector2 a = ToList({clip.XMin(), clip.YMax()}), b = ToList({clip.XMax(), clip.YMin()});
            list->PushClipRect({a.x, a.y}, {b.x, b.y}, true);
        } else {
            list->PushClipRect({0, 0}, full, false);
        }
        DrawGraphic(item, rt->CanvasMatrix(), tints);
        list->PopClipRect();
    }
    // Carets and popups use the full window, so a mask around a dropdown does not cut its open
    // list.
    list->PushClipRect({0, 0}, full, false);
    DrawCarets(static_cast<float>(world.GetTime().RealtimeSinceStartup()));
    DrawPopups();
    list->PopClipRect();
}

}  // namespace plat::desktop
