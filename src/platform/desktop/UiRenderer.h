#pragma once
// Draws the UI model through Dear ImGui's draw lists: the retained tree in
// draw order as textured quads and triangle fans, clipped by masks, then
// input-field carets and open dropdown popups above everything. Text uses
// our own glyph atlas, so shaped and right-to-left runs draw as laid out.
//
// Screen-overlay canvases cover the window. World canvases become world-space
// triangles that the renderer draws into each camera's picture with depth
// testing, so walls hide them.
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/GlyphAtlas.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextLayout.h"
#include "platform/math/Color.h"
#include "platform/math/Geometry.h"
#include "platform/math/Matrix4.h"

struct ImDrawList;

namespace plat {
class World;
}
namespace plat::ui {
struct DrawItem;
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
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Adds the frame's screen UI to `list` (inside an ImGui frame).
    // `pixelScale` is drawable pixels per ImGui unit.
    void Draw(ImDrawList& list, int width, int height, Vector2 pixelScale);
    // The frame's world canvases as world-space triangles, in draw order.
    void DrawWorld(std::vector<WorldUiBatch>& out);
    // A press at a screen point (pixels from the bottom-left): true when an
    // open dropdown popup took it.
    bool Press(Vector2 screenPoint);

private:
    struct Quad {
        Vector3 p[4];   // screen pixels (z unused) or world points: bottom-left, bottom-right, top-right, top-left
        Vector2 uv[4];
    };
    struct DefaultLayout {
        bool valid = false;
        std::string text;
        float size = 0;
        Color color;
        float wrap = 0;
        ui::TextLayout layout;
    };
    struct Popup {
        ui::Dropdown* dropdown;
        Rect rect;  // screen pixels
        float rowHeight;
    };
    Vector2 ToList(Vector2 screen) const;
    void AddQuad(const Quad& q, unsigned texture, Color c);
    void AddFan(Vector3 center, Vector2 centerUv, const std::vector<Vector3>& rim, const std::vector<Vector2>& rimUv,
                unsigned texture, Color c);
    void WorldTriangles(std::initializer_list<Vector3> points, std::initializer_list<Vector2> uvs, unsigned texture, Color c);
    void DrawGraphic(const ui::DrawItem& item, const Matrix4& m, const std::unordered_map<const ui::Graphic*, Color>& tints);
    std::unordered_map<const ui::Graphic*, Color> SelectableTints() const;
    // The layout of a text without a font, in the default face's metrics.
    const ui::TextLayout& DefaultFontLayout(const ui::Text& text);
    void DrawImage(const ui::Image& image, const Matrix4& m, const Rect& r, Color c);
    void DrawRawImage(const ui::RawImage& image, const Matrix4& m, const Rect& r, Color c);
    void DrawText(const ui::Text& text, const Matrix4& m, const Rect& r, Color tint, float groupAlpha);
    void DrawCarets(float time);
    void DrawPopups();
    bool WorldMatrix(const ui::Graphic& g, Matrix4& m) const;

    World& world;
    GlImageCache& images;
    GlyphAtlas atlas;
    ui::Font defaultFont;
    std::unordered_map<const ui::Text*, DefaultLayout> defaultLayouts;
    std::vector<WorldUiBatch>* worldOut = nullptr;  // set while world canvases are drawn
    int worldLayer = 0;
    ImDrawList* list = nullptr;
    int height = 0;
    Vector2 scale{1, 1};
    std::vector<Popup> popups;
};

}  // namespace plat::desktop
