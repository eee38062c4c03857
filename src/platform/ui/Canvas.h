#pragma once
// The root of a UI tree. Screen-overlay canvases cover the screen and take
// pointer events; world canvases (name tags, overhead bars, bubbles) sit in
// the 3D scene at their object's transform. Canvases draw by sorting order;
// a nested canvas keeps its parent's order unless it overrides sorting.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/core/Component.h"
#include "platform/ui/Layout.h"

namespace plat {
class World;
}

namespace plat::ui {

enum class RenderMode { ScreenOverlay, World };
constexpr auto EnumEntries(RenderMode*) {
    using enum RenderMode;
    return std::array<std::pair<std::string_view, RenderMode>, 2>{{{"ScreenOverlay", ScreenOverlay}, {"World", World}}};
}

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenOverlay;
    int sortingOrder = 0;
    bool overrideSorting = false;

    // Canvas units to screen pixels: the root canvas's factor, which the
    // layout sets from its CanvasScaler.
    float ScaleFactor() const;
    // True for a canvas that starts its own draw batch: a root, or a nested
    // canvas with overrideSorting.
    bool IsSortingRoot() const;
    Canvas* RootCanvas();

    // Runs the layout of every canvas now.
    void ForceUpdateCanvases();

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(auto& t) {
        t.Field("renderMode", &Canvas::renderMode);
        t.Field("sortingOrder", &Canvas::sortingOrder);
        t.Field("overrideSorting", &Canvas::overrideSorting);
        t.Method("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases);
    }

private:
    friend struct LayoutSolver;
    float scaleFactor = 1;
    LayoutRecord layoutRecord;  // root canvases: what their last layout read
    uint64_t layoutPass = 0;    // root canvases: their last layout pass
};

// The nearest canvas at or above the object, enabled or not.
Canvas* CanvasOf(const GameObject& obj);

}  // namespace plat::ui
