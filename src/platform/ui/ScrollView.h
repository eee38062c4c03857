#pragma once
// Moves its content inside the viewport by wheel and drag, clamped so the
// content never leaves the view. verticalNormalizedPosition is 0 at the
// bottom and 1 at the top. A linked scrollbar follows and drives the view.
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Scrollbar.h"

namespace plat::ui {

class ScrollView : public PointerHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // empty: this object's rect
    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 20;  // canvas units per wheel step
    Ref<Scrollbar> verticalScrollbar;

    // Both run the layout first, so they see rows added this frame.
    float VerticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float position);

    uint32_t HandledEvents() const override {
        return PointerEventKind::BeginDrag | PointerEventKind::Drag | PointerEventKind::EndDrag |
               PointerEventKind::Scroll;
    }
    void OnDrag(const PointerEventData& e) override;
    void OnScroll(const PointerEventData& e) override;
    void OnEnable() override;

    static void Describe(auto& t) {
        t.Field("content", &ScrollView::content);
        t.Field("viewport", &ScrollView::viewport);
        t.Field("horizontal", &ScrollView::horizontal);
        t.Field("vertical", &ScrollView::vertical);
        t.Field("scrollSensitivity", &ScrollView::scrollSensitivity);
        t.Field("verticalScrollbar", &ScrollView::verticalScrollbar);
        t.Method("SetVerticalNormalizedPosition", &ScrollView::SetVerticalNormalizedPosition);
    }

private:
    RectTransform* View() const;
    // Content and view extents along an axis, in screen pixels.
    bool Extents(int axis, float& contentMin, float& contentSize, float& viewMin, float& viewSize) const;
    // Moves the content by a screen delta, kept inside the view's range.
    void MoveContent(Vector2 screenDelta);
    void SyncScrollbar();
    bool linkedScrollbar = false;
};

}  // namespace plat::ui
