#pragma once
// Makes a standing avatar look alive without a clip: it breathes (small
// rotations of the spine chain and the head), blinks (the face's and the
// eyelashes' blink blend shapes, now and then twice, a little unevenly) and
// after a blink moves the eyes to a new small gaze offset. It finds its
// meshes and bones by name at start and works after the frame's animation,
// relative to the bones' poses captured at start; disabling it puts every
// bone back and opens the eyes.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Curve.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace game {

class IdleAnimation : public plat::Component {
public:
    bool autoFindOnStart = true;
    plat::Ref<plat::Transform> searchRoot;
    plat::Ref<plat::SkinnedMeshRenderer> headRenderer, eyelashesRenderer;
    plat::Ref<plat::Transform> headBone, leftEyeBone, rightEyeBone;
    std::vector<plat::Ref<plat::Transform>> spineBones;  // lowest first

    bool enableBlink = true;
    plat::Vector2 blinkIntervalRange{2.5f, 6};
    float doubleBlinkChance = 0.15f;
    float blinkMaxWeight = 100;
    float blinkAsymmetry = 0.06f;
    float blinkCloseTime = 0.06f;
    float blinkHoldTime = 0.02f;
    float blinkOpenTime = 0.1f;
    plat::AnimationCurve blinkCurve = FlatCurve({{0, 0}, {1, 1}});

    bool enableEyeMicrosaccadeAfterBlink = true;
    float eyeJumpDelay = 0.03f;
    plat::Vector2 maxYawPitchDeg{2, 1.2f};
    bool invertEyeYaw = false, invertEyePitch = false;
    float fixedConvergenceYawDeg = 0;

    bool enableBreathingIdle = true;
    float breathsPerMinute = 14;
    plat::AnimationCurve breathingCycleCurve = FlatCurve({{0, 0}, {0.5f, 1}, {1, 0}});
    float intensity = 1;
    plat::Vector3 spineRotationDegrees{-1.2f, 0.2f, 0.3f};
    plat::Vector3 headRotationDegrees{0.6f, 0.2f, 0.2f};
    float noiseAmount = 0.15f;
    float noiseSpeed = 0.6f;
    float phaseOffset = 0;
    bool logWarnings = true;

    // Run-time caches.
    int _blinkLeftIndex = -1, _blinkRightIndex = -1;
    int _lashBlinkLeftIndex = -1, _lashBlinkRightIndex = -1;
    struct LocalPose {
        plat::Quaternion rot;
    };
    static constexpr size_t kMaxCachedBones = 32;
    std::vector<std::pair<plat::Ref<plat::Transform>, LocalPose>> _baseRot;
    plat::RoutineHandle _blinkRoutine;
    plat::Vector2 _gazeYawPitch;

    void OnStart() override;
    void OnLateUpdate() override;
    void OnDisable() override;

    // ---- the searches, pure functions of their arguments ----
    static plat::SkinnedMeshRenderer* FindRendererWithBlendshapes(plat::Transform* root,
                                                                 const std::vector<std::string>& tokens,
                                                                 const plat::SkinnedMeshRenderer* exclude);
    static plat::SkinnedMeshRenderer* FindRendererByNameContains(plat::Transform* root,
                                                                const std::vector<std::string>& tokens);
    static plat::Transform* FindTransformByName(plat::Transform* root, const std::vector<std::string>& tokens);
    static std::vector<plat::Transform*> InferSpineChainFromHead(plat::Transform* head);
    static int FindBlinkIndex(const plat::SkinnedMeshRenderer* mesh, bool left);
    static bool NameMatchesAny(std::string_view name, const std::vector<std::string>& candidates, bool strict);
    float Triangular(float min, float max);

    // A curve through the keys with flat tangents.
    static plat::AnimationCurve FlatCurve(std::initializer_list<std::pair<float, float>> keys);

    static void Describe(auto& t) {
        using I = IdleAnimation;
        t.Field("autoFindOnStart", &I::autoFindOnStart).Field("searchRoot", &I::searchRoot);
        t.Field("headRenderer", &I::headRenderer).Field("eyelashesRenderer", &I::eyelashesRenderer);
        t.Field("headBone", &I::headBone).Field("leftEyeBone", &I::leftEyeBone).Field("rightEyeBone", &I::rightEyeBone);
        t.Field("spineBones", &I::spineBones);
        t.Field("enableBlink", &I::enableBlink).Field("blinkIntervalRange", &I::blinkIntervalRange);
        t.Field("doubleBlinkChance", &I::doubleBlinkChance).Field("blinkMaxWeight", &I::blinkMaxWeight);
        t.Field("blinkAsymmetry", &I::blinkAsymmetry).Field("blinkCloseTime", &I::blinkCloseTime);
        t.Field("blinkHoldTime", &I::blinkHoldTime).Field("blinkOpenTime", &I::blinkOpenTime);
        t.Field("enableEyeMicrosaccadeAfterBlink", &I::enableEyeMicrosaccadeAfterBlink);
        t.Field("eyeJumpDelay", &I::eyeJumpDelay).Field("maxYawPitchDeg", &I::maxYawPitchDeg);
        t.Field("invertEyeYaw", &I::invertEyeYaw).Field("invertEyePitch", &I::invertEyePitch);
        t.Field("fixedConvergenceYawDeg", &I::fixedConvergenceYawDeg);
        t.Field("enableBreathingIdle", &I::enableBreathingIdle).Field("breathsPerMinute", &I::breathsPerMinute);
        t.Field("intensity", &I::intensity).Field("spineRotationDegrees", &I::spineRotationDegrees);
        t.Field("headRotationDegrees", &I::headRotationDegrees).Field("noiseAmount", &I::noiseAmount);
        t.Field("noiseSpeed", &I::noiseSpeed).Field("phaseOffset", &I::phaseOffset).Field("logWarnings", &I::logWarnings);
    }

private:
    void SetUp();
    void CaptureBaseRotations();
    const LocalPose* BasePose(const plat::Transform* bone) const;
    void Breathe(float time);
    void Gaze();
    void SetWeights(float left, float right);
    plat::Routine BlinkLoop();
    plat::Routine Blink(bool withEyeJump);
    plat::Routine Animate(float from, float to, float duration, float leftPeak, float rightPeak);
    plat::Routine EyeJump();
};

}  // namespace game
