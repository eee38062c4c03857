#pragma once
// A level's navigation mesh: built with Recast from its static geometry, or
// read from the file that the content build baked beside the scene.
//
// File: "VNAV", format version, the build settings, the SHA-256 of geometry
// and settings, the byte count and the Detour tile data (little-endian).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavSettings.h"

class dtNavMesh;

namespace plat::nav {

// The content path of "<scene>.navmesh" beside "<scene>.scene", from the
// scene's content path or its build-list path ("Assets/...").
std::string NavMeshPathOf(const std::string& scenePath);

class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Null with `error` set when the geometry gives no walkable surface.
    static std::unique_ptr<NavMesh> Build(const NavGeometry& geometry, const NavBuildSettings& settings,
                                          std::string& error);
    // Null when the bytes are not a whole navmesh file.
    static std::unique_ptr<NavMesh> FromFile(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> FileBytes() const;
    const NavHash& Hash() const { return hash; }
    const NavBuildSettings& Settings() const { return settings; }
    const dtNavMesh* Detour() const { return mesh; }
    int PolygonCount() const;

private:
    NavMesh() = default;
    bool Init(std::vector<uint8_t> data);

    dtNavMesh* mesh = nullptr;
    std::vector<uint8_t> tile;  // the Detour data; the mesh points into it
    NavHash hash{};
    NavBuildSettings settings;
};

}  // namespace plat::nav
