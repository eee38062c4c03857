#include "platform/core/RoutineScheduler.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "platform/core/World.h"

namespace plat {

namespace {
int64_t SecondsToUs(double s) { return static_cast<int64_t>(std::llround(s * 1e6)); }

Routine InvokeAfterRoutine(float seconds, std::function<void()> action) {
    co_await WaitSeconds{seconds};
    action();
}
}  // namespace

RoutineHandle Component::StartRoutine(Routine routine) { return GetWorld().Routines().Start(*this, std::move(routine)); }
void Component::StopRoutine(RoutineHandle h) { GetWorld().Routines().Stop(h); }
void Component::StopAllRoutines() { GetWorld().Routines().StopAllOf(*this); }
RoutineHandle Component::InvokeAfter(float seconds, std::function<void()> action) {
    return StartRoutine(InvokeAfterRoutine(seconds, std::move(action)));
}

RoutineScheduler::RoutineScheduler(World& w) : world(w) {}

// ---------------------------------------------------------------------------
// Starting and ending

RoutineState* RoutineScheduler::NewState() {
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(states.size());
        states.emplace_back();
    }
    RoutineState* st = &states[slot];
    *st = RoutineState{};
    st->slot = slot;
    return st;
}

void RoutineScheduler::FreeState(RoutineState* st) {
    st->id = 0;
    st->owner = nullptr;
    st->leaf = {};
    st->until = nullptr;
    st->operation.reset();
    freeSlots.push_back(st->slot);
}

RoutineState* RoutineScheduler::Find(RoutineHandle h) {
    if (!h || h.slot >= states.size()) return nullptr;
    RoutineState* st = &states[h.slot];
    return st->id == h.id ? st : nullptr;
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    if (!routine.Valid()) return {};
    if (owner.IsDead() || !owner.gameObject || !owner.gameObject->ActiveInHierarchy()) {
        world.GetLog().Error("Coroutine couldn't be started because the game object '" +
                             (owner.gameObject ? owner.gameObject->Name() : std::string("?")) + "' is inactive!");
        return {};
    }
    RoutineState* st = NewState();
    st->world = &world;
    st->owner = &owner;
    st->id = ++nextId;
    auto h = routine.Release();
    h.promise().state = st;
    st->top = h;
    st->leaf = h;
    const RoutineHandle handle{st->id, st->slot};
    owner.routines.push_back(handle);
    ++count;
    Resume(st);
    return handle;
}

void RoutineScheduler::Resume(RoutineState* st) {
    st->kind = WaitKind::None;
    st->running = true;
    st->leaf.resume();
    st->running = false;
    if (st->finished || st->failed || st->stopRequested) Finish(st);
}

void RoutineScheduler::Finish(RoutineState* st) {
    if (st->running) {
        st->stopRequested = true;
        return;
    }
    const uint64_t id = st->id;
    if (st->kind == WaitKind::Seconds || st->kind == WaitKind::Realtime) ++staleTimers;  // stopped while it waited
    auto top = st->top;
    st->top = {};
    if (st->owner) std::erase_if(st->owner->routines, [id](RoutineHandle h) { return h.id == id; });
    st->id = 0;  // its wait entries read stale from here on
    --count;
    // The frame's locals may start or stop routines as they go, so the slot
    // is given back only after them.
    if (top) top.destroy();
    FreeState(st);
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (RoutineState* st = Find(h)) Finish(st);
}

void RoutineScheduler::StopAllOf(Component& owner) {
    if (owner.routines.empty()) return;
    auto handles = owner.routines;
    for (RoutineHandle h : handles) Stop(h);
}

void RoutineScheduler::StopAll() {
    std::vector<RoutineHandle> live;
    for (const RoutineState& st : states)
        if (st.id != 0) live.push_back({st.id, st.slot});
    std::sort(live.begin(), live.end(), [](RoutineHandle a, RoutineHandle b) { return a.id < b.id; });
    for (RoutineHandle h : live) Stop(h);
}

// ---------------------------------------------------------------------------
// Parking

