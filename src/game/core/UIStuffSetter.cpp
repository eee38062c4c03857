/*
 * Copies one scene's interface references into the UIStuff registry when the component is enabled,
 * so other code can reach them through UIStuff::Get(). Enabling also subscribes to string table
 * changes, picks the first volume with colour adjustments and starts a fade in, which OnUpdate
 * then advances frame by frame. The remaining methods are handlers for the scene's buttons; they
 * read the registry, AccountInfo or the local player's Backpack and do nothing where an optional
 * reference is unset. The drop-amount handlers share one text field as their state, read again on
 * each call through DropAmountValue.
 */
#include "game/core/UIStuffSetter.h"

#include <algorithm>
#include <cmath>

#include "game/core/AccountInfo.h"
#include "game/core/Backpack.h"
#include "game/core/LangStrings.h"
#include "game/core/NetManager.h"
#include "platform/core/Application.h"
#include "platform/core/Format.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneGraph.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/ui/Localization.h"

namespace game {

namespace {
// The percentage text sits on the bar's second child.
plat::Ref<plat::ui::Text> PercentageOf(const plat::Ref<plat::ui::Image>& bar) {
    // Child indices start at 0, so index 1 is the second child. A missing image, child or text
    // component gives an empty Ref, which Publish then stores as it is.
    plat::ui::Image* image = bar.Get();
    plat::Transform* second = image ? image->GetTransform().GetChild(1) : nullptr;
    return plat::Ref<plat::ui::Text>(second ? second->gameObject->GetComponent<plat::ui::Text>() : nullptr);
}
// The first skin entry counts as a made character only when it contains a comma; an empty list or
// an entry without one means no character yet.
bool HasMadeCharacter() {
    const auto& skins = AccountInfo::Get().equipped_skins;
    return !skins.empty() && skins[0].find(',') != std::string::npos;
}
}  // namespace

void UIStuffSetter::OnEnable() {
    const std::string scene = ActiveScene().name;

    // 1. The car key of the car levels.
    if (scene == "The Hub" || scene == "Level 69") {
        if (auto* key = carKey.Get()) key->SetActive(true);
        const auto& skins = AccountInfo::Get().equipped_skins;
        // The size test must come first: skins[3] exists only with four or more entries. A shorter
        // list is treated like "No Car Default" and shows the lock.
        if (skins.size() < 4 || skins[3] == "No Car Default") {
            if (auto* lock = carKeyLock.Get()) lock->SetActive(true);
        } else {
            // The company name may stand anywhere in the skin text. The loop does not stop at a
            // match, so when several companies match, the last one in `cars` supplies the logo.
            for (const CarCompanies& car : cars)
                if (skins[3].find(car.carCompany) != std::string::npos)
                    if (auto* logo = carLogo.Get()) logo->sprite = car.companyLogo;
        }
    }

    // 2. Strings follow the table, now and after every language change.
    languageToken = State<plat::ui::Localization>().OnTableChanged(
        [this](const plat::ui::StringTable& table) { LanguageUpdated(table); });

    // 3. The exposure fade needs the scene's post-processing volume.
    fadeImageEffect = nullptr;
    for (auto* volume : FindObjectsOfType<plat::Volume>())
        if (auto* adjustments = volume->GetColorAdjustments()) {
            // Without such a volume fadeImageEffect stays null and OnUpdate returns at once, so no
            // fade runs in that scene.
            fadeImageEffect = adjustments;
            fadeIn = true;
            break;
        }

    // 4. The registry.
    Publish();

    // 5. The scene's default exposure.
    exposureDefault = ExposureFor(scene);
}

// The table callback captures `this`, so the subscription ends with the enabled state; OnEnable
// makes a new one.
void UIStuffSetter::OnDisable() { languageToken.Reset(); }

void UIStuffSetter::Publish() {
    UIStuff& ui = UIStuff::Get();
// Copies empty references too, so the registry does not keep an object of an earlier scene in
// these slots.
#define VAYLE_PUBLISH_ALWAYS(Type, name) ui.name = name;
#define VAYLE_PUBLISH_IF_SET(Type, name) \
    if (name) ui.name = name;
// The test is on the leader, not on the slot itself: a scene that sets `chat` also overwrites
// `chatNotif`, even with an empty reference.
#define VAYLE_PUBLISH_WITH(Type, name, leader) \
    if (leader) ui.name = name;
    VAYLE_UI_STUFF_SLOTS(VAYLE_PUBLISH_ALWAYS, VAYLE_PUBLISH_IF_SET, VAYLE_PUBLISH_WITH)
#undef VAYLE_PUBLISH_ALWAYS
#undef VAYLE_PUBLISH_IF_SET
#undef VAYLE_PUBLISH_WITH
    ui.code.Reset(this);
    // Each bar's percentage text sits on the bar.
    if (healthBar) ui.healthPercentage = PercentageOf(healthBar);
    if (energyBar) ui.energyPercentage = PercentageOf(energyBar);
    if (batteryBar) ui.batteryPercentage = PercentageOf(batteryBar);
}

// Scenes not named here use 1. The result is the exposure at which a fade in ends and from which a
// fade out starts.
float UIStuffSetter::ExposureFor(std::string_view scene) {
    if (scene == "Level 1") return 2;
    if (scene == "Level 3") return 0.75f;
    if (scene == "Level 2") return 0.25f;
    if (scene == "Menu" || scene == "Level 0" || scene == "Level 12" || scene == "Level 19") return 0.1f;
    return 1;
}

void UIStuffSetter::LanguageUpdated(const plat::ui::StringTable& table) {
    LangStrings::Get().LoadFrom([&table](std::string_view key) { return table.Get(key); });
}

// Both fades share `t` as their progress from 0 to 1 and move between exposureDefault and -7. A
// fade out gains 0.5 per second and lasts about 2 seconds; a fade in gains 0.7 and lasts about
// 1.4. With a default of 1, a fade out at t = 0.5 gives 1 + 0.5 * -8 = -3, and a fade in at t =
// 0.5 gives 0.5 * 8 - 7 = -3.
void UIStuffSetter::OnUpdate() {
    if (!fadeImageEffect) return;
    const float dt = GetTime().DeltaTime();
    if (fadeOut) {
        t += dt * 0.5f;
        // The clamp makes the last step land exactly on -7 although `t` has by then passed 1.
        fadeImageEffect->postExposure = exposureDefault + std::clamp(t, 0.0f, 1.0f) * (-7 - exposureDefault);
        if (t > 1) {
            fadeOut = false;
            t = 0;
        }
    }
    if (fadeIn && exposureDefault != 0) {
        t += dt * 0.7f;
        fadeImageEffect->postExposure = std::clamp(t, 0.0f, 1.0f) * (exposureDefault + 7) - 7;
        if (t > 1) {
            fadeIn = false;
            t = 0;
        }
    }
}

void UIStuffSetter::InitializationRepeat() {
    // Persistent objects outlive a scene load, so the old network managers, inactive ones
    // included, are destroyed before scene 0 starts over.
    for (auto* netManager : FindObjectsOfType<NetManager>(true))
        if (netManager->gameObject->Persistent()) Destroy(netManager->gameObject);
    Scenes().LoadScene(0);
}

void UIStuffSetter::RageQuit() {
    if (auto* panel = UIStuff::Get().loadingPanel.Get()) panel->SetActive(true);
    App().Quit();
}

void UIStuffSetter::YesAction() {
    if (auto& action = UIStuff::Get().todoWhenYes) {
        auto run = action;  // the action may open another prompt
        run();
    }
}

// Locks the cursor again only if the flag says it was locked before; otherwise the cursor is left
// as it is.
void UIStuffSetter::LockCursorIfItWasLocked() {
    if (UIStuff::Get().wasCursorLocked) SetCursorFree(GetWorld(), false);
}

void UIStuffSetter::ShowTheStartMenuOrLoadTheStartupCutscene() {
    if (AccountInfo::Get().offlineMode) {
        GetLog().Error("This shouldn't happen, I haven't implemented the offline mode yet hmmmmm");
        // Offline there is no character to check and no first run to load; the
        // start menu still opens, or an offline player could never leave this screen.
    }
    if (AccountInfo::Get().offlineMode || HasMadeCharacter()) {
        if (auto* animator = menuCanvasAnimator.Get()) animator->SetTrigger("Wake Up");
        return;
    }
    StartRoutine(LoadTheStartupCutscene());
}

// A cutscene that cannot be loaded must not leave the player on the loading
// panel: the menu stays, with the unknown-error pair.
plat::Routine UIStuffSetter::LoadTheStartupCutscene() {
    UIStuff::ShowLoading("Loading the startup cutscene...");
    auto load = Scenes().LoadScene("Scenes/Brasquell Headquarters");
    co_await load;
    // Only a cancelled load continues below. After a successful one the loading panel is not
    // hidden here.
    if (!load->Cancelled()) co_return;
    const LangStrings& s = LangStrings::Get();
    UIStuff::HideLoading();
    UIStuff::ShowError(s.errorUnknownTitle, s.errorUnknownMessage);
}

// Offline is tested first, so an offline player gets the offline message whether or not a
// character exists.
void UIStuffSetter::ShowCustomizationIfUserHasDoneTheStartupProcess() {
    const LangStrings& s = LangStrings::Get();
    if (AccountInfo::Get().offlineMode) {
        UIStuff::ShowNotAvailableOffline();
    } else if (HasMadeCharacter()) {
        onCustomizationPanelShown.Invoke();
    } else {
        UIStuff::ShowError(s.errorCustomizationUnavailableTitle, s.errorCustomizationUnavailableText);
    }
}

namespace {

// The local player's hands (only the local player is tagged "Player").
Backpack* LocalBackpack(const plat::Component& from) {
    plat::GameObject* player = from.FindWithTag("Player");
    return player ? player->GetComponent<Backpack>() : nullptr;
}

}  // namespace

// The name gets the title font, the amount and description the message font. The item itself is
// handled by the local player's Backpack; without a local player only the fonts change.
void UIStuffSetter::ShowItemInfo(std::string itemName) {
    UIStuff& ui = UIStuff::Get();
    if (auto* t = ui.itemInfoName.Get()) UIStuff::SetCorrectFontFor(*t, true);
    if (auto* t = ui.itemInfoAmount.Get()) UIStuff::SetCorrectFontFor(*t, false);
    if (auto* t = ui.itemInfoDescription.Get()) UIStuff::SetCorrectFontFor(*t, false);
    if (Backpack* backpack = LocalBackpack(*this)) backpack->ShowItemInfo(std::move(itemName));
}

void UIStuffSetter::UseItem() {
    if (Backpack* backpack = LocalBackpack(*this)) backpack->StartUseItem();
}

void UIStuffSetter::DropItem() {
    auto v = DropAmountValue();
    if (!v) return;
    // Fractions are rounded down, so 2.7 drops 2. If the conversion yields no integer, 0 is passed
    // on.
    const auto amount = plat::SaturatingFloatToInt32(static_cast<float>(std::floor(*v)));
    if (Backpack* backpack = LocalBackpack(*this)) backpack->DropItem(amount.value_or(0), "CURRENT ITEM", true);
}

// The drop-amount field: a number, or treated as empty.
std::optional<double> UIStuffSetter::DropAmountValue() const {
    plat::ui::InputField* field = dropAmount.Get();
    if (!field) return std::nullopt;
    auto v = plat::ParseFloat(field->GetText());
    // Text that parses to infinity or NaN counts as no number, so callers can round and compare
    // the result without further checks.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return static_cast<double>(*v);
}

void UIStuffSetter::SetDropAmount(double value) {
    if (auto* field = dropAmount.Get()) field->SetText(plat::FormatShortest(static_cast<float>(value)));
}

void UIStuffSetter::DropAmountChanged() {
    auto v = DropAmountValue();
    if (!v) return;
    // With a maximum of 5, both 5.5 and 0.9 are refused, the latter because it truncates to 0,
    // while 3.5 stays in the field. An empty field returns above without a notification, so
    // clearing it here cannot set off a second one.
    if (*v > maximumDropAmount || std::trunc(*v) <= 0) {
        if (auto* field = dropAmount.Get()) field->SetText("");
        UIStuff::ShowNotification(LangStrings::Get().NoItemAlert);
    }
}

void UIStuffSetter::AddDropAmount() {
    // An empty field counts as 0, so the first press gives 1. With a maximum of 5, 4 becomes 5 and
    // a further press only shows the notification.
    double v = DropAmountValue().value_or(0);
    if (v < maximumDropAmount) SetDropAmount(std::trunc(v) + 1);
    else UIStuff::ShowNotification(LangStrings::Get().NoItemAlert);
}

void UIStuffSetter::ReduceDropAmount() {
    auto v = DropAmountValue();
    // The result never goes below 1: 2.8 becomes 1, while 1 or an empty field stays unchanged.
    if (v && std::trunc(*v) >= 2) SetDropAmount(std::trunc(*v) - 1);
}

}  // namespace game
