#pragma once
// Counts a running flow for as long as the scope lives. A component keeps the
// count and its routines hold a scope, so it can tell whether one of them is
// under way (one request at a time) even after the routine was stopped.
#include <memory>

namespace game {

struct RunningScope {
    explicit RunningScope(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
    ~RunningScope() { --*count; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
    std::shared_ptr<int> count;
};

}  // namespace game
