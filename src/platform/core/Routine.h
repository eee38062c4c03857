#pragma once
// Timed routines as C++20 coroutines.
//
//   Routine Door::OpenSlowly() {
//       co_await WaitSeconds{1.0f};
//       co_await request;            // any operation with IsDone()
//   }
//   StartRoutine(OpenSlowly());
//
// A routine runs at once inside StartRoutine up to its first wait and belongs
// to the component it was started on: it stops when that component is
// destroyed or its object leaves the active hierarchy. Waits are plain values,
// so one shared wait object can serve any number of routines.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace plat {

class World;
class Component;

enum class WaitKind { None, Seconds, Realtime, NextFrame, EndOfFrame, Until, Operation };

// Something that finishes later (a web request, a scene load, a session call).
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool IsDone() const = 0;
};

// One running routine. The scheduler keeps these in stable storage and reads
// the first cache line on every resume, so the fields a resume needs come
// first and the ones only polled waits use come last.
struct alignas(64) RoutineState {
    World* world = nullptr;
    Component* owner = nullptr;
    uint64_t id = 0;  // 0: the slot is free
    std::coroutine_handle<> top;
    std::coroutine_handle<> leaf;  // the innermost suspended coroutine
    int64_t dueUs = 0;        // for Seconds / Realtime
    uint64_t dueFrame = 0;    // for NextFrame / EndOfFrame
    WaitKind kind = WaitKind::None;
    bool running = false;
    bool finished = false;
    bool stopRequested = false;
    bool failed = false;
    // Until / Operation only.
    std::function<bool()> until;
    std::shared_ptr<const AsyncOperation> operation;
    uint32_t slot = 0;  // its place in the scheduler's storage
};

// Registers the current coroutine's wait with its world's scheduler: a
// timed or frame wait, or a polled one (a condition or an operation).
void SuspendRoutine(RoutineState* state, std::coroutine_handle<> leaf, WaitKind kind, double seconds);
void SuspendRoutinePolled(RoutineState* state, std::coroutine_handle<> leaf, WaitKind kind,
                          std::function<bool()> until, std::shared_ptr<const AsyncOperation> op);
void ReportRoutineFailure(RoutineState* state);

struct PromiseBase {
    RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            PromiseBase& p = h.promise();
            if (p.continuation && !(p.state && p.state->failed)) return p.continuation;
            if (p.state && !p.continuation) p.state->finished = true;
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { ReportRoutineFailure(state); }
};

template <class T>
class Task;

namespace detail {
template <class T>
struct TaskPromise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};
template <>
struct TaskPromise<void> : PromiseBase {
    Task<void> get_return_object();
    void return_void() {}
};
}  // namespace detail

// A coroutine owned by a component. `Routine` is a Task without a value;
// `co_await task` runs a nested routine with the same owner.
template <class T = void>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle(h) {}
    Task(Task&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    ~Task() {
        if (handle) handle.destroy();
    }

    Handle Release() { return std::exchange(handle, {}); }
    bool Valid() const { return static_cast<bool>(handle); }

    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            child.promise().state = parent.promise().state;
            child.promise().continuation = parent;
            return child;
        }
        T await_resume() {
            if constexpr (!std::is_void_v<T>) {
                return std::move(*child.promise().value);
            }
        }
    };
    Awaiter operator co_await() & { return Awaiter{handle}; }
    Awaiter operator co_await() && { return Awaiter{handle}; }

private:
    Handle handle;
};

using Routine = Task<void>;

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

// Timed and frame waits: small, since the awaiter lives in the frame of
// every routine that waits.
struct PlainWaitAwaiter {
    WaitKind kind;
    double seconds = 0;

    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        SuspendRoutine(h.promise().state, h, kind, seconds);
    }
    void await_resume() const noexcept {}
};

struct PolledWaitAwaiterBase {
    WaitKind kind;
    std::function<bool()> until;
    std::shared_ptr<const AsyncOperation> op;

    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        SuspendRoutinePolled(h.promise().state, h, kind, std::move(until), std::move(op));
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the routines phase of the first frame whose scaled time has
// reached the await time plus `seconds` (the next frame when seconds <= 0).
struct WaitSeconds {
    float seconds = 0;
    detail::PlainWaitAwaiter operator co_await() const { return {WaitKind::Seconds, seconds}; }
};

// The same on the unscaled clock.
struct WaitRealtime {
    float seconds = 0;
    detail::PlainWaitAwaiter operator co_await() const { return {WaitKind::Realtime, seconds}; }
};

// Resumes in the routines phase of the next frame.
struct NextFrame {
    detail::PlainWaitAwaiter operator co_await() const { return {WaitKind::NextFrame, 0}; }
};

// Resumes at the end of this frame (of the next one when awaited there).
struct EndOfFrame {
    detail::PlainWaitAwaiter operator co_await() const { return {WaitKind::EndOfFrame, 0}; }
};

// Checked at once, then once a frame in the routines phase.
struct Until {
    std::function<bool()> condition;
    auto operator co_await() const {
        struct A : detail::PolledWaitAwaiterBase {
            bool await_ready() const { return until && until(); }
        };
        return A{{WaitKind::Until, condition, {}}};
    }
};

// Awaits any operation; resumes in the routines phase of the frame in which
// it is seen done.
inline auto WaitFor(std::shared_ptr<const AsyncOperation> op) {
    struct A : detail::PolledWaitAwaiterBase {
        bool await_ready() const { return !op || op->IsDone(); }
    };
    return A{{WaitKind::Operation, {}, std::move(op)}};
}

// A value that arrives later, set by the platform (session start, scene load).
template <class T>
class Async {
public:
    Async() : shared(std::make_shared<State>()) {}
    bool IsDone() const { return shared->value.has_value(); }
    void Complete(T value) {
        if (!shared->value) shared->value.emplace(std::move(value));
    }
    const T& Value() const { return *shared->value; }

    auto operator co_await() const {
        struct A : detail::PolledWaitAwaiterBase {
            std::shared_ptr<const State> s;
            bool await_ready() const { return s->value.has_value(); }
            T await_resume() const { return *s->value; }
        };
        A a{{WaitKind::Operation, {}, shared}, shared};
        return a;
    }

private:
    struct State : AsyncOperation {
        std::optional<T> value;
        bool IsDone() const override { return value.has_value(); }
    };
    std::shared_ptr<State> shared;
};

struct RoutineHandle {
    uint64_t id = 0;    // start order; 0: none
    uint32_t slot = 0;  // where the scheduler keeps its state
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace plat
