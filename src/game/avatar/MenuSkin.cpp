// The shop's catalogue: the discount file, the refresh of every entry's
// button, the previews and the tabs.
#include "game/avatar/MenuSkin.h"

#include <algorithm>
#include <cmath>

#include "game/account/BackendSettings.h"
#include "game/account/DisplayAccountInfo.h"
#include "game/core/AccountInfo.h"
#include "game/core/UIStuff.h"
#include "platform/core/Format.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace game {

namespace {

// Finds a child by its path, such as "Lock/Price". An unset root or a missing child gives null,
// which the two helpers below pass over, so an entry's button need not have every part.
plat::GameObject* Child(const plat::Ref<plat::GameObject>& root, std::string_view path) {
    plat::GameObject* object = root.Get();
    plat::Transform* child = object ? object->transform.Find(path) : nullptr;
    return child ? child->gameObject : nullptr;
}

void ShowChild(const plat::Ref<plat::GameObject>& root, std::string_view path, bool on) {
    if (plat::GameObject* child = Child(root, path)) child->SetActive(on);
}

void SetChildText(const plat::Ref<plat::GameObject>& root, std::string_view path, std::string text) {
    plat::GameObject* child = Child(root, path);
    if (auto* t = child ? child->GetComponent<plat::ui::Text>() : nullptr) t->text = std::move(text);
}

// The size is checked first, so an account with fewer slots simply has nothing equipped there.
bool SlotIs(const std::vector<std::string>& slots, size_t slot, std::string_view name) {
    return slots.size() > slot && slots[slot] == name;
}

// The last word of a name, split on spaces.
std::string_view LastWord(std::string_view name) {
    // "Red Knife" gives "Knife"; a name without a space is returned whole.
    const size_t space = name.rfind(' ');
    return space == std::string_view::npos ? name : name.substr(space + 1);
}

// A car figure rounded to a whole number, in its text and on its slider.
void ShowFigure(const plat::Ref<plat::ui::Text>& text, const plat::Ref<plat::ui::Slider>& slider, float value) {
    // A figure that is infinite or not a number shows as 0. Halves go to the even neighbour, so
    // 2.5 shows as 2 and 3.5 as 4, and the slider gets the same rounded value as the text.
    const double whole = std::isfinite(value) ? plat::RoundHalfEven(value) : 0.0;
    SetText(text, plat::FormatN0(whole));
    if (auto* s = slider.Get()) s->Set(static_cast<float>(whole));
}

// A discounted rank wins over the required one, with 0 meaning none. A required rank that does not
// parse as a number is shown as it is written.
std::string RankText(const Skin& entry) {
    if (entry.discountedRank != 0) return plat::FormatN0(entry.discountedRank);
    if (auto rank = plat::ParseInt32(entry.requiredRank)) return plat::FormatN0(*rank);
    return entry.requiredRank;
}

}  // namespace

// The handler is looked up before the routine starts; EmoteAnimator reaches the animator through
// it and gives null without it.
void MenuSkin::OnStart() {
    customizationHandler = GetComponent<CharacterCustomizationHandler>();
    StartRoutine(LoadDiscountsThenRefresh());
}

plat::Animator* MenuSkin::EmoteAnimator() const {
    CharacterCustomizationHandler* handler = customizationHandler.Get();
    return handler ? handler->myAnimator.Get() : nullptr;
}

// The index is checked because the catalogue may be empty. The pointer leads into the skins
// vector, so it must not be kept across a change to that vector's size.
Skin* MenuSkin::Previewing() {
    if (previewingSkinIndex < 0 || previewingSkinIndex >= static_cast<int32_t>(skins.size())) return nullptr;
    return &skins[static_cast<size_t>(previewingSkinIndex)];
}

