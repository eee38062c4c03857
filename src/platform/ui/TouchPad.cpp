/*
 * Turns the drags of one captured pointer into a per-frame movement that game code polls. The
 * first pointer down owns the pad until its release or until the pad is disabled; other pointers
 * are ignored meanwhile.
 */
#include "platform/ui/TouchPad.h"

#include "platform/core/World.h"
#include "platform/ui/UiSystem.h"

namespace plat::ui {

TouchPad* TouchPad::Find(World& world, std::string_view name) {
    for (auto* pad : world.FindObjectsOfType<TouchPad>())
        if (pad->padName == name && pad->IsActiveAndEnabled()) return pad;
    return nullptr;
}

Vector2 TouchPad::FrameDelta() const {
    if (!pointerId || deltaFrame != GetTime().FrameCount()) return {};
    return delta * sensitivity;
}

float TouchPad::Horizontal() const { return FrameDelta().x; }
float TouchPad::Vertical() const { return FrameDelta().y; }

void TouchPad::OnPointerDown(const PointerEventData& e) {
    if (!pointerId) pointerId = e.pointerId;
}

void TouchPad::OnDrag(const PointerEventData& e) {
    if (pointerId != e.pointerId) return;
    uint64_t frame = UiSystem::EventFrame(GetWorld());
    // Several moves in one frame add up; the first move of another frame starts again from zero.
    if (frame != deltaFrame) delta = {};
    delta += e.delta;
    deltaFrame = frame;
}

void TouchPad::OnPointerUp(const PointerEventData& e) {
    if (pointerId == e.pointerId) pointerId.reset();
}

}  // namespace plat::ui
