#pragma once
// How a level's navigation mesh is built: one agent class for every monster.

namespace plat::nav {

struct NavBuildSettings {
    float agentRadius = 0.4f;
    float agentHeight = 2.0f;
    float agentClimb = 0.3f;  // the character controller's step
    float agentMaxSlopeDeg = 45.0f;
    float cellSize = 0.15f;
    float cellHeight = 0.1f;
    int regionMinSize = 8;     // cells per side of the smallest region kept
    int regionMergeSize = 20;  // regions smaller than this squared merge into neighbours
    float edgeMaxLength = 12.0f;
    float edgeMaxError = 1.3f;
    int vertsPerPoly = 6;
    float detailSampleDistance = 0.9f;
    float detailSampleMaxError = 0.1f;
};

// Half extents of the box in which a position is matched to the mesh.
inline constexpr float kSeatExtents[3] = {0.5f, 1.0f, 0.5f};
// The flag of walkable polygons, which the path queries include.
inline constexpr unsigned short kWalkablePolyFlag = 1;
// Search nodes of each peer's path queries.
inline constexpr int kQueryNodes = 2048;

}  // namespace plat::nav
