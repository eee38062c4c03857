#pragma once
// The lifecycle of components: the frame lists (start, update, late update,
// fixed step) and the destroy queues, which run teardown hooks at the end of
// each phase and free objects only once no list can still reach them.
#include <cstdint>
#include <vector>

namespace plat {

class World;
class Component;
class GameObject;

class ComponentLifecycle {
public:
    explicit ComponentLifecycle(World& world);
    ComponentLifecycle(const ComponentLifecycle&) = delete;
    ComponentLifecycle& operator=(const ComponentLifecycle&) = delete;

    // A component just joined its object: into the frame lists, and its
    // OnCreate / OnEnable at once when the object is active.
    void Attach(Component& c);
    void OnEnabledChanged(Component& c, bool enabled);
    // OnCreate once, then OnEnable / OnDisable in pairs.
    void Create(Component& c);
    void CallEnable(Component& c);
    void CallDisable(Component& c);

    // ---- frame passes ----
    void StartPass();
    void UpdatePass();
    void LateUpdatePass();
    void FixedStepPass();

    // ---- destruction ----
    // Marks at once (refs read empty); hooks and freeing wait for the queue.
    void Destroy(GameObject* obj);
    void Destroy(Component* c);
    void ProcessDestroyQueue();
    // Frees objects of a failed load without running any hook.
    void Discard(const std::vector<GameObject*>& made);

private:
    void SetupUpdateLists(Component& c);
    template <void (Component::*Hook)()>
    void RunUpdates(std::vector<Component*>& list, bool& sorted);
    void MarkDead(GameObject& obj);
    void TearDown(GameObject& obj);
    void TearDown(Component& c);
    void FreeObject(GameObject* obj);
    void FreeComponent(Component* c);
    void ScrubLists();
    bool Gone(const Component* c) const;  // among the components ScrubLists frees

    World& world;
    std::vector<Component*> pendingStart;
    std::vector<Component*> updateList, lateList, fixedList;
    bool updateSorted = true, lateSorted = true, fixedSorted = true;
    std::vector<Component*> freedComponents;
    std::vector<GameObject*> freedObjects;
    std::vector<GameObject*> destroyQueue;
    std::vector<Component*> componentDestroyQueue;
    // Kept for their capacity from frame to frame.
    std::vector<GameObject*> spareObjects;
    std::vector<Component*> spareComponents;
    std::vector<const Component*> goneSorted;
    std::vector<uint64_t> goneFilter;
};

}  // namespace plat
