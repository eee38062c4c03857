// Procedural idle: the breathing rotations of the spine chain and the head
// at fixed times, blinking (double blinks, one gaze jump after the last),
// the name searches, and putting everything back when disabled.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/GameTypes.h"
#include "game/avatar/IdleAnimation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/math/Noise.h"
#include "support/GameWorld.h"

namespace {

using game::IdleAnimation;
using plat::Quaternion;
using plat::Transform;

// Degrees between two rotations, precise for small angles.
float AngleBetween(Quaternion a, Quaternion b) {
    // The relative rotation's vector part has length sin(half angle) and w is cos(half angle).
    // atan2 of the two stays exact near zero, where acos of w alone would round small angles away.
    // The absolute value of w is there because q and -q are the same rotation: equal inputs give v
    // = 0 and so 0 degrees, whichever sign w has.
    const Quaternion d = a.Inverse() * b;
    const double v = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    return static_cast<float>(2 * std::atan2(v, std::abs(double(d.w))) * 57.29577951308232);
}

// A face rig as avatars have them: a spine chain under the head, two eyes,
// a face mesh and eyelashes with blink shapes.
class IdleRig : public ::testing::Test {
protected:
    // The constructor builds the rig but never steps the world, so a test can still change idle's
    // fields, the blend shapes or the bones before its first Step and have the component start
    // from them.
    IdleRig() {
        plat::WorldOptions o;
        o.types = &game::GameTypes();
        o.frameDt = 0.02;
        world = std::make_unique<plat::World>(o);
        world->MakeCurrent();
        root = world->CreateGameObject("Rig");
        auto* hips = Child(root, "Hips");
        spine = Child(hips, "Spine");
        chest = Child(spine, "Chest");
        upper = Child(chest, "UpperChest");
        auto* neck = Child(upper, "Neck");
        head = Child(neck, "Head");
        leftEye = Child(head, "LeftEye");
        rightEye = Child(head, "RightEye");
        // The rest pose is deliberately not the identity. A component that overwrote a bone's
        // rotation, instead of turning it from where it was, would then miss the expected pose by
        // several degrees.
        for (auto* bone : {spine, chest, upper, head}) bone->transform.SetLocalRotation(Quaternion::Euler(5, 10, 0));
        // The smile comes first, so the blink shapes sit at 1 and 2 and a search that merely fell
        // back to index 0 would show. The lashes spell their shapes differently and have them at 0
        // and 1.
        face = Mesh("Face", {"mouthSmile", "eyeBlinkLeft", "eyeBlinkRight"});
        lashes = Mesh("Eyelashes", {"eyeBlink_L", "eyeBlink_R"});
        idle = root->AddComponent<IdleAnimation>();
        idle->phaseOffset = 4;  // fixed, and a whole breath at 15 a minute
        idle->breathsPerMinute = 15;
    }

    plat::GameObject* Child(plat::GameObject* parent, const char* name) {
        return world->CreateGameObject(name, &parent->transform);
    }
    // The order of the shapes matters: a name's place in the list is the index that the tests pass
    // to GetBlendShapeWeight and compare with the component's blink indices.
    plat::SkinnedMeshRenderer* Mesh(const char* name, std::vector<std::string> shapes) {
        auto* r = Child(root, name)->AddComponent<plat::SkinnedMeshRenderer>();
        r->blendShapes = std::move(shapes);
        return r;
    }
    int Warnings(std::string_view fragment) {
        int n = 0;
        for (auto& line : world->GetLog().Recorded())
            if (line.level == plat::LogLevel::Warning && line.text.find(fragment) != std::string::npos) ++n;
        return n;
    }

