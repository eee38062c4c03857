/*
 * Gives a figure small signs of life: breathing in the spine and head, blinks, and a shift of gaze
 * after them. SetUp resolves the meshes and bones, then looks up the blink shapes and records the
 * rest rotations, which depend on those references. From there OnLateUpdate turns the bones every
 * frame, while the BlinkLoop routine drives the lid weights through Blink and Animate. The two
 * paths meet in _gazeYawPitch, which EyeJump writes and Gaze reads. OnDisable returns the captured
 * bones to rest.
 */
#include "game/avatar/IdleAnimation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/math/Noise.h"

namespace game {

namespace {

const std::vector<std::string> kBlinkTokens = {"eyeBlinkLeft", "eyeBlink_L", "blinkleft"};
const std::vector<std::string> kLashTokens = {"lash", "eyelash", "lashes"};
const std::vector<std::string> kLeftEyeTokens = {"lefteye", "eye_l", "l_eye", "eye.l", "eye left"};
const std::vector<std::string> kRightEyeTokens = {"righteye", "eye_r", "r_eye", "eye.r", "eye right"};
const std::vector<std::string> kLeftBlink = {"eyeBlinkLeft", "eyeBlink_L", "eye_blink_l", "blinkleft", "blink_l", "blinkl"};
const std::vector<std::string> kRightBlink = {"eyeBlinkRight", "eyeBlink_R", "eye_blink_r",
                                              "blinkright",   "blink_r",    "blinkr"};
const std::vector<std::string> kSpineTokens = {"upperchest", "upper_chest", "chest", "spine"};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Contains(std::string_view name, const std::vector<std::string>& tokens) {
    const std::string lower = Lower(name);
    for (const auto& token : tokens)
        if (lower.find(Lower(token)) != std::string::npos) return true;
    return false;
}

// Every transform under root, root first, parents before children, inactive included.
void Visit(plat::Transform* root, const std::function<void(plat::Transform&)>& fn) {
    if (!root) return;
    fn(*root);
    for (plat::Transform* child : root->Children()) Visit(child, fn);
}

int Depth(const plat::Transform& t) {
    int depth = 0;
    for (const plat::Transform* p = t.Parent(); p; p = p->Parent()) ++depth;
    return depth;
}

bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

plat::AnimationCurve IdleAnimation::FlatCurve(std::initializer_list<std::pair<float, float>> keys) {
    std::vector<plat::Keyframe> out;
    for (auto [time, value] : keys) out.push_back({time, value, 0, 0});
    return plat::AnimationCurve(std::move(out));
}

// ---------------------------------------------------------------------------
// Searches

bool IdleAnimation::NameMatchesAny(std::string_view name, const std::vector<std::string>& candidates, bool strict) {
    if (name.empty()) return false;
    const std::string lower = Lower(name);
    for (const auto& candidate : candidates) {
        const std::string c = Lower(candidate);
        const size_t at = lower.find(c);
        if (at == std::string::npos) continue;
        if (!strict) return true;
        // Strict needs one free side: a name end or a non-alphanumeric neighbour. The token
        // "blink_l" matches "face_blink_l" but not "eyeblink_lower", where letters touch both
        // ends.
        const bool openBefore = at == 0 || !IsAlnum(lower[at - 1]);
        const size_t end = at + c.size();
        const bool openAfter = end >= lower.size() || !IsAlnum(lower[end]);
        if (openBefore || openAfter) return true;
    }
    return false;
}

plat::SkinnedMeshRenderer* IdleAnimation::FindRendererWithBlendshapes(plat::Transform* root,
                                                                     const std::vector<std::string>& tokens,
                                                                     const plat::SkinnedMeshRenderer* exclude) {
    // match is the first renderer with a shape named like a token; first is the fallback, the
    // earliest with shapes at all. A result is therefore no proof that a blink shape exists.
    plat::SkinnedMeshRenderer *match = nullptr, *first = nullptr;
    Visit(root, [&](plat::Transform& t) {
        for (auto* r : t.gameObject->GetComponents<plat::SkinnedMeshRenderer>()) {
            if (r == exclude || r->BlendShapeCount() == 0) continue;
            if (!first) first = r;
            for (int i = 0; !match && i < r->BlendShapeCount(); ++i)
                if (NameMatchesAny(r->BlendShapeName(i), tokens, false)) match = r;
        }
    });
    return match ? match : first;
}

plat::SkinnedMeshRenderer* IdleAnimation::FindRendererByNameContains(plat::Transform* root,
                                                                    const std::vector<std::string>& tokens) {
    plat::SkinnedMeshRenderer* found = nullptr;
    Visit(root, [&](plat::Transform& t) {
        if (found || !Contains(t.gameObject->Name(), tokens)) return;
        found = t.gameObject->GetComponent<plat::SkinnedMeshRenderer>();
    });
    return found;
}

// Scores names and keeps the best. With the token "head", "Head" at depth 6 gets 30 + 10 + 6 = 46
// and "HeadTop" at depth 7 gets 10 + 7 = 17. On a tie the one visited first stays.
plat::Transform* IdleAnimation::FindTransformByName(plat::Transform* root, const std::vector<std::string>& tokens) {
    plat::Transform* best = nullptr;
    int bestScore = 0;
    Visit(root, [&](plat::Transform& t) {
        const std::string name = Lower(t.gameObject->Name());
        int score = 0;
        for (const auto& token : tokens) {
            const std::string lower = Lower(token);
            if (name == lower) score += 30;
            if (name.find(lower) != std::string::npos) score += 10;
        }
        if (score <= 0) return;
        score += Depth(t);
        if (score > bestScore) best = &t, bestScore = score;
    });
    return best;
}

std::vector<plat::Transform*> IdleAnimation::InferSpineChainFromHead(plat::Transform* head) {
    std::vector<plat::Transform*> chain;
    if (!head) return chain;
    plat::Transform* t = head->Parent();
    // Climbs at most 12 parents, so matches come nearest the head first; the reversal puts the
    // bone furthest from the head at index 0, the order Breathe needs for its weights.
    for (int steps = 0; t && steps < 12; ++steps, t = t->Parent())
        if (Contains(t->gameObject->Name(), kSpineTokens)) chain.push_back(t);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

int IdleAnimation::FindBlinkIndex(const plat::SkinnedMeshRenderer* mesh, bool left) {
    if (!mesh) return -1;
    const auto& candidates = left ? kLeftBlink : kRightBlink;
    // All shapes get the strict test before the loose one starts, so a loose match early in the
    // mesh cannot beat a strict one further on.
    for (bool strict : {true, false})
        for (int i = 0; i < mesh->BlendShapeCount(); ++i)
            if (NameMatchesAny(mesh->BlendShapeName(i), candidates, strict)) return i;
    return -1;
}

float IdleAnimation::Triangular(float min, float max) {
    plat::Random& random = GetRandom();
    const float r1 = random.Value01();
    const float r2 = random.Value01();
    // The difference of two uniform draws peaks at 0, so values near the middle are likeliest. For
    // -2 to 2 with draws 0.75 and 0.25 the result is 0 + 2 * 0.5 = 1.
    return (min + max) / 2 + (max - min) / 2 * (r1 - r2);
}

// ---------------------------------------------------------------------------
// Set-up

void IdleAnimation::OnStart() { SetUp(); }

void IdleAnimation::SetUp() {
    if (!searchRoot) searchRoot.Reset(&GetTransform());
    // 0 counts as unset. The random offset keeps several figures from breathing in step.
    if (phaseOffset == 0) phaseOffset = GetRandom().RangeFloat(0, 1000);
    plat::Transform* root = searchRoot.Get();
    if (autoFindOnStart) {
        if (!headRenderer) headRenderer.Reset(FindRendererWithBlendshapes(root, kBlinkTokens, nullptr));
        if (!eyelashesRenderer) {
            plat::SkinnedMeshRenderer* lashes = FindRendererByNameContains(root, kLashTokens);
            if (!lashes) lashes = FindRendererWithBlendshapes(root, kBlinkTokens, headRenderer.Get());
            eyelashesRenderer.Reset(lashes);
        }
        if (!headBone) headBone.Reset(FindTransformByName(root, {"head"}));
        if (!leftEyeBone) leftEyeBone.Reset(FindTransformByName(root, kLeftEyeTokens));
        if (!rightEyeBone) rightEyeBone.Reset(FindTransformByName(root, kRightEyeTokens));
        if (spineBones.empty() && headBone) {
            for (plat::Transform* bone : InferSpineChainFromHead(headBone.Get())) spineBones.emplace_back(bone);
        }
    }
    // Shape indices belong to one mesh, so the lashes get their own; swapping a renderer later
    // calls for a new lookup.
    _blinkLeftIndex = FindBlinkIndex(headRenderer.Get(), true);
    _blinkRightIndex = FindBlinkIndex(headRenderer.Get(), false);
    _lashBlinkLeftIndex = FindBlinkIndex(eyelashesRenderer.Get(), true);
    _lashBlinkRightIndex = FindBlinkIndex(eyelashesRenderer.Get(), false);
    if (logWarnings && enableBlink && headRenderer && _blinkLeftIndex < 0)
        GetLog().Warn("IdleAnimation: Could not find blink blendshapes on headRenderer (" +
                      headRenderer->SharedMesh()->name + ").");
    CaptureBaseRotations();
    _gazeYawPitch = {0, 0};
    if (enableBlink) _blinkRoutine = StartRoutine(BlinkLoop());
    if (logWarnings && enableEyeMicrosaccadeAfterBlink && (!leftEyeBone || !rightEyeBone))
        GetLog().Warn("IdleAnimation: Assign leftEyeBone & rightEyeBone (or adjust name tokens) or eyes won't move.");
}

void IdleAnimation::CaptureBaseRotations() {
    _baseRot.clear();
    auto capture = [&](const plat::Ref<plat::Transform>& bone) {
        plat::Transform* t = bone.Get();
        // A bone listed twice, say as head and spine, is stored once; bones past kMaxCachedBones
        // get no rest pose, so Breathe and Gaze do not turn them.
        if (!t || BasePose(t) || _baseRot.size() >= kMaxCachedBones) return;
        _baseRot.push_back({bone, {t->LocalRotation()}});
    };
    capture(headBone);
    capture(leftEyeBone);
    capture(rightEyeBone);
    for (const auto& bone : spineBones) capture(bone);
}

// Null means there is no rest pose, and callers then skip the bone. Do not hold the pointer across
// CaptureBaseRotations, which clears the list it leads into.
const IdleAnimation::LocalPose* IdleAnimation::BasePose(const plat::Transform* bone) const {
    if (!bone) return nullptr;
    for (const auto& [ref, pose] : _baseRot)
        if (ref.Get() == bone) return &pose;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Every frame, after the animation

void IdleAnimation::OnLateUpdate() {
    if (_baseRot.empty()) CaptureBaseRotations();
    const float time = static_cast<float>(GetTime().TimeSeconds());
    if (enableBreathingIdle) Breathe(time);
    Gaze();
}

void IdleAnimation::Breathe(float time) {
    // At 12 breaths per minute and offset 0, time 7 gives 0.2 * 7 = 1.4 cycles; the fraction 0.4
    // is the place on the curve.
    const float c = breathsPerMinute / 60.0f * (time + phaseOffset);
    const float b = breathingCycleCurve.Evaluate(c - std::floor(c));
    const float p = plat::PerlinNoise(phaseOffset * 0.11f, time * noiseSpeed);
    const float q = plat::PerlinNoise(phaseOffset * 0.23f, time * noiseSpeed * 1.17f);
    // A curve value of 0.5 is neutral, while 0 and 1 become -1 and 1. The noise is centred on 0 in
    // the same way before it is added.
    const float v = intensity * ((Clamp01(b) - 0.5f) * 2 +
                                 noiseAmount * 0.35f * (0.6f * (2 * p - 1) + 0.4f * (2 * q - 1)));
    const size_t n = spineBones.size();
    for (size_t i = 0; i < n; ++i) {
        plat::Transform* bone = spineBones[i].Get();
        const LocalPose* base = BasePose(bone);
        if (!base) continue;
        // A single bone takes the full weight, which avoids 0 / 0. For three bones t is 0, 0.5 and
        // 1, and s ends as 0.15, 0.575 and 1: the sway grows along the chain, yet the first bone
        // keeps some.
        const float t = n == 1 ? 1.0f : static_cast<float>(i) / static_cast<float>(n - 1);
        float s = 3 * t * t - 2 * t * t * t;
        s += (1 - s) * 0.15f;
        // Euler(x, y, z): about z, then x, then y.
        bone->SetLocalRotation(base->rot * plat::Quaternion::Euler(spineRotationDegrees * (s * v)));
    }
    // As with the spine, the offset multiplies the captured rest rotation, not the current one, so
    // it cannot build up from frame to frame and replaces what the animation set on the bone.
    if (const LocalPose* base = BasePose(headBone.Get()))
        headBone->SetLocalRotation(base->rot * plat::Quaternion::Euler(headRotationDegrees * v));
}

// Runs after Breathe so that the head axes and parent rotations it reads include this frame's
// breathing. Unless both eyes have a rest pose, neither is turned.
void IdleAnimation::Gaze() {
    plat::Transform* left = leftEyeBone.Get();
    plat::Transform* right = rightEyeBone.Get();
    const LocalPose* leftBase = BasePose(left);
    const LocalPose* rightBase = BasePose(right);
    if (!leftBase || !rightBase) return;
    plat::Transform* reference = headBone ? headBone.Get() : left->Parent() ? left->Parent() : &GetTransform();
    const float yaw = invertEyeYaw ? -_gazeYawPitch.x : _gazeYawPitch.x;
    const float pitch = invertEyePitch ? -_gazeYawPitch.y : _gazeYawPitch.y;
    const plat::Vector3 up = reference->Up();
    const plat::Quaternion g =
        plat::Quaternion::AngleAxis(yaw, up) * plat::Quaternion::AngleAxis(pitch, reference->Right());
    auto place = [&](plat::Transform* eye, const LocalPose& base, float convergence) {
        // The turn is about world axes, hence it goes in front of the eye's world rest rotation,
        // rebuilt from the parent's current one. The eyes get opposite convergence signs.
        const plat::Quaternion delta = plat::Quaternion::AngleAxis(convergence, up) * g;
        const plat::Transform* parent = eye->Parent();
        eye->SetRotation(delta * (parent ? parent->Rotation() * base.rot : base.rot));
    };
    place(left, *leftBase, fixedConvergenceYawDeg);
    place(right, *rightBase, -fixedConvergenceYawDeg);
}

void IdleAnimation::OnDisable() {
    // The loop stops before the weights are zeroed, else it could write another one afterwards.
    StopRoutine(_blinkRoutine);
    _blinkRoutine = {};
    SetWeights(0, 0);
    for (auto& [bone, pose] : _baseRot)
        if (plat::Transform* t = bone.Get()) t->SetLocalRotation(pose.rot);
}

// ---------------------------------------------------------------------------
// Blinking

void IdleAnimation::SetWeights(float left, float right) {
    if (!enableBlink) return;
    auto set = [](plat::SkinnedMeshRenderer* mesh, int index, float w) {
        if (mesh && index >= 0) mesh->SetBlendShapeWeight(index, w);
    };
    set(headRenderer.Get(), _blinkLeftIndex, left);
    set(headRenderer.Get(), _blinkRightIndex, right);
    set(eyelashesRenderer.Get(), _lashBlinkLeftIndex, left);
    set(eyelashesRenderer.Get(), _lashBlinkRightIndex, right);
}

plat::Routine IdleAnimation::BlinkLoop() {
    co_await plat::NextFrame{};
    while (enableBlink) {
        const float pause = GetRandom().RangeFloat(blinkIntervalRange.x, blinkIntervalRange.y);
        if (pause > 0) co_await plat::WaitSeconds{pause};
        const int count = GetRandom().Value01() < doubleBlinkChance ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            if (i > 0) co_await plat::WaitSeconds{GetRandom().RangeFloat(0.06f, 0.14f)};
            co_await Blink(i == count - 1);
        }
    }
}

plat::Routine IdleAnimation::Blink(bool withEyeJump) {
    // With a = 0.1 the left factor 1.1 is clamped to 1 and the right one is 0.9: one lid closes
    // fully, the other falls short, and neither peak passes blinkMaxWeight.
    const float a = GetRandom().RangeFloat(-blinkAsymmetry, blinkAsymmetry);
    const float leftPeak = Clamp01(1 + a) * blinkMaxWeight;
    const float rightPeak = Clamp01(1 - a) * blinkMaxWeight;
    co_await Animate(0, 1, blinkCloseTime, leftPeak, rightPeak);
    if (blinkHoldTime > 0) {
        SetWeights(leftPeak, rightPeak);
        co_await plat::WaitSeconds{blinkHoldTime};
    }
    co_await Animate(1, 0, blinkOpenTime, leftPeak, rightPeak);
    SetWeights(0, 0);
    // Not awaited, so the loop goes on to its next pause while the jump waits out its delay.
    if (withEyeJump && enableEyeMicrosaccadeAfterBlink) StartRoutine(EyeJump());
}

plat::Routine IdleAnimation::EyeJump() {
    if (eyeJumpDelay > 0) co_await plat::WaitSeconds{eyeJumpDelay};
    if (leftEyeBone && rightEyeBone) {
        // Both draws, yaw first.
        const float yaw = Triangular(-maxYawPitchDeg.x, maxYawPitchDeg.x);
        const float pitch = Triangular(-maxYawPitchDeg.y, maxYawPitchDeg.y);
        // Replaces the old gaze instead of adding to it, so repeated jumps stay within
        // maxYawPitchDeg.
        _gazeYawPitch = {yaw, pitch};
    }
}

plat::Routine IdleAnimation::Animate(float from, float to, float duration, float leftPeak, float rightPeak) {
    if (duration <= 0) {
        // Sets the end weight with no wait, which also avoids dividing by 0 below.
        const float w = Clamp01(blinkCurve.Evaluate(to));
        SetWeights(leftPeak * w, rightPeak * w);
        co_return;
    }
    float elapsed = 0;
    while (elapsed < duration) {
        // Time is added before the weight is set and x is clamped, so the last pass reaches the
        // end value: with duration 0.1 and frames of 0.04, x runs 0.4, 0.8, 1.
        elapsed += GetTime().DeltaTime();
        const float x = Clamp01(elapsed / duration);
        const float w = Clamp01(blinkCurve.Evaluate(from + (to - from) * x));
        SetWeights(leftPeak * w, rightPeak * w);
        co_await plat::NextFrame{};
    }
}

}  // namespace game
