// Marching cubes over the metaball grid.
//
// Each grid edge's surface point is computed once, always from the same end
// (i-edges from the lower i, j-edges and k-edges from the higher index), and kept
// in lattice-indexed caches, so every cell that shares the edge emits the
// identical point and the mesh has no cracks. A cell computes the edges meeting
// at its corner 1; cells in the lowest planes (i, j or k = 0) also compute the
// edges in those planes, which no earlier cell owns.
#include <cmath>

#include "math/marching_tables.h"
#include "math/metaball.h"
#include "math/metaball_axes.h"

namespace {

struct EdgePoint {
    float x, y, z;
};

struct Lattice {
    int i, j, k;
};

class Polygonizer {
  public:
    Polygonizer(const MetaballGrid& grid, int selector)
        : grid_(grid), sign_(selector != 0 ? -1.0f : 1.0f) {
        ComputeAxes(grid, &axes_);
    }

    int Run(D3DVERTEX* out);

  private:
    float Value(int i, int j, int k) const { return sign_ * grid_.samples[i][j][k]; }
    bool Inside(int i, int j, int k) const { return Value(i, j, k) >= IsoLevel; }
    int CaseIndex(int i, int j, int k) const;
    EdgePoint Interpolate(Lattice a, Lattice b) const;
    const EdgePoint* CellEdge(int edge, int i, int j, int k);
    int EmitCell(int i, int j, int k, D3DVERTEX* out);

    const MetaballGrid& grid_;
    float sign_;
    MetaballAxes axes_;
    // i-edges of the current slice, at lattice (j, k), from i to i + 1.
    EdgePoint xEdges_[kGridSamples][kGridSamples];
    // k-edges of lattice plane i at [i & 1], at (j, k), from k + 1 to k.
    EdgePoint kEdges_[2][kGridSamples][kGridCells];
    // j-edges of lattice plane i at [i & 1], at (j, k), from j + 1 to j.
    EdgePoint jEdges_[2][kGridCells][kGridSamples];
};

int Polygonizer::CaseIndex(int i, int j, int k) const {
    int index = 0;
    index |= Inside(i, j + 1, k + 1) ? 1 : 0;
    index |= Inside(i + 1, j + 1, k + 1) ? 2 : 0;
    index |= Inside(i + 1, j + 1, k) ? 4 : 0;
    index |= Inside(i, j + 1, k) ? 8 : 0;
    index |= Inside(i, j, k + 1) ? 16 : 0;
    index |= Inside(i + 1, j, k + 1) ? 32 : 0;
    index |= Inside(i + 1, j, k) ? 64 : 0;
    index |= Inside(i, j, k) ? 128 : 0;
    return index;
}

EdgePoint Polygonizer::Interpolate(Lattice a, Lattice b) const {
    const float sa = Value(a.i, a.j, a.k);
    const float sb = Value(b.i, b.j, b.k);
    const float t = (IsoLevel - sa) / (sb - sa);
    const float ax = axes_.x[a.i], ay = axes_.y[a.j], az = axes_.z[a.k];
    const float bx = axes_.x[b.i], by = axes_.y[b.j], bz = axes_.z[b.k];
    return EdgePoint{ax + (bx - ax) * t, ay + (by - ay) * t, az + (bz - az) * t};
}

// Index offsets (di, dj, dk) of the cell corners and the corners each edge joins,
// the numbering of the tables (see marching_tables.h).
constexpr int kCornerOffsets[8][3] = {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0},
                                      {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}};
constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The cached point of one cell edge. The edge is computed here when this cell
// owns it (it meets the cell's corner 1, whose lattice point is (i+1, j+1, k+1))
// or when it lies in a lowest plane across its own axis, where no earlier cell
// owns it; every other cell sharing it reads the point its owner stored.
const EdgePoint* Polygonizer::CellEdge(int edge, int i, int j, int k) {
    const int* c0 = kCornerOffsets[kEdgeCorners[edge][0]];
    const int* c1 = kCornerOffsets[kEdgeCorners[edge][1]];
    // Lower end of the edge along its axis; the other two coordinates are shared.
    const Lattice low{i + (c0[0] < c1[0] ? c0[0] : c1[0]), j + (c0[1] < c1[1] ? c0[1] : c1[1]),
                      k + (c0[2] < c1[2] ? c0[2] : c1[2])};
    EdgePoint* slot;
    Lattice high = low;
    int u;  // the edge's two coordinates across its axis
    int v;
    int ownerU;
    int ownerV;
    if (c0[0] != c1[0]) {
        slot = &xEdges_[low.j][low.k];
        high.i += 1;
        u = low.j, v = low.k, ownerU = j + 1, ownerV = k + 1;
    } else if (c0[1] != c1[1]) {
        slot = &jEdges_[low.i & 1][low.j][low.k];
        high.j += 1;
        u = low.i, v = low.k, ownerU = i + 1, ownerV = k + 1;
    } else {
        slot = &kEdges_[low.i & 1][low.j][low.k];
        high.k += 1;
        u = low.i, v = low.j, ownerU = i + 1, ownerV = j + 1;
    }
    if (u == 0 || v == 0 || (u == ownerU && v == ownerV)) {
        // i-edges run from the lower i, j- and k-edges from the higher index.
        const bool fromLow = c0[0] != c1[0];
        *slot = fromLow ? Interpolate(low, high) : Interpolate(high, low);
    }
    return slot;
}

int Polygonizer::EmitCell(int i, int j, int k, D3DVERTEX* out) {
    const int index = CaseIndex(i, j, k);
    const int mask = kMarchingEdgeTable[index];
    if (mask == 0) {
        return 0;
    }
    const EdgePoint* points[12] = {};
    for (int e = 0; e < 12; ++e) {
        if (mask & (1 << e)) {
            points[e] = CellEdge(e, i, j, k);
        }
    }
    const int32_t* row = kMarchingTriangleTable[index];
    int written = 0;
    for (int n = 0; n < 15 && row[n] >= 0; ++n) {
        const EdgePoint* p = points[row[n]];
        out[written].x = p->x;
        out[written].y = p->y;
        out[written].z = p->z;
        ++written;
    }
    return written;
}

int Polygonizer::Run(D3DVERTEX* out) {
    int count = 0;
    for (int i = 0; i < kGridCells; ++i) {
        for (int j = 0; j < kGridCells; ++j) {
            for (int k = 0; k < kGridCells; ++k) {
                if (count > MaxSurfaceVertices) {
                    return count;
                }
                count += EmitCell(i, j, k, out + count);
            }
        }
    }
    return count;
}

// Sum over the selected group of (P - B) / |P - B|^2, then made unit length.
void ComputeNormal(const Metaball* balls, int count, int selector, D3DVERTEX* v) {
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (int b = 0; b < count; ++b) {
        if (balls[b].group != selector) {
            continue;
        }
        const float dx = v->x - balls[b].x;
        const float dy = v->y - balls[b].y;
        const float dz = v->z - balls[b].z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        sx += dx / d2;
        sy += dy / d2;
        sz += dz / d2;
    }
    const float l2 = sx * sx + sy * sy + sz * sz;
    if (l2 != 0.0f) {
        const float len = static_cast<float>(std::sqrt(static_cast<double>(l2)));
        sx /= len;
        sy /= len;
        sz /= len;
    }
    v->nx = sx;
    v->ny = sy;
    v->nz = sz;
}

}  // namespace

int Polygonize(const MetaballGrid& grid, const Metaball* balls, int count, D3DVERTEX* outVertices,
               int selector) {
    Polygonizer polygonizer(grid, selector);
    const int written = polygonizer.Run(outVertices);
    for (int v = 0; v < written; ++v) {
        ComputeNormal(balls, count, selector, &outVertices[v]);
    }
    return written;
}
