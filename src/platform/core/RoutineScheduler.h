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
    // start order. The end-of-frame pass only takes EndOfFrame waits.
    void ResumeDue(bool endOfFrame);

private:
    void Resume(RoutineState* st);
    void Finish(RoutineState* st);

    World& world;
    std::unordered_map<uint64_t, std::unique_ptr<RoutineState>> routines;
    std::vector<uint64_t> waiting;  // ids of suspended routines
    size_t count = 0;
    uint64_t nextId = 0;
};

}  // namespace plat
