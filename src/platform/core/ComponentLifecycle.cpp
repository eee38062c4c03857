/*
 * Runs component hooks in their order and frees components and objects in stages. Attach enters a
 * component in the frame lists, and the passes then call its hooks while it is started, enabled
 * and not dead. Destroy only marks and queues; ProcessDestroyQueue runs the teardown hooks, moves
 * the memory to the freed lists, and ScrubLists deletes it once the frame lists have dropped their
 * raw pointers. The created, started, enableCalled and dead flags tie these stages together and
 * keep hooks from running twice.
 */
#include "platform/core/ComponentLifecycle.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "platform/core/World.h"

namespace plat {

ComponentLifecycle::ComponentLifecycle(World& w) : world(w) {}

// ---------------------------------------------------------------------------
// Hooks

void ComponentLifecycle::Attach(Component& c) {
    c.creationSeq = world.NextSeq();
    if (!c.type) c.type = world.Types().Find(std::type_index(typeid(c)));
    SetupUpdateLists(c);
    // Queued even when inactive or disabled: StartPass passes over the component until its
    // OnEnable has run.
    pendingStart.push_back(&c);
    GameObject& obj = *c.gameObject;
    if (obj.built && obj.activeInHierarchy) {
        c.created = true;
        c.OnCreate();
        // Tested afresh because OnCreate may have disabled or destroyed the component, deactivated
        // its object, or already brought about OnEnable.
        if (c.enabled && !c.dead && !c.enableCalled && obj.activeInHierarchy) CallEnable(c);
    }
}

void ComponentLifecycle::SetupUpdateLists(Component& c) {
    c.executionOrder = c.type ? world.Project().ExecutionOrderOf(c.type->name) : 0;
    auto add = [&](std::vector<Component*>& list, bool& sorted) {
        // The list stays sorted while orders don't fall: after 0 and 10, adding 5 clears the flag,
        // adding another 10 does not. The next pass then sorts once.
        if (!list.empty() && list.back()->executionOrder > c.executionOrder) sorted = false;
        list.push_back(&c);
    };
    if (c.hasUpdate) add(updateList, updateSorted);
    if (c.hasLateUpdate) add(lateList, lateSorted);
    if (c.hasFixedStep) add(fixedList, fixedSorted);
}

void ComponentLifecycle::OnEnabledChanged(Component& c, bool on) {
    // Only the hooks are skipped here. A dead component gets its OnDisable from TearDown instead.
    if (c.dead || !c.gameObject->built || !c.gameObject->activeInHierarchy) return;
    if (on && !c.enableCalled) {
        Create(c);
        CallEnable(c);
    } else if (!on && c.enableCalled) {
        CallDisable(c);
    }
}

void ComponentLifecycle::Create(Component& c) {
    if (c.created) return;
    // Set before the hook, so a call that comes back here from inside OnCreate doesn't run it
    // again.
    c.created = true;
    c.OnCreate();
}

void ComponentLifecycle::CallEnable(Component& c) {
    // Set before the hook, so a component that disables itself inside OnEnable still gets its
    // matching OnDisable.
    c.enableCalled = true;
    c.OnEnable();
}

void ComponentLifecycle::CallDisable(Component& c) {
    c.enableCalled = false;
    c.OnDisable();
}

// ---------------------------------------------------------------------------
// Frame passes

void ComponentLifecycle::StartPass() {
    // Walks by index and rereads the size because OnStart may attach components, which can move
    // the vector's storage. Those newcomers can start in this same pass.
    for (size_t i = 0; i < pendingStart.size(); ++i) {
        Component* c = pendingStart[i];
        if (!c || c->dead || c->started || !c->enableCalled) continue;
        c->started = true;
        c->OnStart();
    }
    std::erase_if(pendingStart, [](Component* c) { return !c || c->started || c->dead; });
}

// Components added during the pass wait for the next one.
template <void (Component::*Hook)()>
void ComponentLifecycle::RunUpdates(std::vector<Component*>& list, bool& sorted) {
    if (!sorted) {
        // The stable sort keeps components of equal order in the sequence they were attached.
        std::stable_sort(list.begin(), list.end(),
                         [](Component* a, Component* b) { return a->executionOrder < b->executionOrder; });
        sorted = true;
    }
    // The components lie all over the heap; in a big scene each one would
    // be a cache miss in turn, so the walk asks for the ones a few places on
    // (the base and the first fields of the component's own type).
    constexpr size_t kAhead = 8;
    // The size is fixed here, so hooks may append to the list but must not cause it to be scrubbed
    // during the walk.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const char* ahead = reinterpret_cast<const char*>(list[i + kAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            // A prefetch is only a hint and doesn't fault, so this address may lie past the end of
            // a component without fields of its own.
            __builtin_prefetch(ahead + sizeof(Component));
        }
        Component* c = list[i];
        // Checked at each call, since a hook earlier in the pass may have disabled or destroyed
        // this component.
        if (c->started && c->enableCalled && !c->dead) (c->*Hook)();
    }
}

