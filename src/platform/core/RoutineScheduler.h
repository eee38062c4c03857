#pragma once
// Runs the routines of one world: starts them on their owner, parks them on
// their wait, resumes the due ones in a fixed order each frame, and ends them
// with their owner.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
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
    // Ends every routine (the world goes away).
    void StopAll();
    size_t RunningCount() const { return count; }

    // Parks a routine on its wait (called by the awaiters).
    void Suspend(RoutineState* st, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                 std::function<bool()> until, std::shared_ptr<const AsyncOperation> op);
    // Resumes the routines whose wait is over: timed ones by due time, then by
    // start order. The end-of-frame pass only takes EndOfFrame waits. Timers
    // wait in heaps and frame waits in lists kept in start order, so a frame
    // costs what is due, not a sort of everything that waits.
    void ResumeDue(bool endOfFrame);

private:
    // A resume in the frame's order: by key (a timed wait's due time, else
    // the frame's time), then by id (start order).
    struct Due {
        int64_t key;
        uint64_t id;
        bool operator<(const Due& o) const { return key != o.key ? key < o.key : id < o.id; }
        bool operator>(const Due& o) const { return o < *this; }
    };
    using TimerHeap = std::vector<Due>;  // a min-heap on (due time, id)

    void Resume(RoutineState* st);
    void Finish(RoutineState* st);
    RoutineState* Parked(uint64_t id) const;
    // Moves the timers that are over out of the heap, in due order; the
    // ones that must wait for the next frame stay.
    void TakeExpired(TimerHeap& heap, int64_t nowUs, bool scaled, std::vector<Due>& out);
    void DropStaleTimers();
    // Appends the due frame waits of `list` to `out` by id; the list keeps
    // the others.
    void TakeFrameWaits(std::vector<uint64_t>& list, std::vector<Due>& out);
    // Resumes `due` in its order; `list` is the wait list they came from.
    void ResumeInOrder(const std::vector<Due>& due, std::vector<uint64_t>& list);

    World& world;
    std::unordered_map<uint64_t, std::unique_ptr<RoutineState>> routines;
    // The parked routines by the kind of their wait. Entries of routines
    // stopped while they waited are dropped when next met.
    TimerHeap scaledTimers, realTimers;
    size_t staleTimers = 0;  // entries of routines stopped while they waited
    std::vector<uint64_t> nextFrameWaits, endOfFrameWaits, polledWaits;  // in park order
    // Kept for their capacity from frame to frame.
    std::vector<uint64_t> scratchIds;
    std::vector<Due> scratchDue, dueTimed, dueAtNow, dueFrame, dueRest, dueMerged;
    size_t count = 0;
    uint64_t nextId = 0;
};

}  // namespace plat