plat::Routine MenuSkin::LoadDiscountsThenRefresh() {
    // The shop shows what the account holds while the file is on its way.
    UpdateItemsBasedOnAccountInfo();
    // Offline the shop fetches nothing: no discounts, no unavailable games.
    if (AccountInfo::Get().offlineMode) co_return;
    const BackendSettings& settings = BackendSettings::Get();
    BackendRequest request;
    request.endpoint = endpoints::DiscountFile;
    // Without loaded settings the link is empty.
    request.link = settings.values ? settings.values->discountedSkinsLink : std::string();
    request.silent = true;
    request.success = SuccessRule::Any;
    BackendReply reply = co_await channel.Run(std::move(request));
    if (reply.kind == ReplyKind::Success) {
        // A reply that does not parse leaves the earlier discounts in place.
        if (auto file = DiscountFile::Parse(reply.text)) {
            // Copied before the next line moves the whole file away.
            unupdatedTolvaneGames = file->unupdatedTolvaneGames;
            discountedSkins = std::move(*file);
        }
    }
    // The second refresh brings in the discounts. It also runs after a failed download, but not
    // when the request was ignored or aborted.
    if (reply.kind != ReplyKind::Ignored && reply.kind != ReplyKind::Aborted) UpdateItemsBasedOnAccountInfo();
}

void MenuSkin::UpdateItemsBasedOnAccountInfo() {
    for (int32_t i = 0; i < static_cast<int32_t>(skins.size()); ++i) RefreshEntry(i);
    ShowAccountCard();
}

// Brings one entry's button in line with the account. The Applied mark is cleared first and set
// again by whichever check matches: slot 1 for knives, 2 for flashlights, 3 for cars, or the
// equipped emotes. Matching skins are also put back on the previews and become the latest choice
// of their kind.
void MenuSkin::RefreshEntry(int32_t index) {
    Skin& entry = skins[static_cast<size_t>(index)];
    const AccountInfo& account = AccountInfo::Get();
    const auto& slots = account.equipped_skins;
    ShowChild(entry.rootButtonObject, "Applied", false);
    if (entry.Has("Knife") && SlotIs(slots, 1, entry.name)) {
        ShowChild(entry.rootButtonObject, "Applied", true);
        PaintPreviews(knives, entry);
        latestChosenKnife = index;
    }
    if (entry.Has("Flashlight") && SlotIs(slots, 2, entry.name)) {
        ShowChild(entry.rootButtonObject, "Applied", true);
        PaintPreviews(flashlights, entry);
        latestChosenFlashlight = index;
    }
    // This reset comes before the slot 3 check, so if this entry is itself a car in slot 3, its
    // own index replaces the 0.
    if (entry.name == kNoCarEntry) {
        SetActive(entry.previewCar, false);
        latestChosenCar = 0;
    }
    if (entry.car && SlotIs(slots, 3, entry.name)) {
        ShowChild(entry.rootButtonObject, "Applied", true);
        latestChosenCar = index;
        SetActive(entry.previewCar, true);
        ShowCar(entry);
    }
    // Empty until the file has arrived. An entry the file does not name keeps its present values,
    // and a discount without a rank leaves the rank alone.
    if (discountedSkins) {
        if (auto discount = discountedSkins->For(entry.name)) {
            entry.discountedPrice = discount->price;
            if (discount->rank) entry.discountedRank = *discount->rank;
        }
    }
    // These entries keep the lock, price and rank their buttons have in the scene; only the steps
    // above apply to them.
    if (entry.Has("Admin") || entry.Has("Moderator")) return;

    // From here on the entry goes by its button object's name, which the bought and emote lookups
    // below compare with. Renaming a button in the scene therefore changes what the entry matches.
    if (plat::GameObject* button = entry.rootButtonObject.Get()) entry.name = button->Name();
    SetChildText(entry.rootButtonObject, "Lock/Price/Price Text", plat::FormatN0(entry.price));
    SetChildText(entry.rootButtonObject, "Lock/Rank/Rank Text", RankText(entry));
    const EmoteList emotes = EmoteList::Parse(account.emotes);
    const bool bought = std::find(account.bought_skins.begin(), account.bought_skins.end(), entry.name) !=
                        account.bought_skins.end();
    if (bought || emotes.Owns(entry.name)) ShowChild(entry.rootButtonObject, "Lock", false);
    if (emotes.Equips(entry.name)) ShowChild(entry.rootButtonObject, "Applied", true);
    // 0 means no discount. The panel sits under Lock, so hiding the lock of an owned entry hides
    // its discount too.
    if (entry.discountedPrice != 0) {
        ShowChild(entry.rootButtonObject, "Lock/Discounted Panel", true);
        SetChildText(entry.rootButtonObject, "Lock/Discounted Panel/Discount Price Text",
                     plat::FormatN0(entry.discountedPrice));
    }
}

