/*
 * Counts actions against a maximum and clears the count every 60 seconds. AllowAction counts or
 * refuses, while StartCooldown runs the clearing loop on a component. The limiter and the loop
 * share one state object.
 */
#include "game/account/RequestLimiter.h"

#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"

namespace game {

struct RequestLimiter::State {
    uint8_t requestNumber = 0;
    bool cooldownRunning = false;
};

namespace {
// The cooldown loop has no exit, so the flag is lowered by this destructor when the routine is
// destroyed. After that StartCooldown can start a new loop.
struct RunningScope {
    explicit RunningScope(bool& f) : flag(f) { flag = true; }
    ~RunningScope() { flag = false; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
    bool& flag;
};
}  // namespace

RequestLimiter::RequestLimiter() : state(std::make_shared<State>()) {}

uint8_t RequestLimiter::RequestNumber() const { return state->requestNumber; }

bool RequestLimiter::CooldownRunning() const { return state->cooldownRunning; }

bool RequestLimiter::AllowAction() {
    if (state->requestNumber > maximumNumberOfRequests) {
        const LangStrings& s = LangStrings::Get();
        UIStuff::ShowError(s.errorTooManyRequestsTitle, s.errorTooManyRequestsText);
        return false;
    }
    // Only allowed actions are counted.
    state->requestNumber++;
    return true;
}

void RequestLimiter::StartCooldown(plat::Component& owner, std::function<void()> onReset) {
    if (state->cooldownRunning) return;
    owner.StartRoutine(RequestCooldown(state, std::move(onReset)));
}

// Holding the shared pointer keeps the state alive even if the limiter goes first.
plat::Routine RequestLimiter::RequestCooldown(std::shared_ptr<State> s, std::function<void()> onReset) {
    RunningScope running(s->cooldownRunning);
    while (true) {
        s->requestNumber = 0;
        if (onReset) onReset();
        co_await plat::WaitSeconds{60.0f};
    }
}

}  // namespace game
