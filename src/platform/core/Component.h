#pragma once
// Base of every behaviour attached to a game object.
//
// Hooks, in order: OnCreate (once, when the object is first active in the
// hierarchy), OnEnable, OnStart (once, before the first update), OnUpdate,
// OnLateUpdate, OnFixedStep, OnDisable, OnDestroy (only if OnCreate ran).
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace plat {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct ComponentType;

class Component : public Referenceable {
public:
    ~Component() override = default;

    GameObject* gameObject = nullptr;
    Transform& GetTransform() const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool on);
    bool IsActiveAndEnabled() const;
    bool Started() const { return started; }
    bool Created() const { return created; }
    // Rises with every component attached in the world: creation order.
    uint64_t CreationSeq() const { return creationSeq; }

    // The registered type, or null for components only made in code.
    const ComponentType* Type() const { return type; }

    template <class T>
    T* GetComponent() const;

    // Routines owned by this component.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    RoutineHandle InvokeAfter(float seconds, std::function<void()> action);

    // Lifecycle hooks.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnFixedStep() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    // Physics callbacks (the physics service raises them).
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}

private:
    friend class World;
    friend class GameObject;
    friend class SceneGraph;
    friend class ComponentLifecycle;
    friend class RoutineScheduler;
    bool enabled = true;
    bool created = false;
    bool started = false;
    bool enableCalled = false;  // OnEnable ran without a matching OnDisable
    bool hasUpdate = false;
    bool hasLateUpdate = false;
    bool hasFixedStep = false;
    int executionOrder = 0;
    uint64_t creationSeq = 0;
    const ComponentType* type = nullptr;
    std::vector<uint64_t> routines;
};

// Which hooks a type overrides, so frame lists only hold components that
// have work to do.
template <class T>
struct HookFlags {
    static constexpr bool update = !std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>;
    static constexpr bool lateUpdate = !std::is_same_v<decltype(&T::OnLateUpdate), void (Component::*)()>;
    static constexpr bool fixedStep = !std::is_same_v<decltype(&T::OnFixedStep), void (Component::*)()>;
};

}  // namespace plat
