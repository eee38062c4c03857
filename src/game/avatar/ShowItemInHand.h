#pragma once
// On item-use animation states: the held item shows while the state plays.
#include "game/world/Items.h"
#include "platform/anim/StateMachineBehaviour.h"

namespace game {

class ShowItemInHand : public plat::StateMachineBehaviour {
public:
    Items whichItem = Items::Fists;

    void OnStateEnter(plat::Animator& animator, const plat::AnimatorStateInfo& state, int layer) override;
    void OnStateUpdate(plat::Animator& animator, const plat::AnimatorStateInfo& state, int layer) override;
    void OnStateExit(plat::Animator& animator, const plat::AnimatorStateInfo& state, int layer) override;

    static void Describe(auto& t) { t.Field("whichItem", &ShowItemInHand::whichItem); }
};

}  // namespace game
