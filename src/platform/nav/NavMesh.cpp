/*
 * Builds a single-tile Detour navigation mesh from collected triangles and converts it to and from
 * the bytes of a navmesh file. Build runs ConfigFor, Rasterise and DetourData in that order, then
 * hands the tile bytes to Init, which FromFile also ends in. A NavMesh keeps those bytes for its
 * whole life because Detour points into them, and FileBytes writes the same bytes back out.
 * Failures come back as null, and Build also fills in the error text.
 */
#include "platform/nav/NavMesh.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <cmath>
#include <cstring>
#include <string_view>

namespace plat::nav {

namespace {

constexpr char kMagic[4] = {'V', 'N', 'A', 'V'};
// FromFile accepts exactly this number. The settings are stored as the raw bytes of their struct,
// so a change to that struct's layout needs a new version too.
constexpr uint32_t kFormatVersion = 1;

// Recast's intermediate results, freed together.
struct RecastWork {
    // Passing false turns off the logging and timers of the Recast context.
    rcContext context{false};
    // Each of these allocations can give null; Rasterise checks them before first use.
    rcHeightfield* heightfield = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* polys = rcAllocPolyMesh();
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
    ~RecastWork() {
        rcFreeHeightField(heightfield);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};

rcConfig ConfigFor(const NavBuildSettings& s, const NavGeometry& g) {
    rcConfig c{};
    c.cs = s.cellSize;
    c.ch = s.cellHeight;
    c.walkableSlopeAngle = s.agentMaxSlopeDeg;
    // Recast counts in whole cells. Height and radius round up and climb rounds down, so the agent
    // is treated as no smaller and no better at climbing than asked. With cells 0.25 high, a
    // height of 1.9 is 7.6 cells and becomes 8, while a climb of 0.4 is 1.6 cells and becomes 1.
    c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    c.walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
    c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    c.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
    c.maxSimplificationError = s.edgeMaxError;
    // The setting is the side of a square in cells and Recast wants an area: 8 becomes 64.
    c.minRegionArea = s.regionMinSize * s.regionMinSize;
    c.mergeRegionArea = s.regionMergeSize * s.regionMergeSize;
    c.maxVertsPerPoly = s.vertsPerPoly;
    c.detailSampleDist = s.detailSampleDistance;
    c.detailSampleMaxError = s.detailSampleMaxError;
    // The bounds have to come first, as the grid size follows from them. rcCalcBounds reads the
    // first vertex unconditionally, so the geometry must not be empty; Build checks that.
    rcCalcBounds(g.vertices.data(), g.VertexCount(), c.bmin, c.bmax);
    rcCalcGridSize(c.bmin, c.bmax, c.cs, &c.width, &c.height);
    return c;
}

// Recast's steps from triangles to the polygon and detail meshes.
bool Rasterise(RecastWork& w, const rcConfig& c, const NavGeometry& g, std::string& error) {
    // The comma operator stores the message and then returns false.
    if (!w.heightfield || !w.compact || !w.contours || !w.polys || !w.detail) return error = "out of memory", false;
    if (!rcCreateHeightfield(&w.context, *w.heightfield, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch))
        return error = "the height field could not be made", false;
    std::vector<unsigned char> areas(static_cast<size_t>(g.TriangleCount()), 0);
    // Recast tests the upward part of the triangle's normal against the slope limit, so winding
    // matters: a face pointing down is not marked walkable.
    rcMarkWalkableTriangles(&w.context, c.walkableSlopeAngle, g.vertices.data(), g.VertexCount(), g.triangles.data(),
                            g.TriangleCount(), areas.data());
    if (!rcRasterizeTriangles(&w.context, g.vertices.data(), g.VertexCount(), g.triangles.data(), areas.data(),
                              g.TriangleCount(), *w.heightfield, c.walkableClimb))
        return error = "the triangles could not be rasterised", false;
    // The filters change the walkable marks in the height field, so they have to run before the
    // compact copy is made from it.
    rcFilterLowHangingWalkableObstacles(&w.context, c.walkableClimb, *w.heightfield);
    rcFilterLedgeSpans(&w.context, c.walkableHeight, c.walkableClimb, *w.heightfield);
    rcFilterWalkableLowHeightSpans(&w.context, c.walkableHeight, *w.heightfield);
    // The || chain stops at the first failing step. Eroding comes before the regions so that the
    // polygons keep the agent's radius away from walls and edges.
    if (!rcBuildCompactHeightfield(&w.context, c.walkableHeight, c.walkableClimb, *w.heightfield, *w.compact) ||
        !rcErodeWalkableArea(&w.context, c.walkableRadius, *w.compact) || !rcBuildDistanceField(&w.context, *w.compact) ||
        !rcBuildRegions(&w.context, *w.compact, 0, c.minRegionArea, c.mergeRegionArea))
        return error = "the walkable regions could not be found", false;
    if (!rcBuildContours(&w.context, *w.compact, c.maxSimplificationError, c.maxEdgeLen, *w.contours) ||
        !rcBuildPolyMesh(&w.context, *w.contours, c.maxVertsPerPoly, *w.polys) ||
        !rcBuildPolyMeshDetail(&w.context, *w.polys, *w.compact, c.detailSampleDist, c.detailSampleMaxError,
                               *w.detail))
        return error = "the polygons could not be built", false;
    // Recast can succeed without producing a polygon; that counts as a failure here.
    if (w.polys->npolys == 0) return error = "nothing is walkable", false;
    return true;
}

std::vector<uint8_t> DetourData(RecastWork& w, const NavBuildSettings& s, std::string& error) {
    rcPolyMesh& pm = *w.polys;
    // A polygon whose flags are 0 matches no include flags, so Detour's standard filter keeps
    // paths off it.
    for (int i = 0; i < pm.npolys; ++i) pm.flags[i] = pm.areas[i] == RC_WALKABLE_AREA ? kWalkablePolyFlag : 0;
    // Zeroing leaves out the fields not set below, such as off-mesh connections and the tile
    // position.
    dtNavMeshCreateParams p{};
    p.verts = pm.verts;
    p.vertCount = pm.nverts;
    p.polys = pm.polys;
    p.polyAreas = pm.areas;
    p.polyFlags = pm.flags;
    p.polyCount = pm.npolys;
    p.nvp = pm.nvp;
    p.detailMeshes = w.detail->meshes;
    p.detailVerts = w.detail->verts;
    p.detailVertsCount = w.detail->nverts;
    p.detailTris = w.detail->tris;
    p.detailTriCount = w.detail->ntris;
    // These three are in world units, unlike the cell counts in rcConfig.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    std::memcpy(p.bmin, pm.bmin, sizeof p.bmin);
    std::memcpy(p.bmax, pm.bmax, sizeof p.bmax);
    p.cs = pm.cs;
    p.ch = pm.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
        error = "the Detour data could not be made";
        return {};
    }
    std::vector<uint8_t> out(static_cast<size_t>(size));
    // Detour allocated the buffer, so it has to go back through dtFree. The copy lets a vector own
    // the bytes from here on.
    std::memcpy(out.data(), data, out.size());
    dtFree(data);
    return out;
}

template <class T>
void Put(std::vector<uint8_t>& out, const T& value) {
    // Copies the object's memory as it stands, so T must be trivially copyable and hold no
    // pointers.
    const auto* b = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), b, b + sizeof(T));
}

