#pragma once
// A drag area that reports the holding pointer's movement of this frame,
// in screen pixels times the sensitivity; 0 in frames without movement and
// when untouched. Game code finds it by its pad name ("Camera").
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/PointerHandler.h"

namespace plat {
class World;
}

namespace plat::ui {

class TouchPad : public PointerHandler {
public:
    std::string padName;
    float sensitivity = 1;

    float Horizontal() const;
    float Vertical() const;
    bool Held() const { return pointerId.has_value(); }
    // The active pad with this name, or null.
    static TouchPad* Find(World& world, std::string_view name);

    uint32_t HandledEvents() const override {
        return PointerEventKind::Down | PointerEventKind::Up | PointerEventKind::BeginDrag | PointerEventKind::Drag;
    }
    bool UseDragThreshold() const override { return false; }
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnDisable() override { pointerId.reset(); }

    static void Describe(auto& t) {
        t.Field("padName", &TouchPad::padName);
        t.Field("sensitivity", &TouchPad::sensitivity);
    }

private:
    Vector2 FrameDelta() const;
    std::optional<int> pointerId;
    Vector2 delta;
    uint64_t deltaFrame = 0;
};

}  // namespace plat::ui
