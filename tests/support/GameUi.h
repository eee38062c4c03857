#pragma once
// What a game peer shows, for game tests: a text of the interface, the error
// panel, and whether the peer is in the menu or in a session on a scene.
#include <string>

#include "game/core/CommonVars.h"
#include "game/core/UIStuff.h"
#include "game/interface/UICaller.h"
#include "platform/core/World.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Text.h"

namespace testing_support {

// The text's content; "<none>" without a text.
inline std::string TextOf(const plat::Ref<plat::ui::Text>& t) { return t ? t->text : std::string("<none>"); }

// The current world's error panel is up.
inline bool ErrorShown() {
    const plat::GameObject* panel = game::UIStuff::Get().errorPanel.Get();
    return panel && panel->ActiveSelf();
}
// Hides the current world's error panel and empties its title.
inline void CloseError() {
    if (auto* panel = game::UIStuff::Get().errorPanel.Get()) panel->SetActive(false);
    if (auto* title = game::UIStuff::Get().errorTitle.Get()) title->text.clear();
}

// The menu scene is up, its hub has started and no session runs.
inline bool MenuOpen(plat::World& world) {
    if (world.ActiveScene().name != "Menu") return false;
    auto* hub = world.FindObjectOfType<game::UICaller>();
    plat::net::NetworkRunner* runner = world.State<game::CommonVars>().netRunner.Get();
    return hub && hub->Started() && !(runner && runner->IsRunning());
}
// The menu is open and its start menu is shown: once the menu is open, the
// player presses "Continue" on the wake-up screen, as every player does.
// Meant for a wait loop; true once the start menu's buttons are up.
inline bool StartMenuShown(plat::World& world) {
    if (!MenuOpen(world)) return false;
    plat::ui::Driver ui(world);
    if (ui.Visible("MainMenu/Play")) return true;
    if (ui.Visible("WakeUp/Continue")) ui.Click("WakeUp/Continue");
    return false;
}
// The peer's runner is in a session and `scene` is the active scene.
inline bool InSessionOn(plat::World& world, const std::string& scene) {
    plat::net::NetworkRunner* runner = world.State<game::CommonVars>().netRunner.Get();
    return runner && runner->IsInSession() && world.ActiveScene().name == scene;
}

}  // namespace testing_support
