#pragma once
// The interface registry: every subsystem reports to the player through it.
// One per peer: UIStuff::Get(). Each scene's UIStuffSetter fills it.
#include <functional>
#include <string>
#include <string_view>

#include "game/core/UIStuffSlots.h"
#include "platform/core/Event.h"
#include "platform/core/Reflection.h"
#include "platform/web/HttpClient.h"

namespace game {

class MenuHub;
class UIStuffSetter;

struct UIStuff {
#define VAYLE_UI_SLOT(Type, name, ...) Type name;
    VAYLE_UI_STUFF_SLOTS(VAYLE_UI_SLOT, VAYLE_UI_SLOT, VAYLE_UI_SLOT)
#undef VAYLE_UI_SLOT

    // Filled by the registry's own code, not by a scene's slot.
    plat::Ref<UIStuffSetter> code;
    plat::Ref<plat::ui::Text> healthPercentage, energyPercentage, batteryPercentage;  // on the bars
    std::function<void()> todoWhenYes;
    bool wasCursorLocked = false;

    // Player.Won(skipTheWinPanel): the payout on the win panel subscribes
    // and uploads the progress.
    plat::Event<bool> roundWon;

    static UIStuff& Get();

    static void ShowError(std::string_view title, std::string_view message);
    // The error panel saying a feature needs the player to be online.
    static void ShowNotAvailableOffline();
    static void ShowYesNoPanel(std::string_view title, std::string_view message, std::function<void()> yesAction);
    static void ShowNotification(std::string_view message);
    // Maps a web request's transport error text to its error panel.
    static void ReportUWRError(std::string_view errorText);
    static void ReportUWRError(const plat::web::HttpRequest& request) { ReportUWRError(request.Error()); }
    static void SetCorrectFontFor(plat::ui::Text& text, bool isTitle);
    // A ban reason: "Bad Username" in the menu opens the appeal panel, any
    // other reason shows the ban error with the (escaped) reason.
    static void ShowBan(std::string_view reason);
    // The loading panel with a status line.
    static void ShowLoading(std::string_view status);
    static void HideLoading();
    // The scene's menu and pause hub, inactive ones too; null when the
    // scene has none.
    static MenuHub* Hub();
};

// Writes to registry or scene references that a scene may leave unbound.
void SetText(const plat::Ref<plat::ui::Text>& text, std::string value);
void SetActive(const plat::Ref<plat::GameObject>& object, bool on);
// Frees (unlocked, shown) or locks (locked, hidden) this peer's cursor.
void SetCursorFree(plat::World& world, bool free);

}  // namespace game
