#pragma once
// An on-screen stick: while one pointer holds it, horizontal and vertical
// are the pointer's offset from the widget's centre in canvas units divided
// by `scale`; both are 0 when released. The handle follows the offset.
#include <optional>

#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"

namespace plat::ui {

class Joystick : public PointerHandler {
public:
    float scale = 1;
    Ref<RectTransform> handle;

    float Horizontal() const { return offset.x / (scale != 0 ? scale : 1); }
    float Vertical() const { return offset.y / (scale != 0 ? scale : 1); }
    bool Held() const { return pointerId.has_value(); }

    uint32_t HandledEvents() const override {
        return PointerEventKind::Down | PointerEventKind::Up | PointerEventKind::BeginDrag | PointerEventKind::Drag;
    }
    bool UseDragThreshold() const override { return false; }
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnDisable() override { Release(); }

    static void Describe(auto& t) {
        t.Field("scale", &Joystick::scale);
        t.Field("handle", &Joystick::handle);
    }

private:
    void Follow(const PointerEventData& e);
    void Release();
    std::optional<int> pointerId;
    Vector2 offset;
};

}  // namespace plat::ui
