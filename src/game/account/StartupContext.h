#pragma once
// What the start-up's account flows (the start checks, login, registration
// and the password reset) share with the start-up screen that runs them:
// the screen's backend channel, its screen machine, its saved login file and
// the game's name. The screen owns the context and the flows; the flows'
// routines run on the screen, so they never outlive it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/account/BackendRequest.h"
#include "platform/core/Ref.h"

namespace game {

class SaveAndLoad;

// The start-up screens' triggers.
namespace triggers {
inline constexpr std::string_view Go = "Go";
inline constexpr std::string_view Back = "Back";
inline constexpr std::string_view Forgor = "Forgor";
inline constexpr std::string_view EmailMatch = "Email Match";
}  // namespace triggers

// What the player had typed when an action was pressed; retries send it
// again unchanged.
struct TypedAccount {
    std::string loginName, loginPassword, registerName, registerPassword;
};

// An input rule that refused what was typed: the notification to show and
// the trigger to fire. Nothing is sent.
struct InputRefusal {
    std::string notification;
    std::string_view trigger;
};

// The screen's own channel, saved login file and game name, seen through
// references so the flows always read the screen's current values.
struct StartupContext {
    StartupContext(BackendChannel& c, const plat::Ref<SaveAndLoad>& file, const std::string& name)
        : channel(c), saveAndLoad(file), gameName(name) {}
    StartupContext(const StartupContext&) = delete;
    StartupContext& operator=(const StartupContext&) = delete;

    BackendChannel& channel;
    const plat::Ref<SaveAndLoad>& saveAndLoad;
    const std::string& gameName;
    // Moves the start-up screens.
    std::function<void(std::string_view)> trigger;

    void Trigger(std::string_view name) const {
        if (trigger) trigger(name);
    }
    // Writes the saved login file for this device.
    void StoreAutoLogin(bool autoLogin) const;
};

// A request of the account screens: loading status on every attempt, the
// VPN line while retrying.
BackendRequest StartupRequest(const Endpoint& endpoint, std::string status);

// The input field's text, empty when the scene leaves it unbound.
template <class Field>
std::string TextOf(const plat::Ref<Field>& field) {
    const Field* f = field.Get();
    return f ? f->GetText() : std::string();
}

}  // namespace game
