/*
 * Finds the rect on the same object and multiplies the colour's alpha by the object's group alpha.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

namespace plat::ui {

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }

float Graphic::EffectiveAlpha() const { return color.a * GroupAlpha(*gameObject); }

}  // namespace plat::ui
