/*
 * Each handler lives in a shared entry listed by the event, and the token returned from Subscribe
 * holds only weak references to the entry and the list. Resetting, reassigning or destroying the
 * token marks the entry dead and unlists it, so a token may outlive its event. Invoke walks a copy
 * of the list and checks the mark before each call.
 */
#pragma once
// Multicast events with RAII subscription tokens. Dispatch works on a
// snapshot: a handler added during dispatch waits for the next event, and one
// removed during dispatch is skipped if it has not run yet.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace plat {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> unsubscribe) : unsubscribe(std::move(unsubscribe)) {}
    // Taking the callable with exchange leaves the source empty, so only one token can run it.
    Subscription(Subscription&& o) noexcept : unsubscribe(std::exchange(o.unsubscribe, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            unsubscribe = std::exchange(o.unsubscribe, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        // The member is emptied before the call, so a nested or repeated Reset finds nothing to
        // run.
        if (unsubscribe) std::exchange(unsubscribe, nullptr)();
    }
    bool Active() const { return static_cast<bool>(unsubscribe); }

private:
    std::function<void()> unsubscribe;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : state(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription Subscribe(Handler handler) {
        auto entry = std::make_shared<Entry>(Entry{std::move(handler), true});
        state->entries.push_back(entry);
        std::weak_ptr<State> weakState = state;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([weakState, weakEntry] {
            auto e = weakEntry.lock();
            // A running Invoke still holds this entry in its copied list, so erasing it below
            // would not stop a pending call; the flag does.
            if (e) e->alive = false;
            if (auto s = weakState.lock()) std::erase_if(s->entries, [&](auto& x) { return x == e; });
        });
    }

    void Invoke(Args... args) {
        auto snapshot = state->entries;
        for (auto& entry : snapshot)
            if (entry->alive) entry->handler(args...);
    }

    size_t Count() const { return state->entries.size(); }

private:
    struct Entry {
        Handler handler;
        bool alive;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<State> state;
};

}  // namespace plat
