#pragma once
// Base of everything drawn on a canvas: a colour and whether it catches
// pointer hits.
#include "platform/core/Component.h"
#include "platform/math/Color.h"

namespace plat::ui {

class RectTransform;

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    RectTransform* GetRectTransform() const;
    // Colour alpha times every CanvasGroup alpha above.
    float EffectiveAlpha() const;
};

}  // namespace plat::ui
