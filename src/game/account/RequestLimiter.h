#pragma once
// The start-up and account screens' limit of 21 actions a minute. Each
// limited action asks AllowAction first; a cooldown routine, started once
// per component, sets the count back to 0 every 60 s from the component's
// start.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace game {

class RequestLimiter {
public:
    static constexpr uint8_t maximumNumberOfRequests = 20;

    RequestLimiter();

    uint8_t RequestNumber() const;
    // Counts the action and lets it through, or, once more than
    // `maximumNumberOfRequests` have passed this minute, shows the
    // too-many-requests panel, counts nothing and refuses.
    bool AllowAction();
    // Starts RequestCooldown on `owner` unless it already runs there.
    // `onReset` runs after each reset (the start-up re-enables its restart
    // button there).
    void StartCooldown(plat::Component& owner, std::function<void()> onReset = {});
    bool CooldownRunning() const;

private:
    struct State;
    static plat::Routine RequestCooldown(std::shared_ptr<State> state, std::function<void()> onReset);
    std::shared_ptr<State> state;
};

}  // namespace game
