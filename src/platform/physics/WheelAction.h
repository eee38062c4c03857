#pragma once
// The Bullet action that steps the wheels of one body (WheelCollider.h);
// the physics world makes one per body that has wheels.
#include <algorithm>
#include <vector>

#include <LinearMath/btVector3.h>

#include <BulletDynamics/Dynamics/btActionInterface.h>

namespace plat {

class PhysicsWorld;
class Rigidbody;
class WheelCollider;

class WheelAction : public btActionInterface {
public:
    WheelAction(PhysicsWorld& physics, Rigidbody& body);
    void updateAction(btCollisionWorld* world, btScalar dt) override;
    void debugDraw(btIDebugDraw*) override {}

    Rigidbody* Body() const { return body; }
    // The impulses of the last step, given to the bodies before the next
    // one integrates (so the velocities read between steps are the bodies' own).
    void ApplyPending();
    // A body that leaves the world gets none of them.
    void Forget(const Rigidbody* gone) { std::erase_if(pending, [&](const Push& p) { return p.body == gone; }); }
    std::vector<WheelCollider*> wheels;  // in registration order

private:
    void StepWheel(Rigidbody& b, WheelCollider& w, float dt);
    static void SpinDown(WheelCollider& w, float dt);

    struct Push {
        Rigidbody* body;
        btVector3 impulse;
        btVector3 at;  // from the body's centre of mass, so a teleport between steps moves it along
    };
    PhysicsWorld& physics;
    Rigidbody* body;
    std::vector<Push> pending;
    int sharing = 1;  // wheels on the ground at the step's start
};

}  // namespace plat