void ComponentLifecycle::UpdatePass() { RunUpdates<&Component::OnUpdate>(updateList, updateSorted); }
void ComponentLifecycle::LateUpdatePass() { RunUpdates<&Component::OnLateUpdate>(lateList, lateSorted); }
void ComponentLifecycle::FixedStepPass() { RunUpdates<&Component::OnFixedStep>(fixedList, fixedSorted); }

// ---------------------------------------------------------------------------
// Destruction

void ComponentLifecycle::MarkDead(GameObject& obj) {
    HandleTable& handles = world.Handles();
    obj.dead = true;
    handles.Remove(obj.handle);
    obj.InvalidateLookups();
    for (auto& c : obj.components) {
        if (c->dead) continue;
        c->dead = true;
        handles.Remove(c->handle);
    }
    // The whole subtree is marked before any teardown hook runs, so no hook finds a half-dead
    // hierarchy through its refs.
    for (Transform* t : obj.transform.children) MarkDead(*t->gameObject);
}

void ComponentLifecycle::Destroy(GameObject* obj) {
    if (!obj || obj->dead) return;
    MarkDead(*obj);
    // Detached at once: a parent destroyed later would otherwise reach this object through its
    // children and free it a second time.
    world.Graph().DetachFromParentOrScene(*obj);
    destroyQueue.push_back(obj);
}

void ComponentLifecycle::Destroy(Component* c) {
    if (!c || c->dead) return;
    c->dead = true;
    world.Handles().Remove(c->handle);
    c->gameObject->InvalidateLookups();
    componentDestroyQueue.push_back(c);
}

void ComponentLifecycle::TearDown(Component& c) {
    RoutineScheduler& routines = world.Routines();
    routines.StopAllOf(c);
    if (c.enableCalled) CallDisable(c);
    if (c.created) {
        // Cleared before OnDestroy, so a second TearDown of the same component doesn't repeat the
        // hook. A component that was never created gets no OnDestroy.
        c.created = false;
        c.OnDestroy();
    }
    routines.StopAllOf(c);  // routines started by the hooks themselves
}

void ComponentLifecycle::TearDown(GameObject& obj) {
    // A copy, because teardown hooks may change the child list. Children are torn down before
    // their parent's own components.
    auto kids = obj.transform.children;
    for (Transform* t : kids) TearDown(*t->gameObject);
    for (auto& c : obj.components) TearDown(*c);
}

void ComponentLifecycle::ProcessDestroyQueue() {
    if (destroyQueue.empty() && componentDestroyQueue.empty()) return;
    while (!destroyQueue.empty() || !componentDestroyQueue.empty()) {
        // The queues trade places with spare lists, so both keep their
        // capacity from frame to frame; teardown hooks may queue more (or
        // run the queue themselves: that call finds no spare list).
        std::vector<GameObject*> objs = std::exchange(spareObjects, {});
        objs.swap(destroyQueue);
        std::vector<Component*> comps = std::exchange(spareComponents, {});
        comps.swap(componentDestroyQueue);
        for (Component* c : comps)
            if (!c->gameObject->dead) TearDown(*c);  // else it goes with its object
        for (GameObject* o : objs) TearDown(*o);
        // The object is tested again because a hook above may have destroyed it. Its component
        // then stays attached and is freed with the object in the next round.
        for (Component* c : comps)
            if (!c->gameObject->dead) FreeComponent(c);
        for (GameObject* o : objs) FreeObject(o);
        objs.clear();
        spareObjects = std::move(objs);
        comps.clear();
        spareComponents = std::move(comps);
    }
    ScrubLists();
}

