/*
 * Sizes the image from the text's rectangle plus padding, axis 0 and then axis 1, and does nothing
 * unless both components and both rectangles are found.
 */
#include "game/interface/ResizeImageBasedOnText.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace game {

void ResizeImageBasedOnText::UpdateSize() {
    auto* text = textComponent.Get();
    auto* image = imageComponent.Get();
    if (!text || !image) return;
    auto* textRect = text->gameObject->GetComponent<plat::ui::RectTransform>();
    auto* imageRect = image->gameObject->GetComponent<plat::ui::RectTransform>();
    if (!textRect || !imageRect) return;
    const plat::Rect& own = textRect->GetRect();
    const plat::Vector2 preferred = textRect->PreferredSize();
    plat::Vector2 size{own.width, own.height};
    // Only the height grows: own 200 by 30 and preferred 260 by 58 give 200 by 58.
    if (preferred.x > own.width) size = {own.width, preferred.y};
    imageRect->SetSizeWithCurrentAnchors(0, size.x + paddingX);
    imageRect->SetSizeWithCurrentAnchors(1, size.y + paddingY);
}

}  // namespace game
