/*
 * Delays add up because each wait starts after the previous event: times 2 and 3 fire at about 2
 * and 5 seconds.
 */
#include "game/interface/WaitTrigger.h"

namespace game {

plat::Routine WaitTrigger::RunJobs() {
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (realtime) co_await plat::WaitRealtime{jobs[i].time};
        else co_await plat::WaitSeconds{jobs[i].time};
        jobs[i].trigger.Invoke();
    }
}

}  // namespace game