// The shown name is that of the preview model's object, not the entry's, and is blank when there
// is no model.
void MenuSkin::ShowCar(const Skin& car) {
    plat::GameObject* model = car.previewCar.Get();
    SetText(carNameText, model ? model->Name() : std::string());
    ShowFigure(carSpeedText, carSpeedSlider, car.speed);
    ShowFigure(carAccelerationText, carAccelerationSlider, car.acceleration);
    ShowFigure(carHandlingText, carHandlingSlider, car.handling);
    ShowFigure(carCapacityText, carCapacitySlider, car.capacity);
    SetText(carVayleText, car.carVayle);
    if (auto* image = carLogo.Get()) image->sprite = car.logo;
}

void MenuSkin::PaintPreviews(const std::vector<plat::Ref<plat::MeshRenderer>>& renderers, const Skin& entry) {
    // An entry without a material leaves the previews as they are.
    if (!entry.skin) return;
    for (const auto& renderer : renderers)
        if (auto* r = renderer.Get()) r->SetSharedMaterial(entry.skin);
}

// The shop's chips label and the menu's account card.
void MenuSkin::ShowAccountCard() {
    SetText(chipsText, plat::FormatN0(AccountInfo::Get().chips));
    if (DisplayAccountInfo* card = FindObjectOfType<DisplayAccountInfo>(true)) card->UpdateInfo();
}

// Shows an entry without asking the backend. Cars are told by their flag, other kinds by the last
// word of the name, so "Red Flashlight" goes to the flashlights. Kinds with no branch here still
// become the previewed entry.
void MenuSkin::PreviewSkin(std::string skinName) {
    if (auto* light = flashlightLight.Get()) light->SetEnabled(false);
    int32_t found = -1;
    // The loop runs to the end, so of two entries with the same name the later one is taken.
    for (int32_t i = 0; i < static_cast<int32_t>(skins.size()); ++i)
        if (skins[static_cast<size_t>(i)].name == skinName) found = i;
    // An unknown name keeps the earlier preview, though the flashlight's light is already off.
    if (found < 0) return;
    const Skin& entry = skins[static_cast<size_t>(found)];
    if (entry.car) {
        latestChosenCar = found;
        for (const Skin& other : skins)
            if (other.car) SetActive(other.previewCar, false);
        // Comes after all car models are hidden, so only the chosen one is left showing.
        SetActive(entry.previewCar, true);
        ShowCar(entry);
    } else if (const std::string_view word = LastWord(entry.name); word == "Knife") {
        PaintPreviews(knives, entry);
        latestChosenKnife = found;
    } else if (word == "Flashlight") {
        PaintPreviews(flashlights, entry);
        latestChosenFlashlight = found;
    } else if (word == "Gun") {
        PaintPreviews(squirtGuns, entry);
    }
    previewingSkinIndex = found;
}

// The animator gets the number even when no entry bears the emote's name. An empty emote name is
// never matched, so it cannot select an entry whose name is blank.
void MenuSkin::PreviewEmote(int32_t what) {
    if (plat::Animator* animator = EmoteAnimator()) animator->SetInt("Emote", what);
    const std::string_view name = EmoteName(what);
    for (int32_t i = 0; i < static_cast<int32_t>(skins.size()); ++i)
        if (!name.empty() && skins[static_cast<size_t>(i)].name == name) previewingSkinIndex = latestChosenEmote = i;
    // The refresh also repaints equipped knives and flashlights, which ends an earlier preview of
    // another one.
    UpdateItemsBasedOnAccountInfo();
}

// Makes the tab's latest choice the previewed entry, so that applying or buying acts on the tab in
// view. The latest choices start at 0, the first entry, and an unknown tab name changes nothing.
void MenuSkin::OpenedDifferentItemMenu(std::string which) {
    if (which == "knife") previewingSkinIndex = latestChosenKnife;
    else if (which == "flashlight") previewingSkinIndex = latestChosenFlashlight;
    else if (which == "car") previewingSkinIndex = latestChosenCar;
    else if (which == "emote") previewingSkinIndex = latestChosenEmote;
}

}  // namespace game
