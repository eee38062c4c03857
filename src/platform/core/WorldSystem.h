#pragma once
// The interface of engine services that hook into fixed points of a world's
// frame. A service header needs only this, not the whole world.

namespace plat {

class World;

// Engine services that hook into fixed points of the frame (physics, the
// network, the web client, the renderer, the UI event system).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnCommitPhase() {}     // after a pending scene load
    virtual void OnInputPhase() {}
    virtual void OnBeforeFixedStep() {}  // each fixed step, before the components' OnFixedStep
    virtual void OnFixedStepPhase() {}   // each fixed step, after the components' OnFixedStep
    virtual void OnNetworkPhase() {}
    virtual void OnUiEventPhase() {}
    virtual void OnBeforeRoutines() {}
    virtual void OnAnimationPhase() {}
    virtual void OnRenderPhase() {}
    virtual void OnEndOfFrame() {}
    int order = 0;  // lower runs first within a phase
};

enum class FramePhase {
    Idle, Commit, Input, Start, FixedStep, Network, UiEvents, Update, Routines, Animation, Late, Render, EndOfFrame
};

}  // namespace plat
