// The shop's buy-or-apply buttons: what an entry needs before it is sent.
#include <algorithm>

#include "game/avatar/MenuSkin.h"
#include "game/avatar/PurchaseRules.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"

namespace game {

// Carries out the verdict of DecideSkin. Apply and AdminApply send a request at once, Prompt sends
// one only after a "yes", and the other verdicts send nothing.
void MenuSkin::CheckSkin() {
    Skin* entry = Previewing();
    if (Busy() || !entry) return;
    const LangStrings& s = LangStrings::Get();
    const ShopDecision d = DecideSkin(AccountInfo::Get(), *entry, unupdatedTolvaneGames);
    switch (d.verdict) {
        case ShopVerdict::StellarPanel: SetActive(stellarSpecialPanel, true); break;
        case ShopVerdict::AlreadyEquipped: UIStuff::ShowNotification(s.skinAlreadyEquipped); break;
        case ShopVerdict::Apply: StartSkinOrder(previewingSkinIndex, d.price); break;
        case ShopVerdict::AdminApply:
            UIStuff::ShowNotification(s.rankSkinPrivilege);
            StartSkinOrder(previewingSkinIndex, d.price);
            break;
        case ShopVerdict::Prompt:
            if (d.privilegeNotice) UIStuff::ShowNotification(s.rankSkinPrivilege);
            OfferPurchase(previewingSkinIndex, d.price, false);
            break;
        // The title and message are pointers to members of LangStrings, so "s.*" picks the text
        // from the language table in use. Refuse sets both, while other verdicts leave them null,
        // so they may be read only in this case.
        case ShopVerdict::Refused: UIStuff::ShowError(s.*d.title, s.*d.message); break;
    }
}

void MenuSkin::CheckEmote() {
    Skin* entry = Previewing();
    if (Busy() || !entry) return;
    const LangStrings& s = LangStrings::Get();
    const ShopDecision d = DecideEmote(AccountInfo::Get(), *entry);
    switch (d.verdict) {
        // An administrator sees the notice and then sends the same request as for an owned emote.
        // With "0" as the buy value, the price field is empty and no chips are taken.
        case ShopVerdict::AdminApply: UIStuff::ShowNotification(s.rankSkinPrivilege); [[fallthrough]];
        case ShopVerdict::Apply: StartRoutine(UpdateEmotes(OrderFor(previewingSkinIndex, "0", d.price))); break;
        case ShopVerdict::Prompt:
            if (d.privilegeNotice) UIStuff::ShowNotification(s.rankSkinPrivilege);
            OfferPurchase(previewingSkinIndex, d.price, true);
            break;
        case ShopVerdict::Refused: UIStuff::ShowError(s.*d.title, s.*d.message); break;
        case ShopVerdict::StellarPanel:
        case ShopVerdict::AlreadyEquipped: break;  // no emote rule gives these
    }
}

// Takes no verdict from DecideSkin. Whether the order is a purchase or a plain apply is settled in
// StartSkinOrder.
void MenuSkin::StartApplyOrBuyAndApplySkin() {
    if (Skin* entry = Previewing()) StartSkinOrder(previewingSkinIndex, PriceOf(*entry));
}

// The index can come from a prompt opened earlier, so its range is checked here again. Ownership
// is also worked out at this moment: an entry that has reached bought_skins since the prompt
// opened is applied, not bought twice.
void MenuSkin::StartSkinOrder(int32_t index, int32_t price) {
    if (Busy() || index < 0 || index >= static_cast<int32_t>(skins.size())) return;
    const Skin& entry = skins[static_cast<size_t>(index)];
    const auto& bought = AccountInfo::Get().bought_skins;
    const bool owned = entry.IsFree() || std::find(bought.begin(), bought.end(), entry.name) != bought.end();
    // For an entry priced 500, one not yet owned goes out as "buy and apply" with price "500"; an
    // owned or free one goes out as "0" with an empty price field.
    StartRoutine(BuyOrApplySkin(OrderFor(index, owned ? "0" : "buy and apply", price)));
}

void MenuSkin::ApplyCharacterCustomization() {
    const AccountInfo& account = AccountInfo::Get();
    const std::string slot0 = account.equipped_skins.empty() ? std::string() : account.equipped_skins[0];
    // The body is the text before the first comma, so a slot 0 that is empty or has no comma gives
    // nothing to build on.
    if (slot0.find(',') == std::string::npos) {
        UIStuff::ShowError("Invalid Character Info",
                           "Your character data has invalid information! Please restart the game and try again. "
                           "Contact the developer if this persists.");
        return;
    }
    CharacterCustomizationHandler* h = customizationHandler.Get();
    if (Busy() || !h) return;
    // The body stays; the colours and the logo are the menu character's.
    Order order = OrderFor(-1, "avatar", 0);
    // Slot 0 exists here, because a text with a comma can only have come from a filled list. For
    // "body,1,2" the part "body" stays and everything after it is replaced by the handler's
    // values.
    order.slots[0] = slot0.substr(0, slot0.find(',')) + "," + h->visorColor + "," + h->suitColor + "," +
                     h->glovesColor + "," + h->beltColor + "," + h->shoesColor + "," + h->logoName;
    StartRoutine(BuyOrApplySkin(std::move(order)));
}

// The prompt names the entry and its price as they are now; "yes" buys that
// entry at that price, whatever the shop previews or downloads meanwhile.
void MenuSkin::OfferPurchase(int32_t index, int32_t price, bool emote) {
    // The index is not checked, so the caller must pass one that names an entry. Both callers pass
    // the previewed index after Previewing() has returned an entry.
    const LangStrings& s = LangStrings::Get();
    const std::string& name = skins[static_cast<size_t>(index)].name;
    plat::Ref<MenuSkin> self(this);
    UIStuff::ShowYesNoPanel(s.buyingPromptTitle + "\"" + name + "\"", s.buyingPromptMessage,
                            [self, index, price, emote] {
                                MenuSkin* shop = self.Get();
                                // The answer comes later, when the shop may be gone or another
                                // request running. That is why the callback holds a Ref and asks
                                // both questions again.
                                if (!shop || shop->Busy()) return;
                                // An emote order from the prompt is a purchase in every case,
                                // while a skin order has its ownership looked up again.
                                if (emote)
                                    shop->StartRoutine(shop->UpdateEmotes(shop->OrderFor(index, "buy and apply", price)));
                                else
                                    shop->StartSkinOrder(index, price);
                            });
}

}  // namespace game
