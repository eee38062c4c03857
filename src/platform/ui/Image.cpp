/*
 * Keeps the fill amount in range: NaN reads as 0, -0.5 becomes 0 and 2 becomes 1.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace plat::ui {

float Image::FillAmount() const { return std::isnan(fillAmount) ? 0 : std::clamp(fillAmount, 0.0f, 1.0f); }

void Image::SetFillAmount(float amount) {
    fillAmount = amount;
    fillAmount = FillAmount();
}

const std::string& Image::SpriteName() const {
    static const std::string kNone;
    return sprite ? sprite->name : kNone;
}

}  // namespace plat::ui
