/*
 * Pins down the conventions of the math library with small worked cases that can be checked by
 * hand. The frame is left-handed, angles are in degrees, Euler turns go z, x, y, and projections
 * map to GL clip space. Results that carry rounding go through the tolerant helpers at the top,
 * while clamped ends, fallbacks and other values that must come out exactly use EXPECT_EQ. The
 * tests share no state and can run in any order. Many cases fix what happens on degenerate input
 * such as zero vectors, empty curves and parallel rays, which callers may rely on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/math/Color.h"
#include "platform/math/Curve.h"
#include "platform/math/Geometry.h"
#include "platform/math/Mathf.h"
#include "platform/math/Matrix4.h"
#include "platform/math/Noise.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

using namespace plat;

namespace {

constexpr float kTol = 1e-4f;

::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tol = kTol) {
    // The tolerance bounds the length of the difference, not each axis. A NaN distance fails the
    // comparison and so counts as a mismatch.
    if (Distance(actual, expected) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ") != (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << ")";
}

// Same rotation (q and -q are equal rotations).
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tolDeg = 0.01f) {
    // Comparing the angle, not the four components, is what lets q and -q pass as equal.
    const float angle = Angle(a, b);
    if (angle <= tolDeg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

::testing::AssertionResult NearIdentity(const Matrix4& m, float tol = 1e-4f) {
    // Compares element by element with an absolute tolerance and names the first one that is off,
    // as an index into the flat array.
    const Matrix4 id = Matrix4::Identity();
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m.m[i] - id.m[i]) > tol)
            return ::testing::AssertionFailure() << "element " << i << " is " << m.m[i];
    return ::testing::AssertionSuccess();
}

}  // namespace

// ------------------------------------------------------------------ vectors

TEST(VectorTest, NormalizedAngleAndDegenerateInputs) {
    EXPECT_EQ((Vector3{3, 0, 4}).Normalized(), (Vector3{0.6f, 0, 0.8f}));
    EXPECT_EQ((Vector3{1e-6f, 0, 0}).Normalized(), Vector3::Zero());  // at or below 1e-5 reads zero
    EXPECT_EQ((Vector2{0, 1e-5f}).Normalized(), Vector2::Zero());
    EXPECT_NEAR(Angle(Vector3::Right(), Vector3::Up()), 90.0f, kTol);
    EXPECT_NEAR(Angle(Vector3::Forward(), Vector3::Back()), 180.0f, kTol);
    // A zero vector has no direction, so the angle to it is defined as 0 and not NaN.
    EXPECT_EQ(Angle(Vector3::Zero(), Vector3::Up()), 0.0f);
    EXPECT_EQ(Angle(Vector2::Zero(), Vector2::Up()), 0.0f);
    // right = up x forward in the left-handed frame.
    EXPECT_EQ(Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
}

TEST(VectorTest, InterpolationAndMoves) {
    // The factor 1.5 is clamped to 1 and stops at the end point, while the unclamped form runs on
    // to 15.
    EXPECT_EQ(Lerp(Vector3::Zero(), Vector3{10, 0, 0}, 1.5f), (Vector3{10, 0, 0}));
    EXPECT_EQ(LerpUnclamped(Vector3::Zero(), Vector3{10, 0, 0}, 1.5f), (Vector3{15, 0, 0}));
    EXPECT_EQ(MoveTowards(Vector3::Zero(), Vector3{10, 0, 0}, 3.0f), (Vector3{3, 0, 0}));
    EXPECT_EQ(MoveTowards(Vector3::Zero(), Vector3{1, 2, 2}, 5.0f), (Vector3{1, 2, 2}));  // no overshoot

    // Slerp: direction by angle, length by lerp.
    const Vector3 mid = Slerp(Vector3{1, 0, 0}, Vector3{0, 2, 0}, 0.5f);
    // Lengths 1 and 2 blend to 1.5 and the direction is halfway, at 45 degrees. A plain lerp would
    // give (0.5, 1, 0), with length 1.12 at 63 degrees.
    EXPECT_NEAR(mid.Magnitude(), 1.5f, kTol);
    EXPECT_NEAR(Angle(mid, Vector3::Right()), 45.0f, 1e-3f);
    // Opposite vectors still turn through a perpendicular direction.
    const Vector3 half = Slerp(Vector3::Forward(), Vector3::Back(), 0.5f);
    // A straight blend of opposite vectors passes through zero at the halfway point, where no
    // direction is left, so the turn needs a perpendicular axis.
    EXPECT_NEAR(half.Magnitude(), 1.0f, kTol);
    EXPECT_NEAR(Dot(half, Vector3::Forward()), 0.0f, kTol);

    // The normal has length 3 on purpose. The dot product is 15, and dividing by the squared
    // length 9 removes (0, 5, 0), which leaves y at 0.
    EXPECT_TRUE(Near(ProjectOnPlane(Vector3{1, 5, 2}, Vector3{0, 3, 0}), Vector3{1, 0, 2}));
}

// ------------------------------------------------------------------ quaternions

TEST(QuaternionTest, EulerRoundTrips) {
    struct Case {
        Vector3 in;
        Vector3 expected;
    };
    // Each row gives the angles put in and the angles read back. Readings lie in 0 to 360, so -30
    // comes back as 330 and -85 as 275.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 180, 0}, {0, 180, 0}},  // must not read back as (180, 0, 180)
        {{30, 45, 60}, {30, 45, 60}},
        {{-30, 10, -10}, {330, 10, 350}},
        {{10, 200, 300}, {10, 200, 300}},
        {{80, 90, 0}, {80, 90, 0}},
        {{-85, 270, 45}, {275, 270, 45}},
        {{0, 0, 180}, {0, 0, 180}},
        {{120, 0, 0}, {60, 180, 180}},  // x outside [-90, 90] folds over
        {{0, -90, 0}, {0, 270, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Euler(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
        const Quaternion q = Quaternion::Euler(c.in);
        const Vector3 e = q.EulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            // Compared as angles, because a reading of 359.999 is as good as 0.
            EXPECT_NEAR(Mathf::DeltaAngle(e[i], c.expected[i]), 0.0f, 0.01f) << "axis " << i << " read " << e[i];
        }
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q));
    }
    // Straight up or down: still the same rotation after the round trip.
    const Quaternion down = Quaternion::Euler(90, 30, 20);
    // At x = 90 the y and z turns share one axis, so only their difference survives: y 30 with z
    // 20 is the same rotation as y 10 with z 0. That is why y and z are not compared on their own.
    EXPECT_NEAR(down.EulerAngles().x, 90.0f, 0.01f);
    EXPECT_TRUE(SameRotation(Quaternion::Euler(down.EulerAngles()), down));
}

TEST(QuaternionTest, AxisDirectionsAndEulerOrder) {
    // +angle about y turns +z toward +x; about x turns +z toward -y; about z
    // turns +x toward +y.
    EXPECT_TRUE(Near(Quaternion::AngleAxis(90, Vector3::Up()) * Vector3::Forward(), Vector3::Right()));
    EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right()));
    EXPECT_TRUE(Near(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down()));
    EXPECT_TRUE(Near(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up()));

    // z first, then x, then y, about fixed axes.
    const float x = 25, y = -70, z = 140;
    // The rightmost factor acts on a vector first, so this product turns about z, then x, then y.
    const Quaternion composed = Quaternion::AngleAxis(y, Vector3::Up()) * Quaternion::AngleAxis(x, Vector3::Right()) *
                                Quaternion::AngleAxis(z, Vector3::Forward());
    EXPECT_TRUE(SameRotation(Quaternion::Euler(x, y, z), composed));

    const Quaternion q = Quaternion::Euler(x, y, z);
    EXPECT_TRUE(SameRotation(q * q.Inverse(), Quaternion::Identity()));
    const Vector3 v{1, 2, 3};
    EXPECT_TRUE(Near(q.Inverse() * (q * v), v));
}

TEST(QuaternionTest, LookRotation) {
    struct Case {
        Vector3 forward;
        Vector3 up;
    };
    // Covers a side view, a half turn, a forward that is not unit length, and an up that is
    // neither unit length nor square to forward.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {0, 1, 0}},
        {{1, -2, 3}, {0, 1, 0}},
        {{0.3f, 0.2f, -0.9f}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(Near(q * Vector3::Forward(), c.forward.Normalized()));
        // Up stays in the plane of forward and the requested up, on its side.
        const Vector3 up = q * Vector3::Up();
        // Cross(up, forward) is the right direction, so a zero dot product means there is no roll.
        // The next check rules out the upside-down answer, which would also give zero.
        EXPECT_NEAR(Dot(up, Cross(c.up, c.forward).Normalized()), 0.0f, kTol);
        EXPECT_GT(Dot(up, c.up), 0.0f);
    }
    // A zero forward gives no direction to face, so the result falls back to no rotation.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
    EXPECT_NEAR(Quaternion::LookRotation(Vector3::Back()).EulerAngles().y, 180.0f, 0.01f);
    // Forward parallel to up still faces forward.
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::Up(), Vector3::Up()) * Vector3::Forward(), Vector3::Up()));
}

TEST(QuaternionTest, RotateTowardsAndInterpolation) {
    const Quaternion from = Quaternion::Identity();
    const Quaternion to = Quaternion::Euler(0, 90, 0);
    // The whole turn is 90 degrees, so a step of 30 leaves 60.
    const Quaternion step = RotateTowards(from, to, 30.0f);
    EXPECT_NEAR(Angle(from, step), 30.0f, 0.01f);
    EXPECT_NEAR(Angle(step, to), 60.0f, 0.01f);
    // A step larger than the remaining 90 degrees gives the target itself, bit for bit, with no
    // overshoot.
    EXPECT_EQ(RotateTowards(from, to, 200.0f), to);

    EXPECT_NEAR(Angle(from, Slerp(from, to, 0.5f)), 45.0f, 0.01f);
    EXPECT_TRUE(SameRotation(Slerp(from, to, 2.0f), to));  // clamped
    // Both interpolations take the shorter arc even when the signs differ.
    const Quaternion negTo{-to.x, -to.y, -to.z, -to.w};
    // Without flipping the sign, the halfway point to negTo would lie 135 degrees away, on the
    // long arc, instead of 45.
    EXPECT_NEAR(Angle(from, Slerp(from, negTo, 0.5f)), 45.0f, 0.01f);
    EXPECT_NEAR(Angle(from, Lerp(from, negTo, 0.5f)), 45.0f, 0.01f);
    // For 0.05 degrees the cosine of the half angle is about 1 - 9.5e-8, only a step or two of a
    // float below 1. An angle taken from that cosine alone would be too coarse for this tolerance.
    EXPECT_NEAR(Angle(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 10.05f, 0)), 0.05f, 0.005f);
}

// ------------------------------------------------------------------ matrices

TEST(MatrixTest, TrsInverseAndTransforms) {
    const Matrix4 trs = Matrix4::TRS({1, -2, 3}, Quaternion::Euler(20, 40, 60), {2, 0.5f, 3});
    EXPECT_TRUE(NearIdentity(trs * trs.Inverse()));
    EXPECT_TRUE(NearIdentity(trs.Inverse() * trs));

    const Vector3 p{0.5f, 1, -2};
    // Spells out the order TRS stands for: scale first, then rotate, then move. Any other order
    // gives a different point, as the scale is uneven.
    const Vector3 manual = Quaternion::Euler(20, 40, 60) * Scale(p, {2, 0.5f, 3}) + Vector3{1, -2, 3};
    EXPECT_TRUE(Near(trs.MultiplyPoint3x4(p), manual));
    EXPECT_TRUE(Near(trs.MultiplyPoint(p), manual));
    // A vector is a direction, so it gets the scale and rotation but not the translation.
    EXPECT_TRUE(Near(trs.MultiplyVector(p), manual - Vector3{1, -2, 3}));
    EXPECT_TRUE(Near(trs.Inverse().MultiplyPoint(manual), p));
    EXPECT_EQ(trs.GetColumn(3).x, 1.0f);  // translation in the last column (m[12..14])
    EXPECT_EQ(trs.m[12], 1.0f);

    EXPECT_EQ(trs.Transpose().Transpose(), trs);
    // The translation moves from the last column to the bottom row.
    EXPECT_EQ(trs.Transpose().At(3, 0), trs.At(0, 3));

    const Matrix4 persp = Matrix4::Perspective(60, 1.5f, 0.3f, 100);
    // The bottom row of a projection is not 0, 0, 0, 1, so this needs the full 4x4 inverse and not
    // a shortcut for affine matrices.
    EXPECT_TRUE(NearIdentity(persp * persp.Inverse()));
    EXPECT_EQ(Matrix4::Scale({1, 0, 1}).Inverse(), Matrix4::Zero());  // singular
}

TEST(MatrixTest, ProjectionsMapToGlClipSpace) {
    const float n = 0.5f, f = 50.0f;
    const Matrix4 p = Matrix4::Perspective(90, 2.0f, n, f);
    // The view looks down -z: the near plane maps to -1, the far plane to +1.
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -n}).z, -1.0f, kTol);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -f}).z, 1.0f, 1e-3f);
    // The product with a Vector4 keeps w, while MultiplyPoint divides by it. On the near plane w
    // is 0.5 and z is -0.5, which gives -1 after the division.
    const Vector4 clip = p * Vector4{0, 0, -n, 1};
    EXPECT_NEAR(clip.z, -clip.w, kTol);
    // fov 90 and aspect 2: the top edge at y = distance, the right at x = 2 * distance.
    EXPECT_TRUE(Near(p.MultiplyPoint({4, 2, -2}), Vector3{1, 1, p.MultiplyPoint({0, 0, -2}).z}));

    const Matrix4 o = Matrix4::Ortho(-4, 4, -2, 2, 1, 11);
    // Opposite corners of the box: right, top and near map to (1, 1, -1), and left, bottom and far
    // to (-1, -1, 1). Near and far are distances, so they sit at z = -1 and z = -11.
    EXPECT_TRUE(Near(o.MultiplyPoint({4, 2, -1}), Vector3{1, 1, -1}));
    EXPECT_TRUE(Near(o.MultiplyPoint({-4, -2, -11}), Vector3{-1, -1, 1}));
}

// ------------------------------------------------------------------ scalars

TEST(MathfTest, WrappingAndAngles) {
    struct Case {
        float a, b, repeat, pingPong, delta;
    };
    // repeat = Repeat(a, b), pingPong = PingPong(a, b), delta = DeltaAngle(a, b)
    const Case cases[] = {
        {370, 360, 10, 350, -10},
        {-10, 360, 350, 10, 10},
        {3.5f, 2, 1.5f, 0.5f, -1.5f},
        {0, 180, 0, 0, 180},
        {10, 200, 10, 10, -170},
    };
    // Some rows traced: PingPong(3.5, 2) climbs to 2 and comes back 1.5, to 0.5; Repeat(-10, 360)
    // wraps up to 350; DeltaAngle(10, 200) is 190, shorter as -170. A half turn reads as +180.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << ", " << c.b);
        EXPECT_NEAR(Mathf::Repeat(c.a, c.b), c.repeat, kTol);
        EXPECT_NEAR(Mathf::PingPong(c.a, c.b), c.pingPong, kTol);
        EXPECT_NEAR(Mathf::DeltaAngle(c.a, c.b), c.delta, kTol);
    }
    // The short way from 350 to 10 is +20 through 0, so a step of 5 gives 355. With a step of 30
    // the result is the target as given, 10 and not 370.
    EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f);
    EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 30), 10.0f);
    // An empty range would divide by zero, so it reads 0 whatever the value.
    EXPECT_EQ(Mathf::InverseLerp(2, 2, 5), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);

    // The tolerance scales with the values: near 1 it lies between 5e-7 and 2e-6. Near 0 it
    // shrinks to a few of the smallest floats, so even 1e-30 counts as different from 0.
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 5e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.0f + 2e-6f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, std::numeric_limits<float>::denorm_min() * 7));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
}

TEST(MathfTest, SmoothDampSettlesWithoutOvershoot) {
    float value = 0, velocity = 0, peak = 0;
    for (int i = 0; i < 600; ++i) {
        // velocity is both read and written, so the same variable has to be passed on every step.
        // The 600 steps make 10 seconds, over 30 times the smoothing time.
        value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
        peak = std::max(peak, value);
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);
    // The peak is kept over all steps because the final value alone would not show an overshoot
    // that had settled again.
    EXPECT_LE(peak, 10.0f);
    EXPECT_NEAR(velocity, 0.0f, 1e-3f);

    // The speed limit holds.
    value = 0;
    velocity = 0;
    // At a top speed of 5, a step of 0.1 seconds can cover at most 0.5 of the 100 to go.
    value = Mathf::SmoothDamp(value, 100.0f, velocity, 0.1f, 5.0f, 0.1f);
    EXPECT_LE(value, 0.5f + 1e-4f);

    // Angles take the short way across 0/360.
    float angle = 350, angVel = 0;
    // The target 10 is taken as 370, so the angle rises from 350. Heading straight for 10 would
    // make both the angle and its velocity go down.
    angle = Mathf::SmoothDampAngle(angle, 10, angVel, 0.2f, Mathf::Infinity, 1.0f / 60.0f);
    EXPECT_GT(angle, 350.0f);
    EXPECT_GT(angVel, 0.0f);
}

// ------------------------------------------------------------------ colours

TEST(ColorTest, BytesHexAndParsing) {
    // Round half to even: 0.5 * 255 = 127.5 -> 128; clamped outside 0..1.
    EXPECT_EQ((Color{1, 0.5f, 0, 1}).ToHexRGB(), "FF8000");
    // 2 and -1 clamp to FF and 00, and 0.2 * 255 = 51 is 0x33.
    EXPECT_EQ((Color{2, -1, 0.2f, 1}).ToHexRGB(), "FF0033");
    // A tie goes to the even neighbour: 126.5 becomes 126, where rounding half up would give 127.
    EXPECT_EQ(ToByte(126.5f / 255.0f), 126);
    EXPECT_EQ(Color::Orange().ToHexRGB(), "FFA500");
    EXPECT_EQ(Color::Purple().ToHexRGB(), "A020F0");
    EXPECT_EQ(Color::Grey().ToHexRGB(), "808080");
    EXPECT_EQ(Color32::FromColor(Color::Clear()), (Color32{0, 0, 0, 0}));

    const auto rgba = Color::FromHtml("#11223344");
    ASSERT_TRUE(rgba.has_value());
    EXPECT_EQ(Color32::FromColor(*rgba), (Color32{0x11, 0x22, 0x33, 0x44}));
    const auto lower = Color::FromHtml("#ffa500");
    ASSERT_TRUE(lower.has_value());
    // Six digits leave the alpha out, and it then reads as FF. Lower-case digits are accepted.
    EXPECT_EQ(lower->ToHexRGBA(), "FFA500FF");
    EXPECT_EQ(Color::FromHtml("orange"), Color::Orange());
    EXPECT_EQ(Color::FromHtml("grey"), Color::Grey());
    // Each entry breaks a rule: no digits, five or seven of them, a letter that is not hex, a
    // missing #, a capital in a name, a trailing space.
    for (const char* bad : {"", "#", "#12345", "#1234567", "#GG0000", "FFA500", "Orange", "#FFA500 "}) {
        EXPECT_FALSE(Color::FromHtml(bad).has_value()) << bad;
    }
}

TEST(ColorTest, GradientBlendsColourAndAlphaSeparately) {
    Gradient g;
    g.colorKeys = {{Color::White(), 1.0f}, {Color::Red(), 0.0f}};  // unsorted on purpose
    g.alphaKeys = {{1.0f, 0.25f}, {0.0f, 0.75f}};
    // Colour runs over 0 to 1 and is halfway from red to white here, so green is 0.5. Alpha runs
    // only over 0.25 to 0.75, and 0.5 is halfway there too.
    const Color mid = g.Evaluate(0.5f);
    EXPECT_NEAR(mid.r, 1.0f, kTol);
    EXPECT_NEAR(mid.g, 0.5f, kTol);
    EXPECT_NEAR(mid.a, 0.5f, kTol);
    EXPECT_EQ(g.Evaluate(0.0f).a, 1.0f);   // held before the first alpha key
    EXPECT_EQ(g.Evaluate(-3.0f), (Color{1, 0, 0, 1}));
    EXPECT_EQ(g.Evaluate(1.0f), (Color{1, 1, 1, 0}));
    // A gradient without keys is opaque white.
    EXPECT_EQ(Gradient{}.Evaluate(0.3f), Color::White());
}

// ------------------------------------------------------------------ curves and noise

TEST(CurveTest, HermiteSegmentsAndClampedEnds) {
    const AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
    // The line climbs 4 over 2 units of time, a slope of 2, so 0.5 gives 1. Outside the keys the
    // end values 0 and 4 hold.
    EXPECT_NEAR(line.Evaluate(0.5f), 1.0f, kTol);
    EXPECT_NEAR(line.Evaluate(1.5f), 3.0f, kTol);
    EXPECT_EQ(line.Evaluate(-1.0f), 0.0f);
    EXPECT_EQ(line.Evaluate(5.0f), 4.0f);

    // Flat tangents give the smoothstep shape; keys given out of order.
    const AnimationCurve ease{{1, 10, 0, 0}, {0, 0, 0, 0}};
    EXPECT_NEAR(ease.Evaluate(0.5f), 5.0f, kTol);
    // Smoothstep is 3t^2 - 2t^3. At t = 0.25 that is 0.1875 - 0.03125 = 0.15625, times 10 for the
    // height.
    EXPECT_NEAR(ease.Evaluate(0.25f), 10.0f * (3 * 0.0625f - 2 * 0.015625f), kTol);

    // Three keys: the middle key is hit exactly, and its tangent shapes both sides.
    AnimationCurve peak{{0, 0, 0, 0}, {2, 0, 0, 0}};
    // The key is added last but belongs between the other two, so AddKey has to put it in place by
    // time.
    peak.AddKey({1, 1, -2, -2});
    ASSERT_EQ(peak.Length(), 3);
    EXPECT_EQ(peak.Evaluate(1.0f), 1.0f);
    EXPECT_GT(peak.Evaluate(0.9f), 1.0f);  // arriving with slope -2 means it came down to 1
    EXPECT_LT(peak.Evaluate(1.1f), 1.0f);

    const float inf = std::numeric_limits<float>::infinity();
    const AnimationCurve step{{0, 1, 0, inf}, {1, 5, inf, 0}};
    // An infinite tangent turns the segment into a step: the value stays at 1 right up to the next
    // key and does not blend towards 5.
    EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(AnimationCurve{}.Evaluate(3.0f), 0.0f);
}

TEST(NoiseTest, RangeSmoothnessAndDeterminism) {
    float lo = 1.0f, hi = 0.0f, maxStep = 0.0f;
    for (int i = 0; i < 200; ++i) {
        for (int j = 0; j < 200; ++j) {
            // The steps of 0.37 and 0.41 land at varying places inside the noise cells. The grid
            // takes in negative x and covers about 74 by 82 units.
            const float x = -50.0f + i * 0.37f;
            const float y = 20.0f + j * 0.41f;
            const float v = PerlinNoise(x, y);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            // A nudge of 0.001 may change the value by less than 0.01. A jump at a cell border
            // would break that limit.
            maxStep = std::max(maxStep, std::fabs(PerlinNoise(x + 0.001f, y) - v));
        }
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, 0.25f);  // actually varies across most of the range
    EXPECT_GT(hi, 0.75f);
    EXPECT_LT(maxStep, 0.01f);  // continuous
    // At whole coordinates the noise is at its middle value, so sampling on whole steps gives a
    // flat 0.5.
    EXPECT_EQ(PerlinNoise(3.0f, -7.0f), 0.5f);
    EXPECT_NE(PerlinNoise(1.5f, 2.25f), 0.5f);
    EXPECT_EQ(PerlinNoise(1.5f, 2.25f), PerlinNoise(1.5f + 256.0f, 2.25f - 512.0f));  // period 256
    // NaN reads as the middle value and does not spread into the caller's numbers.
    EXPECT_EQ(PerlinNoise(std::nanf(""), 1.0f), 0.5f);
    // 3e9 is beyond a 32-bit int, so a plain cast to find the cell would overflow. Only the range
    // is checked, as a float this large has no fraction left.
    const float huge = PerlinNoise(3e9f, -3e9f);
    EXPECT_TRUE(huge >= 0.0f && huge <= 1.0f);
}

// ------------------------------------------------------------------ geometry

TEST(GeometryTest, BoundsPlanesAndRects) {
    Bounds b{{0, 0, 0}, {1, 1, 1}};
    // Bounds holds a centre and half sizes, so b starts as -1 to 1 on each axis. It grows only
    // where the point lies outside: x up to 3 and y down to -2.
    b.Encapsulate(Vector3{3, -2, 0});
    EXPECT_EQ(b.Min(), (Vector3{-1, -2, -1}));
    EXPECT_EQ(b.Max(), (Vector3{3, 1, 1}));
    EXPECT_EQ(b.Size(), (Vector3{4, 3, 2}));
    EXPECT_TRUE(b.Contains({3, 1, 1}));  // faces are inside
    EXPECT_FALSE(b.Contains({3.01f, 0, 0}));
    // The second box starts at x = 3, exactly where b ends, and a shared face counts as an
    // overlap. Moved to 4.5 it starts at 3.5 and leaves a gap.
    EXPECT_TRUE(b.Intersects(Bounds{{4, 0, 0}, {1, 1, 1}}));  // touching
    EXPECT_FALSE(b.Intersects(Bounds{{4.5f, 0, 0}, {1, 1, 1}}));

    const Plane ground = Plane::FromNormalAndPoint({0, 2, 0}, {0, 1, 0});
    // The normal was given with length 2 and must be normalised: the distance from y = 4 to the
    // plane at y = 1 is 3, not 6.
    EXPECT_NEAR(ground.GetDistanceToPoint({5, 4, 5}), 3.0f, kTol);
    float enter = 0;
    EXPECT_TRUE(ground.Raycast(Ray::Make({0, 5, 0}, {0, -1, 1}), enter));
    // The ray drops 4 units at 45 degrees, so it travels 4 * sqrt(2), about 5.66. This holds
    // because Ray::Make normalises the direction (0, -1, 1).
    EXPECT_NEAR(enter, 4.0f * std::sqrt(2.0f), kTol);
    EXPECT_FALSE(ground.Raycast(Ray{{0, 5, 0}, {0, 1, 0}}, enter));  // points away
    // A plane behind the ray is no hit, yet enter still gets the signed distance, here below zero.
    // Callers must go by the return value.
    EXPECT_LT(enter, 0.0f);
    EXPECT_FALSE(ground.Raycast(Ray{{0, 5, 0}, {1, 0, 0}}, enter));  // parallel

    const Rect r{10, 20, 30, 40};
    EXPECT_EQ(r.Center(), (Vector2{25, 40}));
    EXPECT_TRUE(r.Contains({10, 20}));
    // The low edges are inside and the high ones outside, so a point on the border between two
    // adjoining rectangles belongs to just one. Here x runs from 10 up to, but not including, 10 +
    // 30 = 40.
    EXPECT_FALSE(r.Contains({40, 30}));  // the max edge is outside
    EXPECT_EQ(r.XMax(), 40.0f);
    EXPECT_EQ(r.YMax(), 60.0f);
}
