#include "platform/core/RoutineScheduler.h"

#include <algorithm>
#include <cmath>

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
    switch (kind) {
        case WaitKind::Seconds: st->dueUs = time.TimeUs() + SecondsToUs(std::max(0.0, seconds)); break;
        case WaitKind::Realtime: st->dueUs = time.UnscaledTimeUs() + SecondsToUs(std::max(0.0, seconds)); break;
        case WaitKind::EndOfFrame:
            st->dueFrame = world.Phase() == FramePhase::EndOfFrame ? time.FrameCount() + 1 : time.FrameCount();
            break;
        case WaitKind::Until: st->until = std::move(until); break;
        case WaitKind::Operation: st->operation = std::move(op); break;
        default: break;
    }
    waiting.push_back(st->id);
}

void RoutineScheduler::ResumeDue(bool endOfFrame) {
    struct Due {
        int64_t key;
        uint64_t id;
    };
    const Time& time = world.GetTime();
    std::vector<Due> due;
    auto ids = std::move(waiting);
    waiting.clear();
    waiting.reserve(ids.size());
    for (uint64_t id : ids) {
        auto it = routines.find(id);
        if (it == routines.end()) continue;  // stopped while it waited
        // Kept inline: this loop runs over every waiting routine each frame.
        const RoutineState& st = *it->second;
        bool ready = false;
        int64_t key = time.TimeUs();
        if (endOfFrame) {
            ready = st.kind == WaitKind::EndOfFrame && time.FrameCount() >= st.dueFrame;
        } else {
            switch (st.kind) {
                case WaitKind::Seconds:
                    ready = time.FrameCount() >= st.dueFrame && time.TimeUs() >= st.dueUs;
                    key = st.dueUs;
                    break;
                case WaitKind::Realtime:
                    ready = time.FrameCount() >= st.dueFrame && time.UnscaledTimeUs() >= st.dueUs;
                    break;
                case WaitKind::NextFrame: ready = time.FrameCount() >= st.dueFrame; break;
                case WaitKind::Until: ready = !st.until || st.until(); break;
                case WaitKind::Operation: ready = !st.operation || st.operation->IsDone(); break;
                default: break;
            }
        }
        if (ready) due.push_back({key, id});
        else waiting.push_back(id);
    }
    std::sort(due.begin(), due.end(),
              [](const Due& a, const Due& b) { return a.key != b.key ? a.key < b.key : a.id < b.id; });
    for (const Due& d : due) {
        auto it = routines.find(d.id);
        if (it == routines.end()) continue;
        RoutineState* st = it->second.get();
        st->until = nullptr;
        st->operation.reset();
        Resume(st);
    }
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
