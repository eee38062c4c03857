#pragma once
// The searches by component type, over anything that visits the world's
// objects with ForEachObject(visit, includeInactive): the world and each
// component offer them. The visitor takes auto& so that GameObject need
// only be complete where a search is used.
#include <vector>

namespace plat {

template <class T, class Objects>
T* FindFirstOfType(const Objects& objects, bool includeInactive) {
    T* found = nullptr;
    objects.ForEachObject(
        [&](auto& o) {
            found = o.template GetComponent<T>();
            return found == nullptr;
        },
        includeInactive);
    return found;
}

template <class T, class Objects>
std::vector<T*> FindAllOfType(const Objects& objects, bool includeInactive) {
    std::vector<T*> out;
    objects.ForEachObject(
        [&](auto& o) {
            for (auto* c : o.template GetComponents<T>()) out.push_back(c);
            return true;
        },
        includeInactive);
    return out;
}

}  // namespace plat