void RoutineScheduler::Suspend(RoutineState* st, std::coroutine_handle<> leaf, WaitKind kind, double seconds) {
    const Time& time = world.GetTime();
    st->leaf = leaf;
    st->kind = kind;
    st->dueFrame = time.FrameCount() + 1;
    auto pushTimer = [&](TimerHeap& heap) {
        heap.push_back({st->dueUs, st->id, st});
        std::push_heap(heap.begin(), heap.end(), std::greater<>{});
    };
    switch (kind) {
        case WaitKind::Seconds:
            st->dueUs = time.TimeUs() + SecondsToUs(std::max(0.0, seconds));
            pushTimer(scaledTimers);
            return;
        case WaitKind::Realtime:
            st->dueUs = time.UnscaledTimeUs() + SecondsToUs(std::max(0.0, seconds));
            pushTimer(realTimers);
            return;
        case WaitKind::EndOfFrame:
            st->dueFrame = world.Phase() == FramePhase::EndOfFrame ? time.FrameCount() + 1 : time.FrameCount();
            endOfFrameWaits.push_back({st, st->id, st->dueFrame});
            return;
        case WaitKind::NextFrame: nextFrameWaits.push_back({st, st->id, st->dueFrame}); return;
        default: polledWaits.push_back({st, st->id, st->dueFrame}); return;
    }
}

void RoutineScheduler::SuspendPolled(RoutineState* st, std::coroutine_handle<> leaf, WaitKind kind,
                                     std::function<bool()> until, std::shared_ptr<const AsyncOperation> op) {
    st->leaf = leaf;
    st->kind = kind;
    st->dueFrame = world.GetTime().FrameCount() + 1;
    if (kind == WaitKind::Until) st->until = std::move(until);
    else st->operation = std::move(op);
    polledWaits.push_back({st, st->id, st->dueFrame});
}

// ---------------------------------------------------------------------------
// Resuming

void RoutineScheduler::TakeExpired(TimerHeap& heap, int64_t nowUs, bool scaled, std::vector<Due>& out) {
    const Time& time = world.GetTime();
    std::vector<Due>& later = scratchDue;  // parked this frame: due from the next one
    later.clear();
    while (!heap.empty() && heap.front().key <= nowUs) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>{});
        Due d = heap.back();
        heap.pop_back();
        if (d.st->id != d.id) {  // stopped while it waited
            if (staleTimers > 0) --staleTimers;
            continue;
        }
        if (time.FrameCount() < d.st->dueFrame) later.push_back(d);
        else out.push_back({scaled ? d.key : time.TimeUs(), d.id, d.st});
    }
    for (const Due& d : later) {
        heap.push_back(d);
        std::push_heap(heap.begin(), heap.end(), std::greater<>{});
    }
}

void RoutineScheduler::DropStaleTimers() {
    // Stopped routines' timers would otherwise stay until they ran out;
    // once they are half the heaps, the heaps are rebuilt without them.
    const size_t timers = scaledTimers.size() + realTimers.size();
    if (staleTimers < 64 || staleTimers * 2 < timers) return;
    for (TimerHeap* heap : {&scaledTimers, &realTimers}) {
        std::erase_if(*heap, [](const Due& d) { return d.st->id != d.id; });
        std::make_heap(heap->begin(), heap->end(), std::greater<>{});
    }
    staleTimers = 0;
}

void RoutineScheduler::TakeReadyPolled(int64_t nowUs, std::vector<Due>& out) {
    // A condition may start a routine that waits on one too: it is asked
    // from the next frame on.
    scratchPolled.clear();
    scratchPolled.swap(polledWaits);
    for (const Waiter& w : scratchPolled) {
        if (!w.Live()) continue;
        const RoutineState* st = w.st;
        const bool ready = st->kind == WaitKind::Until ? (!st->until || st->until())
                                                        : (!st->operation || st->operation->IsDone());
        if (ready) out.push_back({nowUs, w.id, w.st});
        else polledWaits.push_back(w);
    }
}

void RoutineScheduler::ResumeIfLive(const Due& d) {
    RoutineState* st = d.st;
    if (st->id != d.id) return;  // stopped by a routine resumed before it
    if (st->kind == WaitKind::Until || st->kind == WaitKind::Operation) {
        st->until = nullptr;
        st->operation.reset();
    }
    Resume(st);
}

