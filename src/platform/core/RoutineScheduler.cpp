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

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    if (!routine.Valid()) return {};
    if (owner.IsDead() || !owner.gameObject || !owner.gameObject->ActiveInHierarchy()) {
        world.GetLog().Error("Coroutine couldn't be started because the game object '" +
                             (owner.gameObject ? owner.gameObject->Name() : std::string("?")) + "' is inactive!");
        return {};
    }
    auto st = std::make_unique<RoutineState>();
    st->world = &world;
    st->owner = &owner;
    st->id = ++nextId;
    auto h = routine.Release();
    h.promise().state = st.get();
    st->top = h;
    st->leaf = h;
    RoutineState* raw = st.get();
    owner.routines.push_back(raw->id);
    routines.emplace(raw->id, std::move(st));
    ++count;
    RoutineHandle handle{raw->id};
    Resume(raw);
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
    uint64_t id = st->id;
    if (st->kind == WaitKind::Seconds || st->kind == WaitKind::Realtime) ++staleTimers;  // stopped while it waited
    auto top = st->top;
    st->top = {};
    if (st->owner) std::erase(st->owner->routines, id);
    auto node = routines.extract(id);
    --count;
    if (top) top.destroy();
}

void RoutineScheduler::Stop(RoutineHandle h) {
    auto it = routines.find(h.id);
    if (it == routines.end()) return;
    Finish(it->second.get());
}

void RoutineScheduler::StopAllOf(Component& owner) {
    if (owner.routines.empty()) return;
    auto ids = owner.routines;
    for (auto id : ids) Stop(RoutineHandle{id});
}

void RoutineScheduler::StopAll() {
    std::vector<uint64_t> ids;
    for (auto& [id, st] : routines) ids.push_back(id);
    for (auto id : ids) Stop(RoutineHandle{id});
}

void RoutineScheduler::Suspend(RoutineState* st, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                               std::function<bool()> until, std::shared_ptr<const AsyncOperation> op) {
    const Time& time = world.GetTime();
    st->leaf = leaf;
    st->kind = kind;
    st->dueFrame = time.FrameCount() + 1;
    auto pushTimer = [&](TimerHeap& heap) {
        heap.push_back({st->dueUs, st->id});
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
            endOfFrameWaits.push_back(st->id);
            return;
        case WaitKind::NextFrame: nextFrameWaits.push_back(st->id); return;
        case WaitKind::Until: st->until = std::move(until); break;
        case WaitKind::Operation: st->operation = std::move(op); break;
        default: break;
    }
    polledWaits.push_back(st->id);
}

RoutineState* RoutineScheduler::Parked(uint64_t id) const {
    auto it = routines.find(id);
    return it == routines.end() ? nullptr : it->second.get();
}

void RoutineScheduler::TakeExpired(TimerHeap& heap, int64_t nowUs, bool scaled, std::vector<Due>& out) {
    const Time& time = world.GetTime();
    std::vector<Due>& later = scratchDue;  // parked this frame: due from the next one
    later.clear();
    while (!heap.empty() && heap.front().key <= nowUs) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>{});
        Due d = heap.back();
        heap.pop_back();
        RoutineState* st = Parked(d.id);
        if (!st) {  // stopped while it waited
            if (staleTimers > 0) --staleTimers;
            continue;
        }
        if (time.FrameCount() < st->dueFrame) later.push_back(d);
        else out.push_back({scaled ? d.key : time.TimeUs(), d.id});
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
        std::erase_if(*heap, [this](const Due& d) { return Parked(d.id) == nullptr; });
        std::make_heap(heap->begin(), heap->end(), std::greater<>{});
    }
    staleTimers = 0;
}

void RoutineScheduler::TakeFrameWaits(std::vector<uint64_t>& list, std::vector<Due>& out) {
    const Time& time = world.GetTime();
    const size_t first = out.size();
    size_t kept = 0;
    for (uint64_t id : list) {
        RoutineState* st = Parked(id);
        if (!st) continue;  // stopped while it waited
        if (time.FrameCount() >= st->dueFrame) out.push_back({time.TimeUs(), id});
        else list[kept++] = id;  // parked this frame: due from the next one
    }
    list.resize(kept);
    // Routines resumed in start order park again in that order, so the list
    // is almost always sorted already; one that changed its kind of wait
    // costs a sort in that frame only.
    auto from = out.begin() + static_cast<std::ptrdiff_t>(first);
    if (!std::is_sorted(from, out.end())) std::sort(from, out.end());
}

void RoutineScheduler::ResumeInOrder(const std::vector<Due>& due, std::vector<uint64_t>& list) {
    // What stays parked (parked this frame, by new routines: the newest ids)
    // goes after what the resumed routines park, so the list stays sorted.
    scratchIds.clear();
    scratchIds.swap(list);
    for (const Due& d : due) {
        RoutineState* st = Parked(d.id);
        if (!st) continue;  // stopped by a routine resumed before it
        st->until = nullptr;
        st->operation.reset();
        Resume(st);
    }
    list.insert(list.end(), scratchIds.begin(), scratchIds.end());
}

void RoutineScheduler::ResumeDue(bool endOfFrame) {
    const Time& time = world.GetTime();
    const int64_t now = time.TimeUs();
    std::vector<Due>& due = dueMerged;
    due.clear();
    if (endOfFrame) {
        TakeFrameWaits(endOfFrameWaits, due);
        ResumeInOrder(due, endOfFrameWaits);
        return;
    }
    DropStaleTimers();
    // Timers due before this frame's time come first, by due time; the rest
    // of what is due shares the frame's time and goes by start order.
    dueTimed.clear();
    TakeExpired(scaledTimers, now, true, dueTimed);
    dueAtNow.clear();
    TakeExpired(realTimers, time.UnscaledTimeUs(), false, dueAtNow);
    // A condition may start a routine that waits on one too: it is asked
    // from the next frame on.
    std::vector<uint64_t> polled;
    polled.swap(polledWaits);
    for (uint64_t id : polled) {
        RoutineState* st = Parked(id);
        if (!st) continue;
        bool ready = st->kind == WaitKind::Until ? (!st->until || st->until())
                                                  : (!st->operation || st->operation->IsDone());
        if (ready) dueAtNow.push_back({now, id});
        else polledWaits.push_back(id);
    }
    std::sort(dueAtNow.begin(), dueAtNow.end());  // the few polled and real-time ones
    dueFrame.clear();
    TakeFrameWaits(nextFrameWaits, dueFrame);
    dueRest.clear();
    std::merge(dueAtNow.begin(), dueAtNow.end(), dueFrame.begin(), dueFrame.end(), std::back_inserter(dueRest));
    std::merge(dueTimed.begin(), dueTimed.end(), dueRest.begin(), dueRest.end(), std::back_inserter(due));
    ResumeInOrder(due, nextFrameWaits);
}

void SuspendRoutine(RoutineState* state, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                    std::function<bool()> until, std::shared_ptr<const AsyncOperation> op) {
    if (!state || !state->world) return;
    state->world->Routines().Suspend(state, leaf, kind, seconds, std::move(until), std::move(op));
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
