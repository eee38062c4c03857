#pragma once
// The menu shop: knife, flashlight, squirt-gun, wall-mask and car skins and
// emotes for chips. It sits on the menu character. It downloads the discount
// file when it starts, shows on every entry's button whether it is locked,
// bought, applied or discounted, previews entries on the menu character, and
// buys or applies them through the backend.
//
// One request at a time: while a request (or its retries) is in flight the
// buy, apply and save buttons do nothing. An action takes its entry, name
// and price when it starts; a retry sends the same again, and the account's
// chips and equipped slots change only when the backend says "Success!".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/account/BackendRequest.h"
#include "game/avatar/CharacterCustomizationHandler.h"
#include "game/avatar/DiscountFile.h"
#include "game/avatar/Skin.h"
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace game {

class MenuSkin : public plat::Component {
public:
    // Scene values.
    std::vector<Skin> skins;
    plat::Ref<plat::GameObject> stellarSpecialPanel;
    plat::Ref<plat::ui::Text> carNameText, carSpeedText, carAccelerationText, carHandlingText, carCapacityText,
        carVayleText;
    plat::Ref<plat::ui::Slider> carSpeedSlider, carAccelerationSlider, carHandlingSlider, carCapacitySlider;
    plat::Ref<plat::ui::Image> carLogo;
    plat::Ref<plat::Light> flashlightLight;
    std::vector<plat::Ref<plat::MeshRenderer>> knives, flashlights, squirtGuns;
    // The shop's line of the account card: the chips the account holds.
    plat::Ref<plat::ui::Text> chipsText;
    // The avatar-link panel: the pasted link and the panel it sits on.
    plat::Ref<plat::ui::InputField> characterURL;
    plat::Ref<plat::GameObject> characterURLPanel;

    // Run time.
    int32_t previewingSkinIndex = 0;
    int32_t latestChosenKnife = 0, latestChosenFlashlight = 0, latestChosenCar = 0, latestChosenEmote = 0;
    std::optional<DiscountFile> discountedSkins;
    std::string unupdatedTolvaneGames;
    plat::Ref<CharacterCustomizationHandler> customizationHandler;  // on the same object

    void OnStart() override;

    // ---- catalogue ----
    void PreviewSkin(std::string skinName);
    void PreviewEmote(int32_t what);
    void OpenedDifferentItemMenu(std::string which);
    void UpdateItemsBasedOnAccountInfo();

    // ---- purchase ----
    void CheckSkin();
    void CheckEmote();
    // Applies, or buys and applies, the entry being previewed.
    void StartApplyOrBuyAndApplySkin();
    // The customization panel's save: slot 0 from the menu character's colours.
    void ApplyCharacterCustomization();

    // ---- avatar links ----
    // Checks the pasted link (or slot 0 when none is pasted) and hands it to
    // the preview; the argument is not used.
    void CheckCharacterURL(std::string url);
    // The gallery's check of the avatar it shows.
    void CheckCharacterURLAvatarShowcase(std::string url);
    // The preview accepted a new link: it becomes slot 0 on the backend.
    void AvatarValid();

    // ---- requests ----
    // What one skin or emote request sends, taken when its action starts.
    struct Order {
        int32_t index = -1;  // the entry; -1 for an avatar upload
        std::string name;    // the entry's name; empty for an avatar upload
        std::string buy;     // "0", "buy and apply" or "avatar"
        int32_t price = 0;   // what the chips lose on success
        bool admin = false;  // rank "A": sends price "0" and keeps the chips
        std::string id;      // the account
        std::vector<std::string> slots;  // the equipped slots the request sends
    };
    Order OrderFor(int32_t index, const std::string& buy, int32_t price) const;
    plat::Routine BuyOrApplySkin(Order order);
    plat::Routine UpdateEmotes(Order order);
    plat::Routine UpdateSkinFromTolvaneCloud();
    // The start routine: the discount file, then the refresh.
    plat::Routine LoadDiscountsThenRefresh();

    bool Busy() const { return channel.Busy(); }
    const BackendChannel& Channel() const { return channel; }
    Skin* Previewing();

    static void Describe(auto& t) {
        using M = MenuSkin;
        t.Field("skins", &M::skins).Field("stellarSpecialPanel", &M::stellarSpecialPanel);
        t.Field("carNameText", &M::carNameText).Field("carVayleText", &M::carVayleText);
        t.Field("carSpeedText", &M::carSpeedText).Field("carSpeedSlider", &M::carSpeedSlider);
        t.Field("carAccelerationText", &M::carAccelerationText)
            .Field("carAccelerationSlider", &M::carAccelerationSlider);
        t.Field("carHandlingText", &M::carHandlingText).Field("carHandlingSlider", &M::carHandlingSlider);
        t.Field("carCapacityText", &M::carCapacityText).Field("carCapacitySlider", &M::carCapacitySlider);
        t.Field("carLogo", &M::carLogo).Field("flashlightLight", &M::flashlightLight);
        t.Field("knives", &M::knives).Field("flashlights", &M::flashlights).Field("squirtGuns", &M::squirtGuns);
        t.Field("chipsText", &M::chipsText);
        t.Method("PreviewSkin", &M::PreviewSkin).Method("PreviewEmote", &M::PreviewEmote);
        t.Method("OpenedDifferentItemMenu", &M::OpenedDifferentItemMenu);
        t.Method("UpdateItemsBasedOnAccountInfo", &M::UpdateItemsBasedOnAccountInfo);
        t.Method("CheckSkin", &M::CheckSkin).Method("CheckEmote", &M::CheckEmote);
        t.Method("StartApplyOrBuyAndApplySkin", &M::StartApplyOrBuyAndApplySkin);
        t.Method("ApplyCharacterCustomization", &M::ApplyCharacterCustomization);
        t.Field("characterURL", &M::characterURL).Field("characterURLPanel", &M::characterURLPanel);
        t.Method("CheckCharacterURL", &M::CheckCharacterURL);
        t.Method("CheckCharacterURLAvatarShowcase", &M::CheckCharacterURLAvatarShowcase);
    }

private:
    void RefreshEntry(int32_t index);
    void ShowCar(const Skin& car);
    void PaintPreviews(const std::vector<plat::Ref<plat::MeshRenderer>>& renderers, const Skin& entry);
    void ShowAccountCard();
    void StartSkinOrder(int32_t index, int32_t price);
    void OfferPurchase(int32_t index, int32_t price, bool emote);
    void AfterSkinRequest(const Order& order);
    void PayFor(const Order& order);
    plat::Animator* EmoteAnimator() const;
    BackendRequest ShopRequest(const Endpoint& endpoint, std::string status);
    void CheckLink(const std::string& link, bool gallery);

    BackendChannel channel;
};

}  // namespace game
