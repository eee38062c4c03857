#pragma once
// Clears a bool of the animator when its state is left.
#include <string>

#include "platform/anim/StateMachineBehaviour.h"

namespace game {

class DisableBoolOnEnd : public plat::StateMachineBehaviour {
public:
    std::string boolName;

    void OnStateExit(plat::Animator& animator, const plat::AnimatorStateInfo& state, int layer) override;

    static void Describe(auto& t) { t.Field("boolName", &DisableBoolOnEnd::boolName); }
};

}  // namespace game