    std::unique_ptr<plat::World> world;
    // Plain pointers into objects that the world owns. They end with the world, or earlier when a
    // test destroys one, and must not be used after that.
    plat::GameObject *root, *spine, *chest, *upper, *head, *leftEye, *rightEye;
    plat::SkinnedMeshRenderer *face, *lashes;
    IdleAnimation* idle;
};

// None of these references is set by the fixture, so the first step has to find them by name. The
// chain holds the three bones from Spine to UpperChest, lowest first; Hips, Neck and Head stay out
// of it.
TEST_F(IdleRig, SetUpFindsTheFaceTheBonesAndTheSpineChain) {
    world->Step();
    EXPECT_EQ(idle->headRenderer.Get(), face);
    EXPECT_EQ(idle->eyelashesRenderer.Get(), lashes);
    EXPECT_EQ(idle->headBone.Get(), &head->transform);
    EXPECT_EQ(idle->leftEyeBone.Get(), &leftEye->transform);
    EXPECT_EQ(idle->rightEyeBone.Get(), &rightEye->transform);
    ASSERT_EQ(idle->spineBones.size(), 3u);
    EXPECT_EQ(idle->spineBones[0].Get(), &spine->transform);
    EXPECT_EQ(idle->spineBones[2].Get(), &upper->transform);
    EXPECT_EQ(idle->_blinkLeftIndex, 1);
    EXPECT_EQ(idle->_blinkRightIndex, 2);
    EXPECT_EQ(idle->_lashBlinkLeftIndex, 0);
    EXPECT_EQ(idle->_lashBlinkRightIndex, 1);
    EXPECT_EQ(Warnings("IdleAnimation"), 0);
}

// At 15 breaths a minute one breath is 4 s: the curve is 0 at the start of
// a breath, 1 halfway, and the smooth step between.
struct BreathRow {
    // One sample: the world time in seconds at which the pose is read, and the value given to
    // noiseAmount.
    double time;
    float noise;
};

class Breathing : public IdleRig, public testing::WithParamInterface<BreathRow> {};

// The expected pose is worked out here a second time from the curve, the noise and the shares, so
// a change to any of those constants in the component must be repeated in this test.
TEST_P(Breathing, TheChainAndTheHeadTurnByTheBreathValue) {
    idle->enableBlink = false;
    idle->noiseAmount = GetParam().noise;
    const Quaternion base = Quaternion::Euler(5, 10, 0);
    // The first step starts the component and already uses up some time, which is why the next
    // line waits only for what is left of the wanted time.
    world->Step();
    world->StepSeconds(GetParam().time - world->GetTime().TimeSeconds());
    // The time is read back rather than taken from the row, because the world moves in whole
    // frames and the pose belongs to the time actually reached.
    const float t = static_cast<float>(world->GetTime().TimeSeconds());
    // The breath value, worked out from the curve and the noise.
    const float f = std::fmod(15.0f / 60.0f * (t + 4), 1.0f);
    // Position within the rising or the falling half, 0 to 1. At t = 0.5 the phase f is 0.25 * 4.5
    // = 1.125, wrapped to 0.125, so seg is 0.25, the smooth step 0.15625 and v without noise
    // -0.6875.
    const float seg = f < 0.5f ? f / 0.5f : (f - 0.5f) / 0.5f;
    const float step = 3 * seg * seg - 2 * seg * seg * seg;
    const float b = f < 0.5f ? step : 1 - step;
    const float p = plat::PerlinNoise(4 * 0.11f, t * 0.6f), q = plat::PerlinNoise(4 * 0.23f, t * 0.6f * 1.17f);
    // Both the breath and the noise samples are moved from 0..1 to -1..1. The weights 0.6 and 0.4
    // add up to 1, so the noise shifts v by about 0.35 times noiseAmount at most.
    const float v = (b - 0.5f) * 2 + GetParam().noise * 0.35f * (0.6f * (2 * p - 1) + 0.4f * (2 * q - 1));
    // Degrees for a breath value of 1. The head's pitch has the opposite sign to the spine's, so
    // it tips against the chest.
    const plat::Vector3 spineDeg{-1.2f, 0.2f, 0.3f}, headDeg{0.6f, 0.2f, 0.2f};
    // Lowest 15 %, middle 0.5 + 0.5 * 0.15, top all of it.
    const float share[3] = {0.15f, 0.575f, 1.0f};
    plat::GameObject* chain[3] = {spine, chest, upper};
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(AngleBetween(chain[i]->transform.LocalRotation(), base * Quaternion::Euler(spineDeg * (share[i] * v))),
                  0.01f)
            << chain[i]->Name() << " at " << t;
    // The head takes the whole breath value and no share. The offset stands to the right of the
    // base rotation, so it turns about the bone's own axes.
    EXPECT_LT(AngleBetween(head->transform.LocalRotation(), base * Quaternion::Euler(headDeg * v)), 0.01f);
}

// Without noise the rows give v = -0.6875 at 0.5 s, 0 at 1 s, +1 at 2 s and -1 at 4 s, where a new
// breath begins. The last two rows add a little noise at the peak and full noise on the falling
// half.
INSTANTIATE_TEST_SUITE_P(Times, Breathing,
                         testing::Values(BreathRow{0.5, 0}, BreathRow{1.0, 0}, BreathRow{2.0, 0}, BreathRow{4.0, 0},
                                         BreathRow{2.0, 0.15f}, BreathRow{3.3, 1.0f}));

TEST_F(IdleRig, AtFullBreathWithoutNoiseTheTopBoneSwingsTheWholeRotation) {
    idle->enableBlink = false;
    idle->noiseAmount = 0;
    world->Step();
    const Quaternion base = Quaternion::Euler(5, 10, 0);
    world->StepSeconds(2.0 - world->GetTime().TimeSeconds());  // halfway: +1
    // Only the size of the swing is compared here. The direction is checked at the other end of
    // the breath, where the whole rotation must match.
    EXPECT_NEAR(AngleBetween(upper->transform.LocalRotation(), base),
                AngleBetween(Quaternion::Identity(), Quaternion::Euler(-1.2f, 0.2f, 0.3f)), 0.01f);
    world->StepSeconds(2.0);  // the start of the next breath: -1
    EXPECT_LT(AngleBetween(upper->transform.LocalRotation(), base * Quaternion::Euler(1.2f, -0.2f, -0.3f)), 0.01f);
}

// An interval of exactly 1 s and a chance of 1 take the randomness out of the timing, and the zero
// hold and delay let the gaze jump follow its blink within the frames watched.
TEST_F(IdleRig, ADoubleBlinkMovesTheEyesOnceAfterTheSecondBlink) {
    idle->blinkIntervalRange = {1, 1};
    idle->doubleBlinkChance = 1;
    idle->blinkHoldTime = 0;
    idle->eyeJumpDelay = 0;
    idle->enableBreathingIdle = false;
    int closings = 0;
    bool closed = false;
    // A value no gaze in this test can have: if a second closing never came, the comparison with
    // (0, 0) below would fail instead of passing by accident.
    plat::Vector2 gazeAfterFirst{-99, -99};
    for (int frame = 0; frame < 80; ++frame) {  // 1.6 s: one pair of blinks
        world->Step();
        const bool now = face->GetBlendShapeWeight(1) > 50;
        // The && chain counts a closing only on the frame where the weight first rises above 50.
        // At the second one the gaze is still what the first blink left behind, so a jump after
        // the first blink would be caught here.
        if (now && !closed && ++closings == 2) gazeAfterFirst = idle->_gazeYawPitch;
        closed = now;
        // Face shape 1 and lash shape 0 are both the left eye's blink; the lashes must never lag
        // behind the lid by even a frame.
        EXPECT_EQ(face->GetBlendShapeWeight(1) > 0, lashes->GetBlendShapeWeight(0) > 0);
    }
    EXPECT_EQ(closings, 2);
    EXPECT_EQ(gazeAfterFirst, (plat::Vector2{0, 0}));  // no jump after the first blink
    EXPECT_NE(idle->_gazeYawPitch, (plat::Vector2{0, 0}));
    EXPECT_LE(std::abs(idle->_gazeYawPitch.x), 2.0f);
    EXPECT_LE(std::abs(idle->_gazeYawPitch.y), 1.2f);
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(1), 0);  // open between blinks
}

