/*
 * Provides two-, three- and four-component float vectors as plain values with inline arithmetic.
 * The structs hold the components, element access, lengths and in-place operators, while free
 * functions overloaded on the vector type do the rest and return new values. Length work builds on
 * SqrMagnitude, clamped interpolation goes through the unclamped form, and the slerp at the end
 * combines several of the Vector3 helpers. Functions that divide by a length handle the zero case
 * first, whereas the division operators divide by whatever they are given. No state is shared, so
 * calls need no particular order.
 */
#pragma once

// Small value vectors. World space is left-handed: x right, y up, z forward.
// Equality operators compare components exactly; use the Approximately
// helpers in Mathf when a tolerance is wanted.

#include <algorithm>
#include <cmath>

namespace plat {

namespace detail {
// Lengths at or below this count as zero in Normalized and SlerpUnclamped; dividing by them would
// blow rounding error up into an arbitrary direction.
inline constexpr float kNormalizeEpsilon = 1e-5f;
// 180 divided by pi, for turning the radians of std::acos into degrees.
inline constexpr float kRad2Deg = 57.29577951308232f;
// -0.5 gives 0, 1.5 gives 1 and 0.25 stays as it is. Both comparisons are false for NaN, so NaN
// passes through.
inline float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }
}  // namespace detail

// ---------------------------------------------------------------- Vector2

struct Vector2 {
    // The initialisers make a default-built vector zero. Brace lists such as {x, y} fill the
    // members in declaration order, so reordering them would silently change the meaning of those
    // lists.
    float x = 0.0f;
    float y = 0.0f;

    static constexpr Vector2 Zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 One() { return {1.0f, 1.0f}; }
    static constexpr Vector2 Up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 Down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 Right() { return {1.0f, 0.0f}; }
    static constexpr Vector2 Left() { return {-1.0f, 0.0f}; }

    // There is no range check: 0 gives x and any other index, negative ones included, gives y.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // The result has length 1 up to rounding, or is exactly zero for a vector that is too short,
    // so callers can scale it without a check of their own. (3, 4) has m = 5 and gives (0.6, 0.8).
    Vector2 Normalized() const {
        const float m = Magnitude();
        if (m <= detail::kNormalizeEpsilon) return Zero();
        return {x / m, y / m};
    }

    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Float division by zero gives infinities or NaN rather than an error, so the caller has to
    // rule out s == 0.
    Vector2& operator/=(float s) { x /= s; y /= s; return *this; }
};

inline Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
inline Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
inline Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
inline Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
// A vector holding NaN is unequal even to itself, while 0 and -0 count as equal.
inline bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }

inline float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
inline float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
inline Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
inline Vector2 Min(Vector2 a, Vector2 b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }
inline Vector2 Max(Vector2 a, Vector2 b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }
// Values of t outside 0..1 extrapolate: from (0, 0) to (10, 20), t = 1.5 gives (15, 30), where
// Lerp stops at (10, 20).
inline Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
inline Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, detail::Clamp01(t)); }
// Steps along the straight line without overshooting. From (0, 0) to (3, 4) sq is 25: a delta of 1
// scales d by 1/5 and gives (0.6, 0.8), while a delta of 5 lands on the target. A negative delta
// moves away from the target.
inline Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    const Vector2 d = target - current;
    const float sq = d.SqrMagnitude();
    // The zero test has to come before the division below. The sign test is needed because
    // squaring hides the sign: a delta of -5 would pass for 5 and jump to the target. Returning
    // target itself makes an exact comparison succeed on arrival.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + d * (maxDistanceDelta / std::sqrt(sq));
}
// Unsigned angle in degrees, 0..180; 0 when either vector is zero.
inline float Angle(Vector2 from, Vector2 to) {
    // The root of the product equals the product of the two lengths, at the cost of one square
    // root instead of two.
    const float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the quotient just past 1 for parallel vectors, and std::acos gives NaN
    // outside -1..1.
    const float c = std::clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * detail::kRad2Deg;
}

// ---------------------------------------------------------------- Vector3

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 Down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 Back() { return {0.0f, 0.0f, -1.0f}; }
    static constexpr Vector3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Left() { return {-1.0f, 0.0f, 0.0f}; }

    // Unchecked as in Vector2: any index other than 0 and 1 gives z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector3 Normalized() const {
        const float m = Magnitude();
        if (m <= detail::kNormalizeEpsilon) return Zero();
        return {x / m, y / m, z / m};
    }

    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
};

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }

inline float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the arguments sets the sign: Cross(Right(), Up()) gives (0, 0, 1), which is
// Forward(), and swapping them gives Back(). Parallel vectors give zero.
inline Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
inline Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vector3 Min(Vector3 a, Vector3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
inline Vector3 Max(Vector3 a, Vector3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
inline Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, detail::Clamp01(t)); }
inline Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    const Vector3 d = target - current;
    const float sq = d.SqrMagnitude();
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + d * (maxDistanceDelta / std::sqrt(sq));
}
// Unsigned angle in degrees, 0..180; 0 when either vector is zero.
inline float Angle(Vector3 from, Vector3 to) {
    const float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    const float c = std::clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * detail::kRad2Deg;
}
// Projection onto the plane through the origin with the given normal.
inline Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    const float sq = planeNormal.SqrMagnitude();
    // A normal this short defines no plane, so v comes back unchanged instead of being divided by
    // almost zero.
    if (sq < 1e-15f) return v;
    // Dividing by the squared length means that the normal need not have length 1. With v = (1, 2,
    // 0) and normal (0, 2, 0) the factor is 4 / 4 = 1 and the result is (1, 0, 0).
    return v - planeNormal * (Dot(v, planeNormal) / sq);
}

// ---------------------------------------------------------------- Vector4

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    static constexpr Vector4 Zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 One() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    // w counts like the other components, so (0, 0, 0, 1) has length 1.
    float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector4 Normalized() const {
        const float m = Magnitude();
        if (m <= detail::kNormalizeEpsilon) return Zero();
        return {x / m, y / m, z / m, w / m};
    }

    Vector4& operator+=(Vector4 o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    Vector4& operator-=(Vector4 o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    Vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Vector4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
};

inline Vector4 operator+(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vector4 operator-(Vector4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline Vector4 operator*(Vector4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Vector4 operator*(float s, Vector4 a) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Vector4 operator/(Vector4 a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
inline bool operator==(Vector4 a, Vector4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline bool operator!=(Vector4 a, Vector4 b) { return !(a == b); }

inline float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Distance(Vector4 a, Vector4 b) { return (a - b).Magnitude(); }
inline Vector4 Scale(Vector4 a, Vector4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}
inline Vector4 Lerp(Vector4 a, Vector4 b, float t) { return LerpUnclamped(a, b, detail::Clamp01(t)); }

// ---------------------------------------------------------------- Vector3 slerp

// Spherical interpolation: the direction turns by angle, the length is lerped.
inline Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t) {
    const float la = a.Magnitude();
    const float lb = b.Magnitude();
    // A vector of almost no length has no direction to turn from or to, so the straight blend
    // stands in.
    if (la <= detail::kNormalizeEpsilon || lb <= detail::kNormalizeEpsilon) return LerpUnclamped(a, b, t);
    const Vector3 ua = a / la;
    const Vector3 ub = b / lb;
    // Going from length 2 to length 4, t = 0.5 gives 3, whatever the angle between the vectors.
    const float length = la + (lb - la) * t;
    const float c = std::clamp(Dot(ua, ub), -1.0f, 1.0f);
    const float theta = std::acos(c);
    // For nearly equal directions the turn axis cannot be found reliably. The straight blend is
    // normalised so that the separately blended length still holds.
    if (theta < 1e-6f) return LerpUnclamped(ua, ub, t).Normalized() * length;
    // Axis of the turn in the plane of a and b; for opposite vectors any
    // perpendicular axis will do.
    Vector3 ortho = ub - ua * c;
    // Removing from ub its part along ua leaves nothing when the two are opposite. The cross
    // product then supplies a perpendicular, using Up() when ua lies close to the x axis, because
    // crossing near-parallel vectors would give almost zero again.
    if (ortho.SqrMagnitude() < 1e-12f) {
        ortho = Cross(ua, std::fabs(ua.x) < 0.9f ? Vector3::Right() : Vector3::Up());
    }
    ortho = ortho.Normalized();
    const float angle = theta * t;
    // ua and ortho are perpendicular unit vectors, so the weighted sum stays on the unit circle.
    // From (1, 0, 0) to (0, 1, 0), t = 0.5 turns 45 degrees and gives about (0.707, 0.707, 0).
    return (ua * std::cos(angle) + ortho * std::sin(angle)) * length;
}

// As SlerpUnclamped with t clamped to 0..1.
inline Vector3 Slerp(Vector3 a, Vector3 b, float t) { return SlerpUnclamped(a, b, detail::Clamp01(t)); }

}  // namespace plat
