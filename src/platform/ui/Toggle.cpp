/*
 * Updates the state and the graphic before notifying, so listeners of onValueChanged already see
 * the new isOn.
 */
#include "platform/ui/Toggle.h"

namespace plat::ui {

void Toggle::Set(bool on) {
    if (on == isOn) return;
    SetWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::SetWithoutNotify(bool on) {
    isOn = on;
    UpdateGraphic();
}

void Toggle::UpdateGraphic() {
    if (auto* g = graphic.Get()) g->SetEnabled(isOn);
}

}  // namespace plat::ui
