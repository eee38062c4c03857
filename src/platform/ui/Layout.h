#pragma once
// The layout pass: rects from anchors, preferred sizes bottom-up, content
// size fitters and layout groups, one axis at a time (widths first, so
// wrapped text heights see their final width), then each element's matrix.
// It runs in the UI-event and render phases and whenever asked.
namespace plat {
class World;
}

namespace plat::ui {

class Canvas;
class RectTransform;

// Screen size from the application (1920 x 1080 unless changed).
void RebuildLayout(World& world);
// The canvas tree that holds this element, now.
void RebuildLayoutNow(RectTransform& element);
void SolveCanvasLayout(Canvas& rootCanvas, float screenWidth, float screenHeight);

}  // namespace plat::ui
