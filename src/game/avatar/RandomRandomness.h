#pragma once
// On the preview's random idle state: picks one of nine variations, and when
// the state ends asks the avatar-link preview to straighten its model.
#include "platform/anim/StateMachineBehaviour.h"
#include "platform/core/Ref.h"

namespace game {

class SkinLoader;

class RandomRandomness : public plat::StateMachineBehaviour {
public:
    bool parentIsSkinLoader = false;
    bool enableRootMotion = false;
    plat::Ref<SkinLoader> parentCode;  // found on the first entry, among the animator's parents

    void OnStateEnter(plat::Animator& animator, const plat::AnimatorStateInfo& state, int layer) override;
    void OnStateExit(plat::Animator& animator, const plat::AnimatorStateInfo& state, int layer) override;

    static void Describe(auto& t) {
        t.Field("parentIsSkinLoader", &RandomRandomness::parentIsSkinLoader);
        t.Field("enableRootMotion", &RandomRandomness::enableRootMotion);
    }
};

}  // namespace game
