#pragma once
// A value between minValue and maxValue (rounded when wholeNumbers), set by
// code or by pressing and dragging along the slider's rect from left to
// right. The fill and handle rects follow the value.
#include "platform/core/SceneEvent.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace plat::ui {

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    UiEvent<float> onValueChanged;

    float Value() const { return value; }
    float NormalizedValue() const;
    void Set(float v);
    void SetWithoutNotify(float v);

    uint32_t HandledEvents() const override {
        return Selectable::HandledEvents() | PointerEventKind::Drag | PointerEventKind::BeginDrag;
    }
    bool UseDragThreshold() const override { return false; }
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override { SetFromPointer(e.position); }
    void OnEnable() override;

    static void Describe(auto& t) {
        DescribeSelectable<Slider>(t);
        t.Field("minValue", &Slider::minValue);
        t.Field("maxValue", &Slider::maxValue);
        t.Field("wholeNumbers", &Slider::wholeNumbers);
        t.Field("value", &Slider::value);
        t.Field("fillRect", &Slider::fillRect);
        t.Field("handleRect", &Slider::handleRect);
        t.Field("onValueChanged", &Slider::onValueChanged);
        t.Method("Set", &Slider::Set);
        t.Method("SetWithoutNotify", &Slider::SetWithoutNotify);
    }

private:
    float Clamped(float v) const;
    void SetFromPointer(Vector2 screenPoint);
    void UpdateVisuals();
    float value = 0;
};

}  // namespace plat::ui