template <class T>
bool Take(const std::vector<uint8_t>& in, size_t& at, T& value) {
    // The subtraction relies on at not exceeding the size. On failure neither at nor value
    // changes.
    if (in.size() - at < sizeof(T)) return false;
    std::memcpy(&value, in.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
}

}  // namespace

std::string NavMeshPathOf(const std::string& scenePath) {
    // A scene loaded from the build list goes by its project path
    // ("Assets/Scenes/..."); its files live in content under "Scenes/...".
    std::string_view path = scenePath;
    // "Assets/Scenes/Town.scene" and "Scenes/Town.scene" both give "Scenes/Town.navmesh". A path
    // without the prefix or suffix keeps its text and just gains the extension.
    if (path.starts_with("Assets/")) path.remove_prefix(7);
    if (path.ends_with(".scene")) path.remove_suffix(6);
    return std::string(path) + ".navmesh";
}

// The body runs before the members are destroyed, so the tile bytes still exist while Detour's
// mesh is freed.
NavMesh::~NavMesh() { dtFreeNavMesh(mesh); }

bool NavMesh::Init(std::vector<uint8_t> data) {
    // Moved into the member first, since Detour keeps the address. The vector must not be resized
    // or replaced after init.
    tile = std::move(data);
    mesh = dtAllocNavMesh();
    // The tile stays ours: Detour only points into it.
    return mesh && dtStatusSucceed(mesh->init(tile.data(), static_cast<int>(tile.size()), 0));
}

std::unique_ptr<NavMesh> NavMesh::Build(const NavGeometry& geometry, const NavBuildSettings& settings,
                                        std::string& error) {
    if (geometry.Empty()) {
        error = "no static geometry";
        return nullptr;
    }
    RecastWork work;
    const rcConfig config = ConfigFor(settings, geometry);
    if (!Rasterise(work, config, geometry, error)) return nullptr;
    std::vector<uint8_t> data = DetourData(work, settings, error);
    if (data.empty()) return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<NavMesh> out(new NavMesh());
    out->settings = settings;
    out->hash = HashOf(geometry, settings);
    if (!out->Init(std::move(data))) {
        error = "Detour refused the mesh";
        return nullptr;
    }
    return out;
}

std::vector<uint8_t> NavMesh::FileBytes() const {
    // FromFile reads these fields in the same order, so the two have to change together.
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    Put(out, kFormatVersion);
    Put(out, settings);
    out.insert(out.end(), hash.begin(), hash.end());
    Put(out, static_cast<uint32_t>(tile.size()));
    out.insert(out.end(), tile.begin(), tile.end());
    return out;
}

std::unique_ptr<NavMesh> NavMesh::FromFile(const std::vector<uint8_t>& bytes) {
    size_t at = 4;
    uint32_t version = 0, size = 0;
    std::unique_ptr<NavMesh> out(new NavMesh());
    // The length test comes first, so the magic can be compared and Take can start at offset 4.
    // The last test wants exactly size bytes to remain, which rejects both a cut-off file and one
    // with extra bytes at the end.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0 || !Take(bytes, at, version) ||
        version != kFormatVersion || !Take(bytes, at, out->settings) || !Take(bytes, at, out->hash) ||
        !Take(bytes, at, size) || bytes.size() - at != size)
        return nullptr;
    std::vector<uint8_t> data(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    if (!out->Init(std::move(data))) return nullptr;
    return out;
}

int NavMesh::PolygonCount() const {
    if (!mesh) return 0;
    // The cast picks the const overload of getTile, the one Detour makes public. Init creates a
    // single-tile mesh, so tile 0 is the whole level.
    const dtMeshTile* t = static_cast<const dtNavMesh*>(mesh)->getTile(0);
    return t && t->header ? t->header->polyCount : 0;
}

}  // namespace plat::nav
