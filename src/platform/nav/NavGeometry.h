#pragma once
// The triangles a navigation mesh is built from: a level's static, solid
// colliders on the default layer, in a fixed order, so that the same scene
// always gives the same bytes and the same hash.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/math/Vector.h"
#include "platform/nav/NavSettings.h"

namespace plat {
class World;
}

namespace plat::nav {

struct NavGeometry {
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<int> triangles;   // three indices per triangle; faces along (v1 - v0) x (v2 - v0)

    int VertexCount() const { return static_cast<int>(vertices.size() / 3); }
    int TriangleCount() const { return static_cast<int>(triangles.size() / 3); }
    bool Empty() const { return triangles.empty(); }

    // Appends one triangle.
    void AddTriangle(Vector3 a, Vector3 b, Vector3 c);
    // Appends the six faces of a box given by its centre, its three half axes
    // (already rotated and scaled), faces pointing outward.
    void AddBox(Vector3 centre, Vector3 halfX, Vector3 halfY, Vector3 halfZ);
};

using NavHash = std::array<uint8_t, 32>;

// The static, non-trigger colliders on layer 0 of the world's active objects,
// sorted by object path. Spheres and capsules count as their bounding boxes.
NavGeometry CollectStaticGeometry(const World& world);

// SHA-256 over the geometry and the build settings.
NavHash HashOf(const NavGeometry& geometry, const NavBuildSettings& settings);

}  // namespace plat::nav