// A frame list is walked in start order, which is not the order the states,
// frames and owners lie in memory; in a big scene each resume would wait
// on several cache misses in turn. The walk asks for them ahead: the state
// of a routine a few places on first, then, once that has arrived, the
// frame and the owner it points at.
void RoutineScheduler::PrefetchAhead(size_t i) const {
    constexpr size_t kStateAhead = 16, kFrameAhead = 8;
    const size_t n = scratchWaits.size();
    if (i + kStateAhead < n) __builtin_prefetch(scratchWaits[i + kStateAhead].st);
    if (i + kFrameAhead < n) {
        const RoutineState* st = scratchWaits[i + kFrameAhead].st;
        if (!st->owner) return;  // a free slot
        const char* frame = static_cast<const char*>(st->leaf.address());
        __builtin_prefetch(frame);
        __builtin_prefetch(frame + 64);
        // Its base, and the first fields of its own type, which follow.
        const char* owner = reinterpret_cast<const char*>(st->owner);
        __builtin_prefetch(owner);
        __builtin_prefetch(owner + 64);
        __builtin_prefetch(owner + sizeof(Component));
    }
}

void RoutineScheduler::ResumeFrameWaits(std::vector<Waiter>& list, const std::vector<Due>& early) {
    const uint64_t frame = world.GetTime().FrameCount();
    const int64_t now = world.GetTime().TimeUs();
    scratchWaits.clear();
    scratchWaits.swap(list);
    // Routines resumed in start order park again in that order, so the list
    // is almost always sorted already; one that changed its kind of wait
    // costs a sort in that frame only.
    auto byId = [](const Waiter& a, const Waiter& b) { return a.id < b.id; };
    if (!std::is_sorted(scratchWaits.begin(), scratchWaits.end(), byId))
        std::sort(scratchWaits.begin(), scratchWaits.end(), byId);
    stayWaits.clear();
    size_t next = 0;  // into early
    const size_t n = scratchWaits.size();
    for (size_t i = 0; i < n; ++i) {
        PrefetchAhead(i);
        const Waiter& w = scratchWaits[i];
        if (w.dueFrame > frame) {  // parked this frame: due from the next one
            stayWaits.push_back(w);
            continue;
        }
        const Due d{now, w.id, w.st};
        while (next < early.size() && early[next] < d) ResumeIfLive(early[next++]);
        ResumeIfLive(d);
    }
    while (next < early.size()) ResumeIfLive(early[next++]);
    // What stays parked (new routines: the newest ids) goes after what the
    // resumed routines parked, so the list stays sorted.
    list.insert(list.end(), stayWaits.begin(), stayWaits.end());
}

void RoutineScheduler::ResumeDue(bool endOfFrame) {
    dueEarly.clear();
    if (endOfFrame) {
        ResumeFrameWaits(endOfFrameWaits, dueEarly);
        return;
    }
    const Time& time = world.GetTime();
    const int64_t now = time.TimeUs();
    DropStaleTimers();
    // Timers due before this frame's time come first, by due time; the rest
    // of what is due shares the frame's time and goes by start order.
    dueTimed.clear();
    TakeExpired(scaledTimers, now, true, dueTimed);
    dueAtNow.clear();
    TakeExpired(realTimers, time.UnscaledTimeUs(), false, dueAtNow);
    TakeReadyPolled(now, dueAtNow);
    std::sort(dueAtNow.begin(), dueAtNow.end());  // the few polled and real-time ones
    std::merge(dueTimed.begin(), dueTimed.end(), dueAtNow.begin(), dueAtNow.end(), std::back_inserter(dueEarly));
    ResumeFrameWaits(nextFrameWaits, dueEarly);
}

void SuspendRoutine(RoutineState* state, std::coroutine_handle<> leaf, WaitKind kind, double seconds) {
    if (!state || !state->world) return;
    state->world->Routines().Suspend(state, leaf, kind, seconds);
}

void SuspendRoutinePolled(RoutineState* state, std::coroutine_handle<> leaf, WaitKind kind,
                          std::function<bool()> until, std::shared_ptr<const AsyncOperation> op) {
    if (!state || !state->world) return;
    state->world->Routines().SuspendPolled(state, leaf, kind, std::move(until), std::move(op));
}

void ReportRoutineFailure(RoutineState* state) {
    if (!state) return;
    state->failed = true;
    if (state->world) {
        std::string owner = state->owner && state->owner->gameObject ? state->owner->gameObject->Name() : "?";
        state->world->GetLog().Error("A routine of '" + owner + "' failed with an exception and was ended");
    }
}

}  // namespace plat
