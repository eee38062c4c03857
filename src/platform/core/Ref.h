#pragma once
// Generation-checked weak handles. A Ref reads as empty once its target is
// destroyed; nothing in the game holds a raw pointer across frames.
#include <cstdint>
#include <type_traits>
#include <vector>

namespace plat {

class World;
class GameObject;
class Transform;

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live slot
    bool operator==(const Handle&) const = default;
    explicit operator bool() const { return generation != 0; }
};

// Anything a Ref can point at: game objects and components.
class Referenceable {
public:
    Referenceable() = default;
    Referenceable(const Referenceable&) = delete;
    Referenceable& operator=(const Referenceable&) = delete;
    virtual ~Referenceable() = default;

    Handle GetHandle() const { return handle; }
    World& GetWorld() const { return *world; }
    // True from the moment Destroy is called, even before teardown runs.
    bool IsDead() const { return dead; }

protected:
    friend class World;
    friend class HandleTable;
    friend class SceneGraph;
    friend class ComponentLifecycle;
    World* world = nullptr;
    Handle handle;
    bool dead = false;
};

class HandleTable {
public:
    Handle Add(Referenceable* target);
    void Remove(Handle h);
    Referenceable* Resolve(Handle h) const {
        if (h.index >= slots.size()) return nullptr;
        const Slot& s = slots[h.index];
        return s.generation == h.generation ? s.target : nullptr;
    }

private:
    struct Slot {
        Referenceable* target = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
};

HandleTable& HandlesOf(World& world);
Referenceable* ResolveHandle(World* world, Handle h);
Transform* TransformOfObject(Referenceable* gameObject);
const Referenceable* ObjectOfTransform(const Transform* t);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* target) { Reset(target); }

    void Reset(const T* target = nullptr) {
        if (!target) {
            world = nullptr;
            handle = {};
            return;
        }
        if constexpr (std::is_same_v<T, Transform>) {
            Bind(ObjectOfTransform(target));
        } else {
            Bind(target);
        }
    }

    T* Get() const {
        Referenceable* r = world ? ResolveHandle(world, handle) : nullptr;
        if (!r) return nullptr;
        if constexpr (std::is_same_v<T, Transform>) {
            return TransformOfObject(r);
        } else {
            return static_cast<T*>(r);
        }
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

    Handle GetHandle() const { return handle; }
    World* GetWorldPtr() const { return world; }

    // Used by scene loading to point a field at a target of a compatible type.
    void BindRaw(World* w, Handle h) {
        world = w;
        handle = h;
    }

private:
    void Bind(const Referenceable* target) {
        world = &target->GetWorld();
        handle = target->GetHandle();
    }
    World* world = nullptr;
    Handle handle;
};

}  // namespace plat