// With no wait between blinks and a closing that takes 0.25 s, about 12 frames of 0.02 s, the loop
// can stop while the eye is partly shut. The cap of 100 frames ends it if no blink comes, and the
// ASSERT then reports that.
TEST_F(IdleRig, DisablingOpensTheEyesAndPutsTheBonesBackAndBlinkingStaysOff) {
    idle->blinkIntervalRange = {0, 0};
    idle->blinkCloseTime = 0.25f;
    for (int frame = 0; frame < 100 && face->GetBlendShapeWeight(1) <= 0; ++frame) world->Step();
    ASSERT_GT(face->GetBlendShapeWeight(1), 0);
    idle->SetEnabled(false);
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(1), 0);
    EXPECT_LT(AngleBetween(upper->transform.LocalRotation(), Quaternion::Euler(5, 10, 0)), 1e-3f);
    // Enabled again, it breathes, but only a start would blink again.
    idle->SetEnabled(true);
    world->StepSeconds(2);
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(1), 0);
    EXPECT_GT(AngleBetween(upper->transform.LocalRotation(), Quaternion::Euler(5, 10, 0)), 1e-3f);
}

// The shapes and the eye are taken away before the first step, so the component's own search meets
// the gap. Eight seconds give it many frames in which to repeat a warning, and each must still be
// there just once.
TEST_F(IdleRig, WithoutBlinkShapesOrEyesItWarnsOnceAndWritesNothing) {
    face->blendShapes = {"mouthSmile"};
    lashes->blendShapes = {};
    world->Destroy(leftEye);
    world->Step();
    world->StepSeconds(8);
    EXPECT_EQ(idle->_blinkLeftIndex, -1);
    // Index 0 is the smile: an index of -1 must not end up as a write to some other shape.
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(0), 0);
    EXPECT_EQ(Warnings("Could not find blink blendshapes on headRenderer (Face)"), 1);
    EXPECT_EQ(Warnings("Assign leftEyeBone & rightEyeBone"), 1);
}

