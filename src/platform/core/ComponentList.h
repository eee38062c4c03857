#pragma once
// The components a service drives each frame, held by weak handles so a
// destroyed one simply drops out.
#include <vector>

#include "platform/core/Ref.h"

namespace plat {

template <class T>
class ComponentList {
public:
    void Add(T* c) {
        for (auto& r : items)
            if (r.Get() == c) return;
        items.emplace_back(c);
    }
    // Calls fn for every live, active and enabled member, on a snapshot.
    template <class F>
    void ForEachActive(F&& fn) {
        auto snapshot = items;
        for (auto& r : snapshot)
            if (T* c = r.Get(); c && c->IsActiveAndEnabled()) fn(*c);
        std::erase_if(items, [](const Ref<T>& r) { return !r; });
    }

private:
    std::vector<Ref<T>> items;
};

}  // namespace plat
