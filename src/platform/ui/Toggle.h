#pragma once
// An on/off switch. Set fires onValueChanged only when the value changes;
// SetWithoutNotify never fires. The check-mark graphic is enabled while on.
#include "platform/core/SceneEvent.h"
#include "platform/ui/Selectable.h"

namespace plat::ui {

class Toggle : public Selectable {
public:
    bool isOn = true;
    Ref<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    void Set(bool on);
    void SetWithoutNotify(bool on);

    uint32_t HandledEvents() const override { return Selectable::HandledEvents() | PointerEventKind::Click; }
    void OnPointerClick(const PointerEventData&) override { Set(!isOn); }
    void OnEnable() override { UpdateGraphic(); }

    static void Describe(auto& t) {
        DescribeSelectable<Toggle>(t);
        t.Field("isOn", &Toggle::isOn);
        t.Field("graphic", &Toggle::graphic);
        t.Field("onValueChanged", &Toggle::onValueChanged);
        t.Method("Set", &Toggle::Set);
        t.Method("SetWithoutNotify", &Toggle::SetWithoutNotify);
    }

private:
    void UpdateGraphic();
};

}  // namespace plat::ui
