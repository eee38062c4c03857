#pragma once
// A scene object: name, tag, layer, active flag, a transform and an ordered
// list of components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace plat {

struct SceneData;

// One address per type, for cheap type keys.
template <class T>
inline constexpr char kTypeKey = 0;

class GameObject final : public Referenceable {
public:
    Transform transform;

    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }
    const std::string& Tag() const { return tag; }
    // An unknown tag is refused with an error log.
    bool SetTag(std::string_view t);
    bool CompareTag(std::string_view t) const { return tag == t; }
    int Layer() const { return layer; }
    void SetLayer(int l);

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool active);

    // Hidden objects are left out of searches and scene saving.
    bool Hidden() const { return hidden; }
    void SetHidden(bool h) { hidden = h; }
    bool Persistent() const;
    SceneData* Scene() const;

    // Components in order.
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    // The first live component of T or a subtype. Answers are cached until
    // the component list changes, since the UI and physics ask every frame.
    template <class T>
    T* GetComponent() const {
        const void* key = &kTypeKey<T>;
        for (const auto& entry : lookupCache)
            if (entry.key == key) return static_cast<T*>(entry.found);
        T* found = nullptr;
        for (auto& c : components)
            if (!c->IsDead())
                if ((found = dynamic_cast<T*>(c.get()))) break;
        lookupCache.push_back({key, found});
        return found;
    }
    void InvalidateLookups() const { lookupCache.clear(); }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components)
            if (!c->IsDead())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Self, then ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = &transform; t; t = t->Parent()) {
            if (!includeInactive && !t->gameObject->ActiveInHierarchy()) continue;
            if (auto* c = t->gameObject->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    // Self, then descendants, depth-first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy) return nullptr;
        if (auto* c = GetComponent<T>()) return c;
        for (Transform* child : transform.Children())
            if (auto* c = child->gameObject->GetComponentInChildren<T>(includeInactive)) return c;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }

    // Adds a component at run time; on an active object its OnCreate and
    // OnEnable run inside the call.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        AttachComponent(std::move(owned), HookFlags<T>::update, HookFlags<T>::lateUpdate,
                        HookFlags<T>::fixedStep, nullptr);
        return raw;
    }
    void RemoveComponent(Component* component);

    // Used by the scene loader: attach without running hooks yet.
    Component* AttachComponent(std::unique_ptr<Component> component, bool update, bool lateUpdate,
                               bool fixedStep, const ComponentType* type);

private:
    friend class World;
    friend struct SceneBuilder;
    friend class Transform;
    friend class SceneGraph;
    friend class ComponentLifecycle;

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy) return;
        for (auto& c : components)
            if (!c->IsDead())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : transform.Children())
            child->gameObject->CollectInChildren<T>(out, includeInactive);
    }

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool activeSelf = true;
    bool activeInHierarchy = false;
    bool hidden = false;
    bool built = false;  // false while the scene loader is still filling it
    SceneData* scene = nullptr;  // meaningful on roots
    uint64_t creationSeq = 0;
    size_t ownerSlot = 0;  // its place in the scene graph's list of owned objects
    std::vector<std::unique_ptr<Component>> components;
    struct Lookup {
        const void* key;
        void* found;
    };
    mutable std::vector<Lookup> lookupCache;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject ? gameObject->GetComponent<T>() : nullptr;
}

}  // namespace plat
