// The shop's avatar-link panel: a pasted avatar model link is checked by the
// strict link rule before the preview shows it, and uploaded as slot 0 once
// the preview has accepted it.
#include "game/account/BackendSettings.h"
#include "game/avatar/MenuSkin.h"
#include "game/avatar/SkinLoader.h"
#include "game/core/AccountInfo.h"
#include "game/core/UIStuff.h"
#include "platform/web/UrlPolicy.h"

namespace game {

// The string argument is ignored. The text field wins, and slot 0 of the equipped skins stands in
// only when the field is missing or empty. With neither, an empty link still goes through
// CheckLink.
void MenuSkin::CheckCharacterURL(std::string) {
    std::string link = characterURL ? characterURL->GetText() : std::string();
    if (link.empty()) {
        const auto& slots = AccountInfo::Get().equipped_skins;
        link = slots.empty() ? std::string() : slots.front();
    }
    CheckLink(link, false);
}

void MenuSkin::CheckCharacterURLAvatarShowcase(std::string url) { CheckLink(url, true); }

void MenuSkin::CheckLink(const std::string& link, bool gallery) {
    const auto& settings = BackendSettings::Get();
    const std::string origin = settings.values ? settings.values->avatarOrigin : std::string();
    if (!plat::web::IsAllowedAvatarLink(link, origin)) {
        UIStuff::ShowError("Invalid Link",
                           "The link you've entered is invalid. Please check if it's correct and try again.");
        return;
    }
    SkinLoader* loader = gameObject->GetComponentInChildren<SkinLoader>(true);
    if (!loader) return;
    // The load call takes no arguments, so the flags and the link are put on the loader before it.
    loader->settingNewAvatar = true;
    loader->avatarShowcaseAvatar = gallery;
    loader->avatarUrl = link;
    loader->doneDownloading = false;
    loader->LoadMyFuckingAvatar();
    SetActive(characterURLPanel, false);
    UIStuff::ShowNotification(gallery ? "Avatar download started..." : "Character download started...");
}

void MenuSkin::AvatarValid() {
    SkinLoader* loader = gameObject->GetComponentInChildren<SkinLoader>(true);
    if (!loader || channel.Busy()) return;
    // Index -1 matches no entry, so the order has an empty name and unchanged slots. "avatar" is
    // not a purchase, so the price field is empty and PayFor takes nothing.
    Order order = OrderFor(-1, "avatar", 0);
    // An account without slots gets one here, as the next line writes to slot 0.
    if (order.slots.empty()) order.slots.emplace_back();
    order.slots[0] = loader->avatarUrl;
    // The slots are copied to the account before the order is moved away on the next line.
    AccountInfo::Get().equipped_skins = order.slots;
    StartRoutine(BuyOrApplySkin(std::move(order)));
}

}  // namespace game
