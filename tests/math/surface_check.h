// Independent models of the polygonizer's output for the surface tests: a plain
// per-cell marching-cubes pass without caches or limit, and checks of the mesh's
// topology and of where its vertices lie.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "math/marching_tables.h"
#include "math/metaball.h"

struct SurfaceAxes {
    float x[kGridSamples], y[kGridSamples], z[kGridSamples];

    explicit SurfaceAxes(const MetaballGrid& grid) {
        float px = grid.originX, py = grid.originY, pz = grid.originZ;
        for (int n = 0; n < kGridSamples; ++n) {
            x[n] = px, y[n] = py, z[n] = pz;
            px += grid.step, py -= grid.step, pz += grid.step;
        }
    }
};

struct Point {
    float x, y, z;
};

inline float Signed(const MetaballGrid& grid, int selector, int i, int j, int k) {
    return selector != 0 ? -grid.samples[i][j][k] : grid.samples[i][j][k];
}

// Every cell in order, each edge interpolated on the spot from its listed first
// corner to its second. cellVertexCounts receives the vertices of each cell.
inline std::vector<Point> ReferenceSurface(const MetaballGrid& grid, int selector,
                                           std::vector<int>* cellVertexCounts = nullptr) {
    static const int corners[8][3] = {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0},
                                      {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}};
    static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    const SurfaceAxes axes(grid);
    std::vector<Point> out;
    for (int i = 0; i < kGridCells; ++i) {
        for (int j = 0; j < kGridCells; ++j) {
            for (int k = 0; k < kGridCells; ++k) {
                float s[8];
                Point p[8];
                int index = 0;
                for (int c = 0; c < 8; ++c) {
                    const int ci = i + corners[c][0], cj = j + corners[c][1],
                              ck = k + corners[c][2];
                    s[c] = Signed(grid, selector, ci, cj, ck);
                    p[c] = {axes.x[ci], axes.y[cj], axes.z[ck]};
                    index |= s[c] >= IsoLevel ? 1 << c : 0;
                }
                const size_t before = out.size();
                for (int n = 0; n < 15 && kMarchingTriangleTable[index][n] >= 0; ++n) {
                    const int a = edges[kMarchingTriangleTable[index][n]][0];
                    const int b = edges[kMarchingTriangleTable[index][n]][1];
                    const float t = (IsoLevel - s[a]) / (s[b] - s[a]);
                    out.push_back({p[a].x + (p[b].x - p[a].x) * t, p[a].y + (p[b].y - p[a].y) * t,
                                   p[a].z + (p[b].z - p[a].z) * t});
                }
                if (cellVertexCounts) {
                    cellVertexCounts->push_back(static_cast<int>(out.size() - before));
                }
            }
        }
    }
    return out;
}

inline void ExpectMatchesReference(const D3DVERTEX* vertices, int count,
                                   const std::vector<Point>& reference) {
    ASSERT_LE(static_cast<size_t>(count), reference.size());
    for (int v = 0; v < count; ++v) {
        // The reference interpolates some edges from the other end: a few ulps apart.
        ASSERT_NEAR(vertices[v].x, reference[v].x, 2e-5f) << "vertex " << v;
        ASSERT_NEAR(vertices[v].y, reference[v].y, 2e-5f) << "vertex " << v;
        ASSERT_NEAR(vertices[v].z, reference[v].z, 2e-5f) << "vertex " << v;
    }
}

// Topology of the triangle list once equal positions (bit for bit) are welded.
struct MeshEdges {
    int triangles = 0;
    int degenerate = 0;
    int vertices = 0;                            // distinct positions
    int sharedByTwoOpposite = 0;                 // undirected edges used once in each direction
    std::vector<std::array<Point, 2>> boundary;  // used once, by one triangle
    std::vector<std::array<Point, 2>> other;     // used any other way
};

inline MeshEdges WeldAndCountEdges(const D3DVERTEX* vertices, int count) {
    std::map<std::array<float, 3>, int> ids;
    std::vector<Point> positions;
    auto id = [&](const D3DVERTEX& v) {
        const std::array<float, 3> key = {v.x, v.y, v.z};
        auto [it, added] = ids.emplace(key, static_cast<int>(positions.size()));
        if (added) {
            positions.push_back({v.x, v.y, v.z});
        }
        return it->second;
    };
    std::map<std::pair<int, int>, int> directed;
    MeshEdges result;
    for (int t = 0; t + 2 < count; t += 3) {
        const int a = id(vertices[t]), b = id(vertices[t + 1]), c = id(vertices[t + 2]);
        ++result.triangles;
        if (a == b || b == c || a == c) {
            ++result.degenerate;
            continue;
        }
        ++directed[{a, b}], ++directed[{b, c}], ++directed[{c, a}];
    }
    result.vertices = static_cast<int>(positions.size());
    for (const auto& [edge, uses] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        const int back = reverse == directed.end() ? 0 : reverse->second;
        if (uses == 1 && back == 1) {
            result.sharedByTwoOpposite += edge.first < edge.second;
        } else if (uses == 1 && back == 0) {
            result.boundary.push_back({positions[edge.first], positions[edge.second]});
        } else if (edge.first < edge.second || back == 0) {
            result.other.push_back({positions[edge.first], positions[edge.second]});
        }
    }
    return result;
}

// Each vertex lies on a grid edge (two coordinates exactly on sample planes) at
// the point where the linear blend of that edge's two samples is IsoLevel.
inline void ExpectOnGridEdgesAtIsoLevel(const MetaballGrid& grid, int selector,
                                        const D3DVERTEX* vertices, int count) {
    const SurfaceAxes axes(grid);
    const float* planes[3] = {axes.x, axes.y, axes.z};
    for (int v = 0; v < count; ++v) {
        const float p[3] = {vertices[v].x, vertices[v].y, vertices[v].z};
        int index[3] = {-1, -1, -1};
        int onPlanes = 0;
        int free = -1;
        for (int axis = 0; axis < 3; ++axis) {
            for (int n = 0; n < kGridSamples; ++n) {
                if (planes[axis][n] == p[axis]) {
                    index[axis] = n;
                }
            }
            if (index[axis] >= 0) {
                ++onPlanes;
            } else {
                free = axis;
            }
        }
        ASSERT_EQ(onPlanes, 2) << "vertex " << v << " is not inside one grid edge";
        // The sample interval holding the free coordinate (y falls with j).
        int lo = 0;
        while (lo + 1 < kGridSamples - 1 &&
               (free == 1 ? planes[free][lo + 1] > p[free] : planes[free][lo + 1] < p[free])) {
            ++lo;
        }
        int a[3] = {index[0], index[1], index[2]};
        int b[3] = {index[0], index[1], index[2]};
        a[free] = lo, b[free] = lo + 1;
        const float sa = Signed(grid, selector, a[0], a[1], a[2]);
        const float sb = Signed(grid, selector, b[0], b[1], b[2]);
        ASSERT_NE(sa >= IsoLevel, sb >= IsoLevel) << "vertex " << v << " on an edge not crossed";
        const float t = (p[free] - planes[free][lo]) / (planes[free][lo + 1] - planes[free][lo]);
        EXPECT_NEAR(sa + (sb - sa) * t, IsoLevel, 1e-4f * (1.0f + std::fabs(sb - sa)))
            << "vertex " << v;
    }
}
