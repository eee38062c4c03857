#pragma once
// Base of every behaviour attached to a game object.
//
// Hooks, in order: OnCreate (once, when the object is first active in the
// hierarchy), OnEnable, OnStart (once, before the first update), OnUpdate,
// OnLateUpdate, OnFixedStep, OnDisable, OnDestroy (only if OnCreate ran).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ObjectSearch.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/StateStore.h"

namespace plat {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct ComponentType;
struct SceneInfo;
class SceneManager;
class Log;
class Time;
class Input;
class Random;
class Prefs;
class Application;
class Assets;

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

    // ---- its world's services (a source includes the header of each one it uses) ----
    Log& GetLog() const;
    Time& GetTime() const;
    Input& DeviceInput() const;  // keys, pointer and axes (not a network tick's input)
    Random& GetRandom() const;
    Prefs& GetPrefs() const;
    Assets& GetAssets() const;
    Application& App() const;
    StateStore& States() const;
    template <class T>
    T& State() const {
        return States().Get<T>();
    }
    template <class T>
    T* FindState() const {
        return States().Find<T>();
    }

    // ---- its world's objects (finding: active scene first, the persistent objects last) ----
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr) const;
    void Destroy(GameObject* obj) const;
    void Destroy(Component* component) const;
    GameObject* FindWithTag(std::string_view tag) const;
    // By exact name, or by a path from a root when the name holds "/".
    GameObject* Find(std::string_view nameOrPath) const;
    SceneInfo ActiveScene() const;  // SceneInfo is in SceneGraph.h
    // Loading scenes and instantiating templates (SceneManager.h).
    SceneManager& Scenes() const;
    // Visits objects depth-first in scene order; return false to stop.
    void ForEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive) const;
    // The first or every component of a type (ObjectSearch.h).
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        return FindFirstOfType<T>(*this, includeInactive);
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        return FindAllOfType<T>(*this, includeInactive);
    }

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
    std::vector<RoutineHandle> routines;  // its running routines, in start order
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
