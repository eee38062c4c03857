#pragma once
// Clips the drawing of its descendants to its rect, and pointer hits too
// (rows scrolled out of a scroll view cannot be clicked).
#include "platform/core/Component.h"
#include "platform/math/Geometry.h"

namespace plat::ui {

class RectMask : public Component {};

// Whether the point passes every enabled mask above the object (the object's
// own mask included); `clip` gets the intersection of their screen rects.
bool PassesMasks(const GameObject& obj, Vector2 screenPoint);
bool MaskClip(const GameObject& obj, Rect& clip);

}  // namespace plat::ui
