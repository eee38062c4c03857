#pragma once
// Draws the UI model through Dear ImGui's draw lists: the retained tree in
// draw order as textured quads and triangle fans, clipped by masks, then
// input-field carets and open dropdown popups above everything. Text uses
// our own glyph atlas, so shaped and right-to-left runs draw as laid out.
//
// Screen-overlay canvases cover the window; world canvases are placed by
// the main camera's projection.
#include <memory>
#include <vector>

#include "platform/desktop/GlyphAtlas.h"
#include "platform/math/Color.h"
#include "platform/math/Geometry.h"
#include "platform/math/Matrix4.h"

struct ImDrawList;

namespace plat {
class World;
}
namespace plat::ui {
class Dropdown;
class Graphic;
class Image;
class RawImage;
class Text;
}  // namespace plat::ui

namespace plat::desktop {

class GlImageCache;

class UiRenderer {
public:
    UiRenderer(World& world, GlImageCache& images);

    // Adds the frame's UI to `list` (inside an ImGui frame). `pixelScale`
    // is drawable pixels per ImGui unit.
    void Draw(ImDrawList& list, int width, int height, Vector2 pixelScale);
    // A press at a screen point (pixels from the bottom-left): true when an
    // open dropdown popup took it.
    bool Press(Vector2 screenPoint);

private:
    struct Quad {
        Vector2 p[4];   // screen pixels: bottom-left, bottom-right, top-right, top-left
        Vector2 uv[4];
    };
    struct Popup {
        ui::Dropdown* dropdown;
        Rect rect;  // screen pixels
        float rowHeight;
    };
    Vector2 ToList(Vector2 screen) const;
    void AddQuad(const Quad& q, unsigned texture, Color c);
    void AddFan(Vector2 center, Vector2 centerUv, const std::vector<Vector2>& rim, const std::vector<Vector2>& rimUv,
                unsigned texture, Color c);
    void DrawImage(const ui::Image& image, const Matrix4& m, const Rect& r, Color c);
    void DrawRawImage(const ui::RawImage& image, const Matrix4& m, const Rect& r, Color c);
    void DrawText(const ui::Text& text, const Matrix4& m, const Rect& r, Color tint, float groupAlpha);
    void DrawCarets(float time);
    void DrawPopups();
    bool WorldMatrix(const ui::Graphic& g, Matrix4& m) const;

    World& world;
    GlImageCache& images;
    GlyphAtlas atlas;
    ImDrawList* list = nullptr;
    int height = 0;
    Vector2 scale{1, 1};
    std::vector<Popup> popups;
};

}  // namespace plat::desktop
