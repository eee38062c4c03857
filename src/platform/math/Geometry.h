#pragma once

// Axis-aligned boxes, rays, planes and 2-D rectangles.

#include <cmath>

#include "platform/math/Vector.h"

namespace plat {

struct Ray {
    Vector3 origin;
    Vector3 direction;  // callers pass a unit vector; Make() normalises

    static Ray Make(Vector3 origin, Vector3 direction) { return {origin, direction.Normalized()}; }
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Axis-aligned bounding box. Contains and Intersects include the faces.
struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size

    static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }

    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.0f; }
    void SetMinMax(Vector3 min, Vector3 max) { *this = FromMinMax(min, max); }

    void Encapsulate(Vector3 point) { SetMinMax(plat::Min(Min(), point), plat::Max(Max(), point)); }
    void Encapsulate(const Bounds& other) {
        SetMinMax(plat::Min(Min(), other.Min()), plat::Max(Max(), other.Max()));
    }
    void Expand(float amount) { extents += Vector3::One() * (amount * 0.5f); }

    bool Contains(Vector3 p) const {
        const Vector3 lo = Min();
        const Vector3 hi = Max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    bool Intersects(const Bounds& o) const {
        const Vector3 aLo = Min(), aHi = Max(), bLo = o.Min(), bHi = o.Max();
        return aLo.x <= bHi.x && aHi.x >= bLo.x && aLo.y <= bHi.y && aHi.y >= bLo.y && aLo.z <= bHi.z &&
               aHi.z >= bLo.z;
    }
    Vector3 ClosestPoint(Vector3 p) const { return plat::Max(Min(), plat::Min(Max(), p)); }
};

// The points p with Dot(normal, p) + distance == 0.
struct Plane {
    Vector3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;

    static Plane FromNormalAndPoint(Vector3 normal, Vector3 point) {
        const Vector3 n = normal.Normalized();
        return {n, -Dot(n, point)};
    }

    // Signed: positive on the side the normal points to.
    float GetDistanceToPoint(Vector3 p) const { return Dot(normal, p) + distance; }
    bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0.0f; }
    Vector3 ClosestPointOnPlane(Vector3 p) const { return p - normal * GetDistanceToPoint(p); }

    // Distance along the ray to the plane in `enter`. True when the ray hits
    // in front of its origin; a parallel ray misses with enter = 0, and a hit
    // behind the origin returns false with a negative enter.
    bool Raycast(const Ray& ray, float& enter) const {
        const float along = Dot(ray.direction, normal);
        const float toPlane = -Dot(ray.origin, normal) - distance;
        if (std::fabs(along) < 1e-7f) {
            enter = 0.0f;
            return false;
        }
        enter = toPlane / along;
        return enter > 0.0f;
    }
};

// 2-D rectangle from its minimum corner. Contains is half-open: the minimum
// edges are inside, the maximum edges are not.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    static Rect MinMaxRect(float xMin, float yMin, float xMax, float yMax) {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }

    float XMin() const { return x; }
    float YMin() const { return y; }
    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    Vector2 Position() const { return {x, y}; }
    Vector2 Size() const { return {width, height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 Min() const { return {XMin(), YMin()}; }
    Vector2 Max() const { return {XMax(), YMax()}; }

    bool Contains(Vector2 p) const { return p.x >= XMin() && p.x < XMax() && p.y >= YMin() && p.y < YMax(); }
    bool Overlaps(const Rect& o) const {
        return o.XMax() > XMin() && o.XMin() < XMax() && o.YMax() > YMin() && o.YMin() < YMax();
    }
};

inline bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

}  // namespace plat
