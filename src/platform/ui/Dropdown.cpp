/*
 * Keeps the chosen index within the option list and the caption in step with it. Set is the path
 * that raises onValueChanged; the other edits stay silent.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

namespace plat::ui {

int Dropdown::Clamped(int index) const {
    // The empty case is split off because std::clamp needs low <= high. With 3 options, index 7
    // becomes 2.
    return options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::Set(int index) {
    // Clamped before comparing, so an out-of-range index that lands on the current option raises
    // no event.
    index = Clamped(index);
    if (index == value) return;
    SetWithoutNotify(index);
    onValueChanged.Invoke(value);
}

void Dropdown::SetWithoutNotify(int index) {
    value = Clamped(index);
    expanded = false;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (auto* caption = captionText.Get())
        caption->text = options.empty() ? std::string() : options[static_cast<size_t>(Clamped(value))];
}

}  // namespace plat::ui
