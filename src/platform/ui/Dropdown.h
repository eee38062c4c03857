#pragma once
// A list of option texts with one chosen by index. A click opens or closes
// the popup (drawn by the renderer, which calls Set when an option is
// picked); the caption text shows the chosen option.
#include <string>
#include <vector>

#include "platform/core/SceneEvent.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace plat::ui {

class Dropdown : public Selectable {
public:
    std::vector<std::string> options;
    Ref<Text> captionText;
    UiEvent<int> onValueChanged;

    int Value() const { return value; }
    void Set(int index);  // clamped to the options
    void SetWithoutNotify(int index);
    void AddOptions(const std::vector<std::string>& more);
    void ClearOptions();
    void RefreshShownValue();

    bool IsExpanded() const { return expanded; }
    void Show() { expanded = true; }
    void Hide() { expanded = false; }

    uint32_t HandledEvents() const override { return Selectable::HandledEvents() | PointerEventKind::Click; }
    void OnPointerClick(const PointerEventData&) override { expanded = !expanded; }
    void OnDeselect() override { expanded = false; }
    void OnEnable() override { RefreshShownValue(); }

    static void Describe(auto& t) {
        DescribeSelectable<Dropdown>(t);
        t.Field("options", &Dropdown::options);
        t.Field("value", &Dropdown::value);
        t.Field("captionText", &Dropdown::captionText);
        t.Field("onValueChanged", &Dropdown::onValueChanged);
        t.Method("Set", &Dropdown::Set);
        t.Method("SetWithoutNotify", &Dropdown::SetWithoutNotify);
    }

private:
    int Clamped(int index) const;
    int value = 0;
    bool expanded = false;
};

}  // namespace plat::ui
