#pragma once
// Runs the routines of one world: starts them on their owner, parks them on
// their wait, resumes the due ones in a fixed order each frame, and ends them
// with their owner.
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Routine.h"

namespace plat {

class World;
class Component;

class RoutineScheduler {
public:
    explicit RoutineScheduler(World& world);
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once up to its first wait.
    RoutineHandle Start(Component& owner, Routine routine);
    void Stop(RoutineHandle h);
    void StopAllOf(Component& owner);
    // Ends every routine, in start order (the world goes away).
    void StopAll();
    size_t RunningCount() const { return count; }

    // Parks a routine on its wait (called by the awaiters).
    void Suspend(RoutineState* st, std::coroutine_handle<> leaf, WaitKind kind, double seconds);
    void SuspendPolled(RoutineState* st, std::coroutine_handle<> leaf, WaitKind kind, std::function<bool()> until,
                       std::shared_ptr<const AsyncOperation> op);
    // Resumes the routines whose wait is over: timed ones by due time, then by
    // start order. The end-of-frame pass only takes EndOfFrame waits. Timers
    // wait in heaps and frame waits in lists kept in start order, so a frame
    // costs what is due, not a sort of everything that waits.
    void ResumeDue(bool endOfFrame);

private:
    // A parked routine as its wait list holds it: the state's address, and
    // its id to tell whether the routine still runs (a stopped routine's
    // slot is free or holds a later routine, with another id).
    struct Waiter {
        RoutineState* st;
        uint64_t id;
        uint64_t dueFrame;  // frame waits: the first frame it may resume in
        bool Live() const { return st->id == id; }
    };
    // A resume in the frame's order: by key (a timed wait's due time, else
    // the frame's time), then by id (start order).
    struct Due {
        int64_t key;
        uint64_t id;
        RoutineState* st;
        bool operator<(const Due& o) const { return key != o.key ? key < o.key : id < o.id; }
        bool operator>(const Due& o) const { return o < *this; }
    };
    using TimerHeap = std::vector<Due>;  // a min-heap on (due time, id)

    RoutineState* NewState();
    void FreeState(RoutineState* st);
    RoutineState* Find(RoutineHandle h);
    void Resume(RoutineState* st);
    void ResumeIfLive(const Due& d);
    void Finish(RoutineState* st);
    // Moves the timers that are over out of the heap, in due order; the
    // ones that must wait for the next frame stay.
    void TakeExpired(TimerHeap& heap, int64_t nowUs, bool scaled, std::vector<Due>& out);
    void DropStaleTimers();
    // The polled waits that are over, into `out`; the rest stay parked.
    void TakeReadyPolled(int64_t nowUs, std::vector<Due>& out);
    // Resumes the due waits of a frame list merged, in the frame's order,
    // with `early` (sorted; the timed and polled ones). What the resumed
    // routines park goes to the list again, before what stays parked.
    void ResumeFrameWaits(std::vector<Waiter>& list, const std::vector<Due>& early);
    void PrefetchAhead(size_t i) const;

    World& world;
    // Every routine's state, in slots that keep their address; free slots
    // are used again before new ones are made.
    std::deque<RoutineState> states;
    std::vector<uint32_t> freeSlots;
    // The parked routines by the kind of their wait. Entries of routines
    // stopped while they waited are dropped when next met.
    TimerHeap scaledTimers, realTimers;
    size_t staleTimers = 0;  // entries of routines stopped while they waited
    std::vector<Waiter> nextFrameWaits, endOfFrameWaits, polledWaits;  // in park order
    // Kept for their capacity from frame to frame.
    std::vector<Waiter> scratchWaits, stayWaits, scratchPolled;
    std::vector<Due> scratchDue, dueTimed, dueAtNow, dueEarly;
    size_t count = 0;
    uint64_t nextId = 0;
};

}  // namespace plat
