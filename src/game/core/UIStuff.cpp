/*
 * Shows the game's shared panels: errors, yes/no questions, notifications, bans and loading. The
 * static methods work on the one UIStuff state that Get returns for the current peer, whose
 * references point at the scene's widgets. Texts get a font for the selected language before they
 * are filled in, and a widget that is not there is skipped.
 */
#include "game/core/UIStuff.h"

#include "game/core/LangStrings.h"
#include "game/core/MenuHub.h"
#include "platform/core/World.h"
#include "platform/ui/Localization.h"
#include "platform/ui/RichText.h"

namespace game {

UIStuff& UIStuff::Get() { return plat::PeerState<UIStuff>(); }

void SetText(const plat::Ref<plat::ui::Text>& text, std::string value) {
    if (auto* t = text.Get()) t->SetText(std::move(value));
}

void SetActive(const plat::Ref<plat::GameObject>& object, bool on) {
    if (auto* o = object.Get()) o->SetActive(on);
}

void SetCursorFree(plat::World& world, bool free) {
    plat::Input& input = world.GetInput();
    input.SetLockState(free ? plat::CursorLockMode::None : plat::CursorLockMode::Locked);
    input.SetCursorVisible(free);
}

void UIStuff::ShowError(std::string_view title, std::string_view message) {
    UIStuff& ui = Get();
    // Must be read before the next line frees the cursor, or it would always record an unlocked
    // one.
    ui.wasCursorLocked = plat::World::CurrentRef().GetInput().LockState() == plat::CursorLockMode::Locked;
    SetCursorFree(plat::World::CurrentRef(), true);
    if (auto* t = ui.errorTitle.Get()) SetCorrectFontFor(*t, true);
    if (auto* t = ui.errorText.Get()) SetCorrectFontFor(*t, false);
    SetText(ui.errorTitle, std::string(title));
    SetText(ui.errorText, std::string(message));
    SetActive(ui.errorPanel, true);
}

void UIStuff::ShowNotAvailableOffline() {
    const LangStrings& s = LangStrings::Get();
    ShowError(s.errorFeatureNotAvailableInOfflineModeTitle, s.errorFeatureNotAvailableInOfflineModeText);
}

void UIStuff::ShowYesNoPanel(std::string_view title, std::string_view message, std::function<void()> yesAction) {
    UIStuff& ui = Get();
    SetCursorFree(plat::World::CurrentRef(), true);
    if (auto* t = ui.yesNoTitle.Get()) SetCorrectFontFor(*t, true);
    if (auto* t = ui.yesNoText.Get()) SetCorrectFontFor(*t, false);
    SetText(ui.yesNoTitle, std::string(title));
    SetText(ui.yesNoText, std::string(message));
    SetActive(ui.yesNoPanel, true);
    // The action is only stored here; a second question replaces that of the first.
    ui.todoWhenYes = std::move(yesAction);
}

void UIStuff::ShowNotification(std::string_view message) {
    UIStuff& ui = Get();
    if (auto* t = ui.notificationText.Get()) SetCorrectFontFor(*t, false);
    plat::Animation* toast = ui.notification.Get();
    if (toast) {
        // The object is activated before its animation is used, and Stop followed by Play makes a
        // toast that is still running start over for the new message.
        toast->gameObject->SetActive(true);
        toast->Stop();
    }
    SetText(ui.notificationText, std::string(message));
    if (toast) toast->Play();
}

// Compares whole texts, so "404 Not Found" falls through to the unknown error, and only that case
// is logged, since its panel does not show the original text.
void UIStuff::ReportUWRError(std::string_view errorText) {
    const LangStrings& s = LangStrings::Get();
    if (errorText == "500 Internal Server Error") {
        ShowError(s.error500Title, s.error500Message);
    } else if (errorText == "Cannot connect to destination host" || errorText == "Cannot resolve destination host") {
        ShowError(s.errorNetworkTitle, s.errorNetworkMessage);
    } else {
        ShowError(s.errorUnknownTitle, s.errorUnknownMessage);
        plat::World::CurrentRef().GetLog().Error("Error: " + std::string(errorText));
    }
}

void UIStuff::SetCorrectFontFor(plat::ui::Text& text, bool isTitle) {
    UIStuff& ui = Get();
    std::string locale = plat::World::CurrentRef().State<plat::ui::Localization>().SelectedLocale();
    // The ENG fonts serve every locale not listed below; a new script needs its own pair and
    // branch here.
    const plat::AssetRef<plat::ui::Font>* font = isTitle ? &ui.titleFontENG : &ui.messageFontENG;
    if (locale == "Persian (fa)") font = isTitle ? &ui.titleFontFA : &ui.messageFontFA;
    else if (locale == "Russian (ru)" || locale == "Ukrainian (uk)") font = isTitle ? &ui.titleFontRU : &ui.messageFontRU;
    else if (locale == "Thai (th)") font = isTitle ? &ui.titleFontTH : &ui.messageFontTH;
    else if (locale == "Japanese (ja)") font = isTitle ? &ui.titleFontJA : &ui.messageFontJA;
    text.font = *font;
}

void UIStuff::ShowBan(std::string_view reason) {
    plat::World& world = plat::World::CurrentRef();
    // In the menu a bad username leads to the "Appeal" object instead of the ban message; in any
    // other scene the same reason is shown as an ordinary ban.
    if (world.ActiveScene().name == "Menu" && reason == "Bad Username") {
        plat::GameObject* appeal = nullptr;
        world.ForEachObject(
            [&](plat::GameObject& o) {
                if (o.Name() == "Appeal") appeal = &o;
                // Returning false ends the walk at the first match.
                return appeal == nullptr;
            },
            true);
        if (appeal) appeal->SetActive(true);
        return;
    }
    const LangStrings& s = LangStrings::Get();
    // The reason is escaped so that markup in it appears as plain text. The closing tag is added
    // after the escaping, or it would be shown as text too.
    ShowError(s.errorBanTitle, s.errorBanMessage + plat::ui::EscapeMarkup(std::string(reason)) + "</color>");
}

void UIStuff::ShowLoading(std::string_view status) {
    UIStuff& ui = Get();
    SetText(ui.loadingState, std::string(status));
    SetActive(ui.loadingPanel, true);
}

void UIStuff::HideLoading() {
    SetActive(Get().loadingPanel, false);
}

// Searches the current world on each call, so the result may be null in a scene without a MenuHub.
MenuHub* UIStuff::Hub() { return plat::World::CurrentRef().FindObjectOfType<MenuHub>(true); }

}  // namespace game
