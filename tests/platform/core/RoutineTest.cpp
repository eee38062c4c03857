/*
 * Drives coroutine routines on components through a real `World`, frame by frame. A test starts a
 * routine through its component, which runs the body at once up to its first wait; `Step` or
 * `Frame` then advances time, and the world resumes whatever has come due. The routines push text
 * into their component's log, so the order and often the frame of the resumes can be compared as a
 * list. `RunningRoutineCount` shows whether ended or stopped routines have really gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"

using namespace plat;

namespace {

struct Host : Component {
    std::vector<std::string> log;
    bool flag = false;

    // The coroutine holds a reference to `wait`, not a copy, so the caller's object has to live as
    // long as the routine uses it.
    Routine Steps(const WaitSeconds& wait) {
        log.push_back("begin");
        co_await wait;
        log.push_back("after wait " + std::to_string(GetWorld().GetTime().FrameCount()));
    }
    Routine Frames() {
        log.push_back("f0");
        co_await NextFrame{};
        log.push_back("f1");
        co_await NextFrame{};
        log.push_back("f2");
    }
    Task<int> Child() {
        co_await NextFrame{};
        co_return 7;
    }
    Routine Parent() {
        int v = co_await Child();
        log.push_back("child gave " + std::to_string(v));
    }
    Routine WaitFlag() {
        co_await Until{[this] { return flag; }};
        log.push_back("flag seen");
    }
    Routine EndOfFrameTwice() {
        co_await EndOfFrame{};
        log.push_back("eof " + std::to_string(GetWorld().GetTime().FrameCount()));
        co_await EndOfFrame{};
        log.push_back("eof " + std::to_string(GetWorld().GetTime().FrameCount()));
    }
    Routine DeactivateSelf() {
        log.push_back("before");
        // The object goes inactive while this body is still executing. The body runs on to the
        // co_await below and is not resumed from there.
        gameObject->SetActive(false);
        co_await NextFrame{};
        log.push_back("never");
    }
    Routine Throws() {
        co_await NextFrame{};
        // Thrown after a wait, so the exception comes up while the world resumes the routine in
        // Step, not inside StartRoutine.
        throw std::runtime_error("boom");
    }
    Routine AwaitOp(Async<std::string> op) {
        std::string v = co_await op;
        log.push_back("got " + v);
    }
};

// Its destructor shows that a suspended coroutine's frame, with its locals, was really destroyed.
// `out` must outlive that frame.
struct Guard {
    std::vector<std::string>* out;
    ~Guard() { out->push_back("frame destroyed"); }
};

struct Holder : Component {
    std::vector<std::string> log;
    Routine Hold() {
        Guard g{&log};
        co_await WaitSeconds{100};
    }
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorldOptions o;
        o.contentDir = CONTENT_DIR;
        world = std::make_unique<World>(o);
        world->MakeCurrent();
        host = world->CreateGameObject("host")->AddComponent<Host>();
    }
    std::unique_ptr<World> world;
    Host* host = nullptr;
};

TEST_F(RoutineTest, RunsAtOnceUpToItsFirstWait) {
    host->StartRoutine(host->Frames());
    EXPECT_EQ(host->log, (std::vector<std::string>{"f0"}));
    world->Step(1);
    EXPECT_EQ(host->log.back(), "f1");
    world->Step(1);
    EXPECT_EQ(host->log.back(), "f2");
    EXPECT_EQ(world->RunningRoutineCount(), 0u);
}

// Both routines await the same object. If it stored a deadline, the second could resume along with
// the first at frame 60 instead of a full second after its own start.
TEST_F(RoutineTest, OneSharedWaitServesSeveralRoutinesWithoutState) {
    const WaitSeconds oneSec{1.0f};
    host->StartRoutine(host->Steps(oneSec));
    world->Step(30);
    host->StartRoutine(host->Steps(oneSec));
    world->Step(60);
    // 1/60 s frames: a 1 s wait started before frame 1 resumes in frame 60,
    // the one started after frame 30 in frame 90.
    EXPECT_EQ(host->log, (std::vector<std::string>{"begin", "begin", "after wait 60", "after wait 90"}));
}

TEST_F(RoutineTest, NestedTasksReturnValuesAndConditionsAreCheckedEachFrame) {
    host->StartRoutine(host->Parent());
    host->StartRoutine(host->WaitFlag());
    world->Step(1);
    // One step suffices for the whole chain: the child resumes, returns 7, and the parent goes on
    // in the same frame. The flag is still false, so the other routine logs nothing.
    EXPECT_EQ(host->log, (std::vector<std::string>{"child gave 7"}));
    host->flag = true;
    world->Step(1);
    EXPECT_EQ(host->log.back(), "flag seen");
}

TEST_F(RoutineTest, EndOfFrameResumesThisFrameThenTheNext) {
    struct Starter : Component {
        Host* host = nullptr;
        bool done = false;
        // Starting from OnUpdate puts the start inside frame 1, whose end is still to come, hence
        // `eof 1`; the second wait then ends with frame 2.
        void OnUpdate() override {
            if (!done) host->StartRoutine(host->EndOfFrameTwice());
            done = true;
        }
    };
    world->CreateGameObject("s")->AddComponent<Starter>()->host = host;
    world->Step(2);
    EXPECT_EQ(host->log, (std::vector<std::string>{"eof 1", "eof 2"}));
}

TEST_F(RoutineTest, StopsWhenItsObjectLeavesTheHierarchyOrIsDestroyedNotOnComponentDisable) {
    // A child of the host, so switching off the host takes it out of the active hierarchy without
    // touching its own object.
    auto* holder = world->CreateGameObject("holder", &host->GetTransform())->AddComponent<Holder>();
    holder->StartRoutine(holder->Hold());
    holder->SetEnabled(false);
    world->Step(1);
    EXPECT_EQ(world->RunningRoutineCount(), 1u);
    host->gameObject->SetActive(false);  // the holder's parent
    // No step in between: the coroutine frame is destroyed within SetActive itself.
    EXPECT_EQ(holder->log, (std::vector<std::string>{"frame destroyed"}));
    EXPECT_EQ(world->RunningRoutineCount(), 0u);

    host->gameObject->SetActive(true);
    holder->StartRoutine(holder->Hold());
    world->Destroy(holder->gameObject);
    world->Step(1);
    EXPECT_EQ(world->RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, DeactivatingItsOwnObjectFromInsideEndsTheRoutine) {
    host->StartRoutine(host->DeactivateSelf());
    // The body already ran during StartRoutine, so the object is inactive by now. Switching it on
    // again must not revive the routine.
    host->gameObject->SetActive(true);
    world->Step(3);
    EXPECT_EQ(host->log, (std::vector<std::string>{"before"}));
    EXPECT_EQ(world->RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefusedAndLogged) {
    host->gameObject->SetActive(false);
    RoutineHandle h = host->StartRoutine(host->Frames());
    EXPECT_FALSE(h);
    // Not even `f0` is there, though a start normally runs that far at once: the body was never
    // entered.
    EXPECT_TRUE(host->log.empty());
    EXPECT_TRUE(world->GetLog().Contains(LogLevel::Error, "inactive"));
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutine) {
    // Started first, so it fails in frame 1 ahead of the other one, which must still reach `f2` in
    // frame 2.
    host->StartRoutine(host->Throws());
    host->StartRoutine(host->Frames());
    world->Step(2);
    EXPECT_TRUE(world->GetLog().Contains(LogLevel::Error, "failed"));
    EXPECT_EQ(host->log.back(), "f2");
}

TEST_F(RoutineTest, AsyncResultsResumeInTheFrameTheyComplete) {
    Async<std::string> op;
    // The routine gets `op` by value, yet completing the test's own copy wakes it: copies of an
    // Async share one result.
    host->StartRoutine(host->AwaitOp(op));
    world->Step(3);
    EXPECT_TRUE(host->log.empty());
    op.Complete("reply");
    world->Step(1);
    EXPECT_EQ(host->log, (std::vector<std::string>{"got reply"}));
}

TEST_F(RoutineTest, InvokeAfterAndStop) {
    int calls = 0;
    host->InvokeAfter(0.5f, [&] { ++calls; });
    RoutineHandle cancelled = host->InvokeAfter(0.5f, [&] { calls += 100; });
    host->StopRoutine(cancelled);
    world->StepSeconds(1.0);
    EXPECT_EQ(calls, 1);
}

}  // namespace

// Routines that come due in one frame resume by due time when a timer ran
// out before the frame's time, the rest by start order, whatever they waited
// on, and the order holds in the next frame when some of them changed their
// kind of wait.
TEST_F(RoutineTest, DueRoutinesResumeByDueTimeThenStartOrder) {
    struct Tracer : Component {
        std::vector<std::string> log;
        bool flag = false;
        Routine Frames(std::string name) {
            for (;;) {
                co_await NextFrame{};
                log.push_back(name);
            }
        }
        Routine Timer(std::string name, float seconds) {
            co_await WaitSeconds{seconds};
            log.push_back(name);
            co_await NextFrame{};
            log.push_back(name + " next");
        }
        Routine Flag(std::string name) {
            co_await Until{[this] { return flag; }};
            log.push_back(name);
        }
    };
    auto* t = world->CreateGameObject("tracer")->AddComponent<Tracer>();
    t->StartRoutine(t->Frames("A"));           // 1
    t->StartRoutine(t->Timer("late", 0.15f));   // 2
    t->StartRoutine(t->Flag("flag"));           // 3
    t->StartRoutine(t->Timer("early", 0.05f));  // 4
    t->StartRoutine(t->Frames("B"));            // 5
    world->Step(1);
    EXPECT_EQ(t->log, (std::vector<std::string>{"A", "B"}));
    t->log.clear();
    t->flag = true;
    world->Frame(0.2);  // both timers run out in this one frame
    // Time is now about 0.217 s. `early` was due at 0.05 and `late` at 0.15, both before that, so
    // they go first by due time although `late` was started earlier. A, flag and B follow in start
    // order.
    EXPECT_EQ(t->log, (std::vector<std::string>{"early", "late", "A", "flag", "B"}));
    t->log.clear();
    world->Step(1);
    // Both former timers now wait for a frame, so start order decides: A is 1, late 2, early 4, B
    // 5. `flag` has finished.
    EXPECT_EQ(t->log, (std::vector<std::string>{"A", "late next", "early next", "B"}));
}

// A routine stopped while it waits never resumes, whatever it waited on,
// and the one started next in the same frame (which takes over the stopped
// one's storage) runs on its own wait; the stopped one's handle no longer
// reaches anything.
TEST_F(RoutineTest, AStoppedRoutinesPlaceServesTheNextOneForEveryKindOfWait) {
    struct Waiter : Component {
        std::vector<std::string> log;
        Routine Wait(std::string name, WaitKind kind) {
            for (int i = 0; i < 3; ++i) {
                switch (kind) {
                    case WaitKind::NextFrame: co_await NextFrame{}; break;
                    case WaitKind::EndOfFrame: co_await EndOfFrame{}; break;
                    case WaitKind::Seconds: co_await WaitSeconds{0}; break;
                    case WaitKind::Realtime: co_await WaitRealtime{0}; break;
                    // The counter lives in the lambda, hence mutable. The first asking gives false
                    // and the second true, so this wait takes a frame like the others instead of
                    // passing at once.
                    default: co_await Until{[asked = 0]() mutable { return asked++ > 0; }}; break;
                }
                log.push_back(name + std::to_string(GetWorld().GetTime().FrameCount()));
            }
        }
    };
    for (WaitKind kind : {WaitKind::NextFrame, WaitKind::EndOfFrame, WaitKind::Seconds, WaitKind::Realtime,
                          WaitKind::Until}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto* w = world->CreateGameObject("waiter")->AddComponent<Waiter>();
        RoutineHandle first = w->StartRoutine(w->Wait("a", kind));
        world->Step(1);
        w->StopRoutine(first);
        RoutineHandle second = w->StartRoutine(w->Wait("b", kind));
        w->StopRoutine(first);  // already stopped: must not end the new one
        EXPECT_NE(first, second);
        world->Step(3);
        const uint64_t f = world->GetTime().FrameCount() - 3;
        EXPECT_EQ(w->log, (std::vector<std::string>{"a" + std::to_string(f), "b" + std::to_string(f + 1),
                                                    "b" + std::to_string(f + 2), "b" + std::to_string(f + 3)}));
        EXPECT_EQ(world->RunningRoutineCount(), 0u);
        world->Destroy(w->gameObject);
    }
}

// Starts and stops inside one frame: a routine stopped by one resumed
// before it in the same pass does not run, nor one started and stopped
// within the updates; a routine started by a resumed one waits for the
// next frame.
TEST_F(RoutineTest, RoutinesStartedAndStoppedWithinOneFrame) {
    struct Pair : Component {
        std::vector<std::string> log;
        RoutineHandle victim, late;
        bool startAndStop = false;
        Routine Killer() {
            co_await NextFrame{};
            log.push_back("killer");
            // `victim` is due in this same pass, right after this routine, because Killer was
            // started first; it must drop out of the pass. The handle is read only on resume, so
            // the test can set it after starting Killer.
            StopRoutine(victim);
            // Runs at once to its own NextFrame, which counts from this frame, so `late` is first
            // logged one frame on.
            late = StartRoutine(Named("late"));
        }
        Routine Named(std::string name) {
            for (;;) {
                co_await NextFrame{};
                log.push_back(name);
            }
        }
        void OnUpdate() override {
            if (!startAndStop) return;
            startAndStop = false;
            StopRoutine(StartRoutine(Named("brief")));
        }
    };
    auto* p = world->CreateGameObject("pair")->AddComponent<Pair>();
    p->StartRoutine(p->Killer());
    p->victim = p->StartRoutine(p->Named("victim"));
    world->Step(1);
    EXPECT_EQ(p->log, (std::vector<std::string>{"killer"}));
    p->startAndStop = true;
    world->Step(2);
    EXPECT_EQ(p->log, (std::vector<std::string>{"killer", "late", "late"}));
    EXPECT_EQ(world->RunningRoutineCount(), 1u);
}