void ComponentLifecycle::FreeComponent(Component* c) {
    freedComponents.push_back(c);
    auto& list = c->gameObject->components;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            // Kept alive until the lists are scrubbed.
            it->release();
            list.erase(it);
            c->gameObject->InvalidateLookups();
            break;
        }
}

// Moves the subtree into the freed lists, children first. Nothing is deleted yet, as the frame
// lists may still point at these components.
void ComponentLifecycle::FreeObject(GameObject* obj) {
    for (Transform* t : obj->transform.children) FreeObject(t->gameObject);
    for (auto& c : obj->components) freedComponents.push_back(c.release());
    obj->components.clear();
    world.Graph().Release(obj);
    freedObjects.push_back(obj);
}

void ComponentLifecycle::Discard(const std::vector<GameObject*>& made) {
    std::unordered_set<GameObject*> ours(made.begin(), made.end());
    for (GameObject* o : made) {
        // A parent outside the discarded set lives on, so it must forget this child.
        if (o->transform.parent && !ours.count(o->transform.parent->gameObject))
            std::erase(o->transform.parent->children, &o->transform);
        if (!o->IsDead()) MarkDead(*o);
    }
    for (GameObject* o : made) {
        for (auto& c : o->components) freedComponents.push_back(c.release());
        o->components.clear();
        // Each object is handled by its own entry in `made`, so there is no recursion here;
        // descendants must be in that list too.
        o->transform.children.clear();
        world.Graph().Release(o);
        freedObjects.push_back(o);
    }
    ScrubLists();
}

namespace {
size_t GoneBit(const Component* c) {
    const auto bits = reinterpret_cast<uintptr_t>(c);
    // The low four bits vary little between aligned addresses, so they are dropped and higher bits
    // mixed in: 0x20010 gives 0x2001 ^ 1 = 0x2000.
    return static_cast<size_t>((bits >> 4) ^ (bits >> 17));
}
}  // namespace

bool ComponentLifecycle::Gone(const Component* c) const {
    const size_t bit = GoneBit(c) % (goneFilter.size() * 64);
    // A clear bit proves the component wasn't freed; a set bit may come from another address, so
    // the sorted list decides. The filter must have been sized first, or the modulo divides by
    // zero.
    if (!(goneFilter[bit / 64] >> (bit % 64) & 1)) return false;
    return std::binary_search(goneSorted.begin(), goneSorted.end(), c);
}

void ComponentLifecycle::ScrubLists() {
    if (freedComponents.empty() && freedObjects.empty()) return;
    // The frame lists hold every component, the freed ones are few: a bit
    // filter answers most of the lists at once, a sorted copy the rest.
    goneSorted.assign(freedComponents.begin(), freedComponents.end());
    std::sort(goneSorted.begin(), goneSorted.end());
    // 1000 freed components get 250 words, or 16000 bits. Small batches get the minimum of 64
    // words, or 4096 bits.
    goneFilter.assign(std::max<size_t>(64, goneSorted.size() / 4), 0);  // 16 bits a freed component
    for (const Component* c : goneSorted) {
        const size_t bit = GoneBit(c) % (goneFilter.size() * 64);
        goneFilter[bit / 64] |= uint64_t{1} << (bit % 64);
    }
    auto scrub = [&](std::vector<Component*>& v) { std::erase_if(v, [&](Component* c) { return Gone(c); }); };
    scrub(updateList);
    scrub(lateList);
    scrub(fixedList);
    scrub(pendingStart);
    // Deleted only after the four lists are scrubbed, and before the objects, so a component's
    // destructor runs while its game object still exists.
    for (Component* c : freedComponents) delete c;
    freedComponents.clear();
    for (GameObject* o : freedObjects) delete o;
    freedObjects.clear();
}

}  // namespace plat
