/*
 * Stores a fit choice for each axis and answers through Fits whether an axis is to be fitted; it
 * changes no rect itself.
 */
#pragma once
// Sizes its own rect to its preferred size on the chosen axes.
#include <array>
#include <string_view>
#include <utility>

#include "platform/core/Component.h"

namespace plat::ui {

enum class FitMode { Unconstrained, PreferredSize };
// The pointer only selects the overload by type and is never read. A new mode needs an entry here
// and a larger array size.
constexpr auto EnumEntries(FitMode*) {
    using enum FitMode;
    return std::array<std::pair<std::string_view, FitMode>, 2>{
        {{"Unconstrained", Unconstrained}, {"PreferredSize", PreferredSize}}};
}

class ContentSizeFitter : public Component {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    // Axis 0 is horizontal; other values read the vertical choice.
    bool Fits(int axis) const { return (axis == 0 ? horizontalFit : verticalFit) == FitMode::PreferredSize; }

    static void Describe(auto& t) {
        t.Field("horizontalFit", &ContentSizeFitter::horizontalFit);
        t.Field("verticalFit", &ContentSizeFitter::verticalFit);
    }
};

}  // namespace plat::ui
