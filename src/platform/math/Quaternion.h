#pragma once

// Unit quaternions for rotations. Angles in degrees. Left-handed frame
// (x right, y up, z forward): a positive angle about y turns +z toward +x.

#include "platform/math/Vector.h"

namespace plat {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // Rotation about z, then about x, then about y, each about the fixed
    // axes: q = q_y * q_x * q_z.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
    static Quaternion AngleAxis(float deg, Vector3 axis);
    // Rotation whose forward is `forward` and whose up is as close to `up`
    // as possible. Identity for a zero forward.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
    // The shortest rotation taking direction `from` to direction `to`.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);

    // Euler angles of this rotation, each in [0, 360), with x read from
    // [-90, 90] so that Euler(0, 180, 0) reads back as (0, 180, 0).
    Vector3 EulerAngles() const;

    Quaternion Normalized() const;
    Quaternion Inverse() const;

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
};

Quaternion operator*(const Quaternion& a, const Quaternion& b);
Vector3 operator*(const Quaternion& q, Vector3 v);
inline bool operator==(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }

float Dot(const Quaternion& a, const Quaternion& b);
// Angle in degrees between two rotations, 0..180.
float Angle(const Quaternion& a, const Quaternion& b);
inline Quaternion Inverse(const Quaternion& q) { return q.Inverse(); }
// Spherical interpolation along the shorter arc.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped
Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
// Component lerp along the shorter arc, normalised; t clamped.
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
// Turns from toward to by at most maxDegreesDelta.
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);

}  // namespace plat
