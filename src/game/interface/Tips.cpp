/*
 * Draws an index into the list for the object's text; an empty list returns first, since its upper
 * bound would be -1.
 */
#include "game/interface/Tips.h"

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/ui/Text.h"

namespace game {

void Tips::OnEnable() {
    auto* text = gameObject->GetComponent<plat::ui::Text>();
    if (!text || tips.empty()) return;
    text->SetText(tips[static_cast<std::size_t>(GetRandom().RangeInt(0, static_cast<int>(tips.size()) - 1))]);
}

}  // namespace game
