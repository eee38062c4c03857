/*
 * Drives a player's walking, running, jumping and looking from network input. GatherLook sums the
 * look axes frame by frame, and FixedUpdateNetwork uses them up on forward ticks, where it also
 * works out direction, speed, energy and jump before moving the character controller. Render turns
 * the results into animator flags, and OnUpdate runs the camera sway fade. Energy ties running and
 * jumping together: both spend it, and it refills when the player is not running.
 */
#include "game/core/ControllerKCC.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/InputManager.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "platform/core/Format.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/net/NetworkRunner.h"
#include "platform/physics/PhysicsWorld.h"

namespace game {

namespace {

constexpr float kRunFactor = 2.5f;
constexpr float kJumpImpulse = 4;
constexpr float kJumpCost = 0.25f;
constexpr float kJumpMinEnergy = 0.26f;
constexpr float kTopRankCost = 0.02f;

bool ChatBlocksControls() { return CommonVars::Get().chatOpen && !InputManager::OnScreen(); }

bool Showing(const plat::Ref<plat::GameObject>& panel) {
    const plat::GameObject* o = panel.Get();
    return o && o->ActiveInHierarchy();
}

// Nobody there counts as not seated.
bool LocalPlayerSeated() {
    const Player* me = CommonVars::Get().ourPlayer.Get();
    return me && me->IsEntered() && !me->inAVehicle.Get().empty();
}

}  // namespace

// Higher ranks tire more slowly. From a cost of 0.1, rank "50" gives 0.1 - 50 / 2500 = 0.08, and
// "200" or a named code gives 0.02. A cost already below 0.02 is its own floor, so a rank never
// raises it.
float ControllerKCC::EnergyCostForRank(float cost, std::string_view rank) {
    const float floor = std::min(cost, kTopRankCost);
    if (AccountInfo::IsSpecialRank(rank)) return floor;
    uint64_t number = 0;
    auto [end, ec] = std::from_chars(rank.data(), rank.data() + rank.size(), number);
    // Tested before the overflow case: from_chars reads past all digits even when the number is
    // too large, so a huge rank goes on to the floor below, while "12a" or an empty rank pays the
    // full cost.
    if (rank.empty() || end != rank.data() + rank.size()) return cost;  // not a number
    if (ec == std::errc::result_out_of_range || number >= 200) return floor;
    if (ec != std::errc()) return cost;
    return std::max(cost - static_cast<float>(number) / 2500.0f, floor);
}

void ControllerKCC::SetSensitivity() {
    const float view = InputManager::ViewSensitivity(GetWorld());
    ySensitivity = view * 5;
    xSensitivity = view * 6;
}

void ControllerKCC::FadeIn() {
    a = 0;
    b = 5;
    t = 0;
    lerp = true;
}

void ControllerKCC::FadeOut() {
    a = 5;
    b = 0;
    t = 0;
    lerp = true;
}

void ControllerKCC::OnCreate() {
    SetSensitivity();
    // Overwrites the scene value with the reduced one, so this must run once; a second pass would
    // take the rank's reduction off again.
    energyConsumptionSpeed = EnergyCostForRank(energyConsumptionSpeed, AccountInfo::Get().rank);
    CacheComponents();
}

void ControllerKCC::Spawned() { CacheComponents(); }

void ControllerKCC::CacheComponents() {
    // Called from both OnCreate and Spawned. The controller and speeds are set up only the first
    // time, while the energy bar's animation is looked up anew on each call.
    if (!controller) {
        if (auto* k = GetComponent<plat::CharacterController>()) {
            controller.Reset(k);
            k->SetGravity(plat::PhysicsWorld::Of(GetWorld()).Gravity().y * 4);
            walkSpeed = 2;
            characterSpeed = walkSpeed;
        }
    }
    energyBarBlink.Reset(nullptr);
    if (plat::ui::Image* bar = UIStuff::Get().energyBar.Get()) {
        plat::GameObject* o = bar->gameObject;
        plat::Animation* blink = o->GetComponent<plat::Animation>();
        if (!blink) blink = o->GetComponentInParent<plat::Animation>(true);
        energyBarBlink.Reset(blink);
    }
}

void ControllerKCC::OnDisable() {
    // The cooldown routine stops with the component: leave the jump ready.
    jumpCooldown = false;
    jumpImpulse = 0;
    if (IsEntered() && HasStateAuthority()) jump = false;
}

void ControllerKCC::GatherLook() {
    const uint64_t frame = GetTime().FrameCount();
    // OnUpdate and the network tick can both call this in one frame; without the test the same
    // axes would be counted twice.
    if (frame == lookFrame) return;
    lookFrame = frame;
    const plat::Vector2 look = InputManager::LookAxes(GetWorld());
    lookH += look.x;
    lookV += look.y;
}

void ControllerKCC::OnUpdate() {
    if (IsEntered() && HasInputAuthority()) GatherLook();

    if (lerp) {
        // Fading in to 5 runs t at 5 per second and takes 0.2 seconds; fading out to 0 runs at 2
        // and takes 0.5.
        t += GetTime().DeltaTime() * (b == 5 ? 5.0f : 2.0f);
        swayAmount = a + std::clamp(t, 0.0f, 1.0f) * (b - a);
        if (t > 1) {
            swayAmount = b;
            // The walking bob comes back only once the sway has fully faded out.
            // FixedUpdateNetwork starts that fade when the player walks with the bob switched off.
            if (b == 0)
                if (plat::Animator* bob = camShake.Get()) bob->SetEnabled(true);
            lerp = false;
        }
    }
}

void ControllerKCC::SetShake(float value) {
    if (plat::Animator* bob = camShake.Get()) bob->SetFloat("Shake", value);
}

void ControllerKCC::ShowEnergy() {
    UIStuff& ui = UIStuff::Get();
    if (plat::ui::Image* bar = ui.energyBar.Get()) bar->SetFillAmount(energy);
    if (plat::ui::Text* text = ui.energyPercentage.Get()) text->text = plat::FormatFixed(energy * 100.0, 0) + "%";
}

bool ControllerKCC::BlinkPlaying() const {
    const plat::Animation* blink = energyBarBlink.Get();
    return blink && blink->IsPlaying();
}

void ControllerKCC::Blink() {
    if (plat::Animation* blink = energyBarBlink.Get()) blink->Play();
}

void ControllerKCC::FixedUpdateNetwork() {
    if (LocalPlayerSeated()) {
        lookH = lookV = 0;  // nothing turns while seated, and nothing is kept for later
        return;
    }

    plat::net::NetworkRunner* runner = Runner();
    plat::CharacterController* kcc = controller.Get();
    const bool kccOn = kcc && kcc->IsActiveAndEnabled();
    const float dt = runner->DeltaTime();
    InputData input;

    // Energy is spent and look axes are used up only on forward ticks that have input. Other ticks
    // take the else branch and repeat the last MovementDirection.
    if (kccOn && runner->IsForward() && GetInput(input)) {
        CommonVars& vars = CommonVars::Get();
        UIStuff& ui = UIStuff::Get();
        direction = plat::Vector3::Zero();
        _previousInputActions = input.Preprocess(_previousInputActions);

        // Look: the axes summed over the frames since the last forward tick.
        GatherLook();
        const float h = lookH, v = lookV;
        // Cleared before the blocked test, so looking around while a panel is open does not swing
        // the view once it closes.
        lookH = lookV = 0;
        const bool lookBlocked =
            vars.paused || ChatBlocksControls() || Showing(ui.backpackPanel) || Showing(ui.emotePanel);
        if (!lookBlocked && (h != 0 || v != 0)) kcc->AddLookRotation(-(ySensitivity * v), xSensitivity * h);

        // direction was zeroed above, so a dead or chatting player stands still although Move is
        // still called below.
        if (vars.died || ChatBlocksControls()) {
            SetShake(0);
        } else {
            plat::Transform& body = GetTransform();
            const plat::Vector3 fwd = TransformLocal ? body.Forward() : plat::Vector3::Forward();
            const plat::Vector3 right = TransformLocal ? body.Right() : plat::Vector3::Right();
            const bool f = input.GetState(FORWARD), bk = input.GetState(BACKWARD);
            const bool l = input.GetState(LEFT), r = input.GetState(RIGHT);
            // MovementInput holds ahead in x and side in y. Forward with right gives side 1 and
            // ahead 1, so both key blocks write {1, 1}.
            const float side = l ? -1.0f : (r ? 1.0f : 0.0f);
            const float ahead = f ? 1.0f : (bk ? -1.0f : 0.0f);
            if (f) {
                MovementInput = plat::Vector2{1, side};
                direction += fwd;
                SetShake(1);
            }
            if (bk) {
                MovementInput = plat::Vector2{-1, side};
                direction -= fwd;
                SetShake(1);
            }
            if (l) {
                MovementInput = plat::Vector2{ahead, -1};
                direction -= right;
                SetShake(1);
            }
            if (r) {
                MovementInput = plat::Vector2{ahead, 1};
                direction += right;
                SetShake(1);
            }
            if (!f && !bk && !l && !r) {
                MovementInput = plat::Vector2{0, 0};
                SetShake(0);
            } else {
                const plat::Animator* bob = camShake.Get();
                if (bob && !bob->Enabled() && !lerp) FadeOut();
            }

            running = input.GetState(RUN);

            // Opposite keys cancel to a zero direction, so holding run with them costs no energy.
            // At a cost of 0.02 a full bar lasts 50 seconds of running.
            if (running && direction != plat::Vector3::Zero()) {
                if (energy > 0) {
                    SetShake(2);
                    energy -= dt * energyConsumptionSpeed;
                    ShowEnergy();
                    characterSpeed = walkSpeed * kRunFactor;
                } else if (!BlinkPlaying()) {
                    Blink();
                    characterSpeed = walkSpeed;
                }
            } else if (energy < 1) {
                energy += dt * energyRegenSpeed;
                if (energy > 1) energy = 1.0f;
                ShowEnergy();  // after the cap: the text shows at most 100%, the bar clamps itself
                characterSpeed = walkSpeed;
            } else {
                characterSpeed = walkSpeed;
            }

            // Forward plus right has length about 1.41 and is scaled to 1, so diagonals are no
            // faster. The small threshold keeps a near-zero remainder from being blown up to full
            // length.
            direction = direction.Magnitude() <= 0.00001f ? plat::Vector3::Zero() : direction.Normalized();
            MovementDirection = direction;

            if (input.GetAction(JUMP) && !jumpCooldown) {
                // The minimum of 0.26 lies just above the cost of 0.25, so a jump cannot take the
                // energy below zero.
                if (energy > kJumpMinEnergy) {
                    energy -= kJumpCost;
                    jump = true;
                    jumpImpulse = kJumpImpulse;
                    StartRoutine(JumpCooldownRoutine());
                } else {
                    Blink();
                }
            }
        }
    } else {
        direction = MovementDirection;
    }

    // Without an active controller the transform is shifted directly by Speed; characterSpeed and
    // the jump impulse play no part there.
    if (kccOn) kcc->Move(direction * characterSpeed, jumpImpulse, dt);
    else GetTransform().SetPosition(GetTransform().Position() + direction * (Speed * dt));
}

plat::Routine ControllerKCC::JumpCooldownRoutine() {
    jumpCooldown = true;
    plat::WaitSeconds rise{0.1f};
    co_await rise;
    jump = false;
    jumpImpulse = 0;
    plat::WaitSeconds rest{1.0f};
    co_await rest;
    jumpCooldown = false;
}

void ControllerKCC::Render() {
    plat::Animator* anim = myAnimator.Get();
    if (!anim) return;
    // The flags are cleared here because MovementInput keeps its last value while controls are
    // blocked, and the walk animation would otherwise go on.
    if (CommonVars::Get().died || ChatBlocksControls()) {
        for (const char* name : {"forward", "backward", "right", "left", "run"}) anim->SetBool(name, false);
        return;
    }
    const plat::Vector2 in = MovementInput;
    anim->SetBool("forward", in.x > 0);
    anim->SetBool("backward", in.x < 0);
    anim->SetBool("right", in.y > 0);
    anim->SetBool("left", in.y < 0);
    anim->SetBool("run", running && energy > 0.01f);
    if (jump) anim->SetTrigger("jump");
}

}  // namespace game
