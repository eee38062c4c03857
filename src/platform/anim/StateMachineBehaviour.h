#pragma once
// Behaviours attached to animator states in controller data:
//   {"name": "Use Knife", "behaviours": [{"type": "ShowItemInHand", "fields": {"whichItem": "Knife"}}]}
// They are types of the world's type registry (so their fields load like a
// component's), made once per animator and state, and never attached to an
// object: they reach the scene through the animator they are called with.
#include <string>

#include "platform/core/Component.h"

namespace plat {

class Animator;

// What a state callback is told about its state.
struct AnimatorStateInfo {
    std::string_view name;
    float normalizedTime = 0;
    float length = 0;

    bool IsName(std::string_view n) const { return name == n; }
};

class StateMachineBehaviour : public Component {
public:
    virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void OnStateUpdate(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
};

// Components on an animator's object that take part in its inverse
// kinematics pass, after the pose is sampled.
class AnimatorIKReceiver {
public:
    virtual ~AnimatorIKReceiver() = default;
    virtual void OnAnimatorIK(Animator& animator, int layer) = 0;
};

}  // namespace plat
