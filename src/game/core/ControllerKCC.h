#pragma once
// Walks the player: each tick turns the local input into a movement on the
// character controller, with stamina for running and jumping; each frame it
// feeds the avatar's animator and the camera's hand-held sway.
#include <cstdint>
#include <string_view>

#include "game/core/InputData.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/Routine.h"
#include "platform/math/Vector.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"

namespace game {

class ControllerKCC : public plat::net::NetworkBehaviour {
public:
    // Shared state, in state order.
    plat::net::NetProp<float> energy{this, "energy", 1.0f};
    plat::net::NetProp<uint32_t> _previousInputActions{this, "_previousInputActions"};
    plat::net::NetProp<plat::Vector3> MovementDirection{this, "MovementDirection"};
    plat::net::NetProp<plat::Vector2> MovementInput{this, "MovementInput"};
    plat::net::NetProp<bool> jump{this, "jump"};
    plat::net::NetProp<bool> running{this, "running"};
    plat::net::NetProp<int32_t> whatEmote{this, "whatEmote"};
    plat::net::NetProp<bool> doEmote{this, "doEmote"};

    // Speeds (world units per second).
    float walkSpeed = 2;
    float characterSpeed = 2;
    float Speed = 6;  // used while the character controller is off
    float jumpImpulse = 0;
    bool jumpCooldown = false;

    // Scene values.
    float energyConsumptionSpeed = 0.1f;  // energy per second while running (adjusted by rank)
    float energyRegenSpeed = 0.1f;        // energy per second otherwise
    bool TransformLocal = true;           // directions from the body's axes, else the world's
    plat::Ref<plat::Animator> camShake;   // the camera's head-bob animator ("Shake")
    plat::Ref<plat::Animator> myAnimator;  // the avatar's animator

    // Look speeds: "ViewSensitivity" times 5 (pitch) and times 6 (yaw).
    float ySensitivity = 0;
    float xSensitivity = 0;

    plat::Vector3 direction;

    // Camera sway: a fade of the hand-held sway amount from `a` to `b`.
    float a = 0, b = 0, t = -1;
    bool lerp = false;
    // The base sway amount that the player camera's hand-held sway uses.
    float swayAmount = 5;

    // Found at creation and when the object enters the session.
    plat::Ref<plat::CharacterController> controller;
    plat::Ref<plat::Animation> energyBarBlink;

    void SetSensitivity();
    void FadeIn();
    void FadeOut();

    // The running cost for an account rank: numbers below 200 lower it by
    // the number / 2500, numbers from 200 and the special ranks make it
    // 0.02; it never drops below 0.02 (running never refills stamina).
    // Anything else leaves it as it is.
    static float EnergyCostForRank(float cost, std::string_view rank);

    void OnCreate() override;
    void OnDisable() override;
    void OnUpdate() override;
    void Spawned() override;
    void FixedUpdateNetwork() override;
    void Render() override;

    static void Describe(auto& t) {
        using C = ControllerKCC;
        t.Field("energy", &C::energy);
        t.Field("energyConsumptionSpeed", &C::energyConsumptionSpeed);
        t.Field("energyRegenSpeed", &C::energyRegenSpeed);
        t.Field("TransformLocal", &C::TransformLocal);
        t.Field("camShake", &C::camShake);
        t.Field("myAnimator", &C::myAnimator);
        t.Method("FadeIn", &C::FadeIn);
        t.Method("FadeOut", &C::FadeOut);
        t.Method("SetSensitivity", &C::SetSensitivity);
    }
    // The bar and the percentage text.
    void ShowEnergy();

private:
    void CacheComponents();
    // Adds this frame's look axes to the pending look, once per frame.
    void GatherLook();
    void SetShake(float value);
    void Blink();
    bool BlinkPlaying() const;
    plat::Routine JumpCooldownRoutine();

    float lookH = 0, lookV = 0;  // look axes summed since the last forward tick
    uint64_t lookFrame = UINT64_MAX;
};

}  // namespace game
