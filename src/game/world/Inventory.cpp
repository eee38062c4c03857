#include "game/world/Inventory.h"

#include <array>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/world/InventoryUtil.h"
#include "platform/core/Format.h"
#include "platform/core/SceneGraph.h"
#include "platform/ui/Text.h"

namespace game {

bool Inventory::ClearsActionText(std::string_view sceneName) {
    constexpr std::array<std::string_view, 6> kLevels{"The Hub",  "The Manila Room", "Level 6",
                                                      "Level 12", "Level 202",       "Level 69"};
    for (auto level : kLevels)
        if (level == sceneName) return true;
    return false;
}

void Inventory::OnStart() { StartRoutine(StartInventory()); }

plat::Routine Inventory::StartInventory() {
    plat::Until entered{[this] { return IsEntered(); }};
    co_await entered;
    if (!HasInputAuthority()) co_return;

    InventoryUtil* store = GetComponent<InventoryUtil>();
    ThingsInInventory.Reset(store);
    UIStuff& ui = UIStuff::Get();
    if (Player* own = GetComponent<Player>())
        if (auto* chips = ui.totalChipsText.Get()) chips->SetText(plat::FormatN0(own->score.Get()));

    plat::Until roundStarted{[] {
        Player* me = CommonVars::Get().ourPlayer.Get();
        return me && me->IsEntered() && me->gameStarted.Get();
    }};
    co_await roundStarted;
    if (auto* action = ui.actionText.Get()) action->gameObject->SetActive(true);
    plat::EndOfFrame frameEnd = CommonVars::Get().oneFrame.value_or(plat::EndOfFrame{});
    co_await frameEnd;
    if (ClearsActionText(ActiveScene().name))
        if (auto* action = ui.actionText.Get()) action->SetText("");
    if (store) {
        store->FillFromInventoryString(AccountInfo::Get().inventory);
        filled = true;
    }
}

}  // namespace game
