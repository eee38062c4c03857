#pragma once
// A timed list of scene events, run once when the object starts.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneEvent.h"

namespace game {

struct Job {
    float time = 0;  // seconds after the previous job
    plat::SceneEvent trigger;

    static void Describe(auto& s) { s.Field("time", &Job::time).Field("trigger", &Job::trigger); }
};

class WaitTrigger : public plat::Component {
public:
    bool realtime = false;
    std::vector<Job> jobs;

    void OnStart() override { StartRoutine(RunJobs()); }

    static void Describe(auto& t) { t.Field("realtime", &WaitTrigger::realtime).Field("jobs", &WaitTrigger::jobs); }

private:
    plat::Routine RunJobs();
};

}  // namespace game
