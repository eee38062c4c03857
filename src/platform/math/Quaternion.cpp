/*
 * Creates, converts, combines and interpolates rotations held as quaternions. Constructors reduce
 * angles, axes or directions to half-angle form, with LookRotation going through an orthonormal
 * basis and falling back to FromToRotation when up gives no usable side axis. Trigonometry runs
 * mostly in double and is narrowed at the end. A quaternion and its negation are the same
 * rotation, so the interpolation and angle functions choose the sign that gives the shorter way.
 * Degenerate input generally yields the identity.
 */
#include "platform/math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

constexpr double kDeg2Rad = 3.14159265358979323846 / 180.0;
constexpr double kRad2Deg = 180.0 / 3.14159265358979323846;

// Wraps degrees into [0, 360) after the narrowing to float.
float WrapDegrees(double deg) {
    float r = static_cast<float>(std::fmod(deg, 360.0));
    if (r < 0.0f) r += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360 in float, which this brings back to
    // 0.
    if (r >= 360.0f) r -= 360.0f;
    return r + 0.0f;  // turns -0 into +0
}

// Quaternion of an orthonormal basis given as matrix columns.
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
    const double m00 = right.x, m01 = up.x, m02 = forward.x;
    const double m10 = right.y, m11 = up.y, m12 = forward.y;
    const double m20 = right.z, m21 = up.z, m22 = forward.z;
    const double trace = m00 + m11 + m22;
    double qx, qy, qz, qw;
    // Each branch takes its square root for a component that is safely away from zero, because s
    // is four times that component and divides the others. The identity has trace 3, giving s = 4
    // and qw = 1. A half turn about x has trace -1 and m00 = 1, so the next branch gives s = 4, qx
    // = 1 and qw = 0, where the first would divide by zero.
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        qw = 0.25 * s;
        qx = (m21 - m12) / s;
        qy = (m02 - m20) / s;
        qz = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        qw = (m21 - m12) / s;
        qx = 0.25 * s;
        qy = (m01 + m10) / s;
        qz = (m02 + m20) / s;
    } else if (m11 > m22) {
        const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        qw = (m02 - m20) / s;
        qx = (m01 + m10) / s;
        qy = 0.25 * s;
        qz = (m12 + m21) / s;
    } else {
        const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        qw = (m10 - m01) / s;
        qx = (m02 + m20) / s;
        qy = (m12 + m21) / s;
        qz = 0.25 * s;
    }
    return Quaternion{static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz),
                      static_cast<float>(qw)}
        .Normalized();
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // Quaternions hold half angles: Euler(0, 90, 0) uses 45 degrees and gives y and w of about
    // 0.707.
    const double hx = xDeg * kDeg2Rad * 0.5;
    const double hy = yDeg * kDeg2Rad * 0.5;
    const double hz = zDeg * kDeg2Rad * 0.5;
    const double sx = std::sin(hx), cx = std::cos(hx);
    const double sy = std::sin(hy), cy = std::cos(hy);
    const double sz = std::sin(hz), cz = std::cos(hz);
    // q_y * q_x * q_z expanded.
    const double qx = cy * sx * cz + sy * cx * sz;
    const double qy = sy * cx * cz - cy * sx * sz;
    const double qz = cy * cx * sz - sy * sx * cz;
    const double qw = cy * cx * cz + sy * sx * sz;
    return {static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz), static_cast<float>(qw)};
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
    const Vector3 n = axis.Normalized();
    if (n == Vector3::Zero()) return Identity();
    const double h = deg * kDeg2Rad * 0.5;
    const float s = static_cast<float>(std::sin(h));
    return {n.x * s, n.y * s, n.z * s, static_cast<float>(std::cos(h))};
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.Normalized();
    const Vector3 b = to.Normalized();
    if (a == Vector3::Zero() || b == Vector3::Zero()) return Identity();
    const float c = Dot(a, b);
    // Near a half turn the cross product and 1 + c both approach zero, so the general formula
    // below would have no reliable axis.
    if (c < -0.999999f) {
        // Opposite directions: half a turn about any perpendicular axis.
        Vector3 axis = Cross(Vector3::Right(), a);
        // The cross product with Right vanishes when a lies along x; Up is then perpendicular to
        // it.
        if (axis.SqrMagnitude() < 1e-6f) axis = Cross(Vector3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 v = Cross(a, b);
    // The cross product has length sin(angle), and 1 + cos(angle) is its matching w, so
    // normalising gives the half-angle form without trigonometry. For perpendicular directions
    // both parts have length 1 and become 0.707, a 90 degree turn.
    return Quaternion{v.x, v.y, v.z, 1.0f + c}.Normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 f = forward.Normalized();
    if (f == Vector3::Zero()) return Identity();
    const Vector3 r = Cross(up, f).Normalized();
    // With up parallel to forward, or zero, there is no side axis; roll is then whatever the
    // shortest turn from +z gives.
    if (r == Vector3::Zero()) return FromToRotation(Vector3::Forward(), f);
    // Already unit length, as f and r are perpendicular unit vectors.
    const Vector3 u = Cross(f, r);
    return FromBasis(r, u, f);
}

Vector3 Quaternion::EulerAngles() const {
    const Quaternion q = Normalized();
    const double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    // Rotation matrix entries for R = Ry * Rx * Rz.
    const double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    const double m01 = 2.0 * (qx * qy - qw * qz);
    const double m10 = 2.0 * (qx * qy + qw * qz);
    const double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    const double m12 = 2.0 * (qy * qz - qw * qx);
    const double m20 = 2.0 * (qx * qz - qw * qy);
    const double m21 = 2.0 * (qy * qz + qw * qx);

    // m10 and m11 are cos x times sin z and cos z, so this length is |cos x|. Taking it as
    // non-negative is what keeps x within a quarter turn of zero.
    const double cosX = std::sqrt(m10 * m10 + m11 * m11);
    const double ex = std::atan2(-m12, cosX);  // in [-90, 90]
    // Looking straight up or down, y and z turn about the same axis: read it
    // all as y.
    const double ez = cosX > 1e-6 ? std::atan2(m10, m11) : 0.0;
    // y from R * Rz^-1 = Ry * Rx, whose first column is (cos y, 0, -sin y).
    // This stays accurate near the poles, where z alone is poorly defined.
    const double sz = std::sin(ez), cz = std::cos(ez);
    const double ey = std::atan2(sz * m21 - cz * m20, cz * m00 - sz * m01);
    // Wrapping moves negative angles up, so an x of -90 is returned as 270.
    return {WrapDegrees(ex * kRad2Deg), WrapDegrees(ey * kRad2Deg), WrapDegrees(ez * kRad2Deg)};
}

Quaternion Quaternion::Normalized() const {
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n < 1e-12f) return Identity();
    return {x / n, y / n, z / n, w / n};
}

