#pragma once
// Per-world state slots, made on first use: the game's shared records and the
// platform's per-peer services live here. A slot whose type takes a World& is
// made with the owning world.
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace plat {

class World;

class StateStore {
public:
    explicit StateStore(World& world) : world(world) {}
    ~StateStore() { Clear(); }
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    // The store of the world that is running now.
    static StateStore& Current();

    template <class T>
    T& Get() {
        auto key = std::type_index(typeid(T));
        auto it = slots.find(key);
        if (it != slots.end()) return *static_cast<T*>(it->second.get());
        std::shared_ptr<T> made;
        if constexpr (std::is_constructible_v<T, World&>) made = std::make_shared<T>(world);
        else made = std::make_shared<T>();
        T* raw = made.get();
        slots.emplace(key, std::move(made));
        order.push_back(key);
        return *raw;
    }
    template <class T>
    T* Find() const {
        auto it = slots.find(std::type_index(typeid(T)));
        return it == slots.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // Drops every slot, in reverse order of creation.
    void Clear() {
        for (auto it = order.rbegin(); it != order.rend(); ++it) slots.erase(*it);
        order.clear();
    }

private:
    World& world;
    std::unordered_map<std::type_index, std::shared_ptr<void>> slots;
    std::vector<std::type_index> order;
};

// The shared record T of the world that is running now.
template <class T>
T& PeerState() {
    return StateStore::Current().Get<T>();
}

}  // namespace plat