TEST(IdleSearch, BonesAreFoundByScoreThenDepthThenOrder) {
    auto made = testing_support::MakeGameWorld();
    plat::World& world = *made;
    auto* top = world.CreateGameObject("Root");
    // This bone also contains "head" and is met before the plain "Head", so taking the first
    // partial match would return the wrong one.
    auto* a = world.CreateGameObject("HeadTop_End", &top->transform);
    auto* b = world.CreateGameObject("Head", &top->transform);
    auto* deep = world.CreateGameObject("Neck", &a->transform);
    auto* deeper = world.CreateGameObject("head_end", &deep->transform);
    // "Head" scores 30 + 10; the deeper "head_end" 10 + 3 of depth.
    EXPECT_EQ(IdleAnimation::FindTransformByName(&top->transform, {"head"}), &b->transform);
    // Equal scores: the first met wins.
    auto* twinA = world.CreateGameObject("EyeLeft", &top->transform);
    auto* twinB = world.CreateGameObject("EyeLeft", &top->transform);
    (void)twinB;
    EXPECT_EQ(IdleAnimation::FindTransformByName(&top->transform, {"eyeleft"}), &twinA->transform);
    // A search without a match gives null, not the root it began from.
    EXPECT_EQ(IdleAnimation::FindTransformByName(&top->transform, {"tail"}), nullptr);
    (void)deeper;
}

// In strict mode the candidate must touch the start or the end of the name. "blink_l_2" begins
// with "blink_l" and matches, while "xblinklx" has a letter on both sides of "blinkl" and matches
// only when not strict. Case is ignored, and an empty name matches nothing.
TEST(IdleSearch, StrictNamesNeedAnOpenSide) {
    struct Row {
        const char* name;
        const char* candidate;
        bool strict, match;
    };
    const Row rows[] = {
        {"eyeBlinkLeft", "eyeBlinkLeft", true, true}, {"Face.eyeBlinkLeft", "eyeblinkleft", true, true},
        {"xblinklx", "blinkl", true, false},           {"xblinklx", "blinkl", false, true},
        {"blink_l_2", "blink_l", true, true},          {"", "blink", false, false},
        {"mouthSmile", "blink", false, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(IdleAnimation::NameMatchesAny(r.name, {r.candidate}, r.strict), r.match) << r.name << " " << r.candidate;
}

}  // namespace