Quaternion Quaternion::Inverse() const {
    const float n = x * x + y * y + z * z + w * w;
    if (n < 1e-24f) return Identity();
    // Dividing the conjugate by the squared length gives a true inverse for non-unit input too.
    // The threshold above is the square of the one in Normalized().
    return {-x / n, -y / n, -z / n, w / n};
}

Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    // The product applies b first, then a; swapping the operands generally gives a different
    // rotation.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(const Quaternion& q, Vector3 v) {
    // v' = v + 2w (u x v) + 2 u x (u x v), with u the vector part.
    const Vector3 u{q.x, q.y, q.z};
    // This shortcut expects a unit q and does not normalise it; other lengths distort the result.
    const Vector3 t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float Angle(const Quaternion& a, const Quaternion& b) {
    const Quaternion d = a.Normalized().Inverse() * b.Normalized();
    const double v = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    // atan2 stays accurate for tiny angles, where acos of a value near 1 loses precision. The
    // absolute w makes q and -q read alike and caps the result at 180.
    return static_cast<float>(2.0 * std::atan2(v, std::fabs(double(d.w))) * kRad2Deg);
}

Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    const Quaternion qa = a.Normalized();
    Quaternion qb = b.Normalized();
    double c = Dot(qa, qb);
    if (c < 0.0) {
        // Negating all four components keeps the rotation but moves it to the nearer side, so the
        // blend takes the short arc.
        qb = {-qb.x, -qb.y, -qb.z, -qb.w};
        c = -c;
    }
    double wa, wb;
    // For nearly equal rotations sin(theta) approaches zero, so linear weights replace the
    // division; the final normalise restores unit length.
    if (c > 0.9995) {
        wa = 1.0 - t;
        wb = t;
    } else {
        const double theta = std::acos(std::min(c, 1.0));
        const double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quaternion{static_cast<float>(qa.x * wa + qb.x * wb), static_cast<float>(qa.y * wa + qb.y * wb),
                      static_cast<float>(qa.z * wa + qb.z * wb), static_cast<float>(qa.w * wa + qb.w * wb)}
        .Normalized();
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Flips b when it lies on the far side. Inputs are not normalised first, so unequal lengths
    // would skew the blend.
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    const float u = 1.0f - t;
    return Quaternion{a.x * u + b.x * sign * t, a.y * u + b.y * sign * t, a.z * u + b.z * sign * t,
                      a.w * u + b.w * sign * t}
        .Normalized();
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    // Returning the goal itself avoids overshoot and lands on it exactly. The zero test also
    // protects the division below when the step is negative.
    if (angle == 0.0f || maxDegreesDelta >= angle) return to;
    // A step of 25 over a 100 degree gap gives t = 0.25. A negative step gives a negative t, which
    // turns away from the goal.
    return SlerpUnclamped(from, to, maxDegreesDelta / angle);
}

}  // namespace plat
