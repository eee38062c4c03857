/*
 * Switches index 0 to 1 and any other index to 0; with fewer than two locales nothing changes.
 */
#include "game/interface/Localization.h"

#include "platform/ui/Localization.h"

namespace game {

void Localization::ChangeLanguage() {
    plat::ui::Localization& localization = State<plat::ui::Localization>();
    if (localization.AvailableLocales().size() < 2) return;
    localization.SelectLocale(localization.SelectedIndex() == 0 ? 1 : 0);
}

}  // namespace game
