/*
 * Declares a selectable bar whose press and drag handlers both turn the pointer position into a
 * value through SetFromPointer and Set. Set tells onValueChanged, while SetWithoutNotify and
 * SetHandleSize suit an owner that mirrors a state it already holds. The handle is placed by
 * UpdateVisuals, which does nothing while handleRect is empty.
 */
#pragma once
// A bar with a handle: value 0..1 (for BottomToTop, 1 is the top) and the
// handle's size as a share of the bar. Pressing or dragging moves the value.
#include <array>
#include <string_view>
#include <utility>

#include "platform/core/SceneEvent.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace plat::ui {

enum class ScrollbarDirection { LeftToRight, BottomToTop };
constexpr auto EnumEntries(ScrollbarDirection*) {
    using enum ScrollbarDirection;
    // A new enumerator needs its own entry here and a larger array size.
    return std::array<std::pair<std::string_view, ScrollbarDirection>, 2>{
        {{"LeftToRight", LeftToRight}, {"BottomToTop", BottomToTop}}};
}

class Scrollbar : public Selectable {
public:
    ScrollbarDirection direction = ScrollbarDirection::BottomToTop;
    float size = 0.2f;
    Ref<RectTransform> handleRect;
    UiEvent<float> onValueChanged;

    float Value() const { return value; }
    void Set(float v);
    void SetWithoutNotify(float v);
    void SetHandleSize(float s);

    uint32_t HandledEvents() const override {
        return Selectable::HandledEvents() | PointerEventKind::BeginDrag | PointerEventKind::Drag;
    }
    // A press already moves the value, so dragging goes on from there without a threshold.
    bool UseDragThreshold() const override { return false; }
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override { SetFromPointer(e.position); }
    // Places the handle from the stored value and size without notifying listeners.
    void OnEnable() override { UpdateVisuals(); }

    static void Describe(auto& t) {
        DescribeSelectable<Scrollbar>(t);
        t.Field("direction", &Scrollbar::direction);
        t.Field("value", &Scrollbar::value);
        t.Field("size", &Scrollbar::size);
        t.Field("handleRect", &Scrollbar::handleRect);
        t.Field("onValueChanged", &Scrollbar::onValueChanged);
        t.Method("Set", &Scrollbar::Set);
        t.Method("SetWithoutNotify", &Scrollbar::SetWithoutNotify);
    }

private:
    // 0 is x and 1 is y, so 1 - Axis() is the cross axis.
    int Axis() const { return direction == ScrollbarDirection::LeftToRight ? 0 : 1; }
    void SetFromPointer(Vector2 screenPoint);
    void UpdateVisuals();
    float value = 0;
};

}  // namespace plat::ui
