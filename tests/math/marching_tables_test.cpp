#include "math/marching_tables.h"

#include <gtest/gtest.h>

namespace {

// Corner offsets (di, dj, dk) and the corner pairs of the twelve edges.
const int kCorners[8][3] = {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}};
const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                           {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

bool CornerInside(int caseIndex, int corner) {
    return (caseIndex >> corner) & 1;
}

int TriangleCount(int caseIndex) {
    int n = 0;
    while (n < 16 && kMarchingTriangleTable[caseIndex][n] >= 0) {
        ++n;
    }
    return n / 3;
}

TEST(MarchingTables, EdgeTableMarksTheEdgesBetweenInsideAndOutsideCorners) {
    for (int c = 0; c < 256; ++c) {
        int mask = 0;
        for (int e = 0; e < 12; ++e) {
            if (CornerInside(c, kEdges[e][0]) != CornerInside(c, kEdges[e][1])) {
                mask |= 1 << e;
            }
        }
        EXPECT_EQ(kMarchingEdgeTable[c], mask) << "case " << c;
    }
    const int first[10] = {0x000, 0x109, 0x203, 0x30A, 0x406, 0x50F, 0x605, 0x70C, 0x80C, 0x905};
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(kMarchingEdgeTable[c], first[c]);
    }
}

TEST(MarchingTables, TriangleTableHasThePublishedRowsAndCounts) {
    struct Row {
        int index;
        int entries[7];
    };
    const Row listed[] = {{0, {-1}},
                          {1, {0, 8, 3, -1}},
                          {2, {0, 1, 9, -1}},
                          {3, {1, 8, 3, 9, 8, 1, -1}},
                          {5, {0, 8, 3, 1, 2, 10, -1}},
                          {255, {-1}}};
    for (const Row& row : listed) {
        for (int n = 0; n < 7; ++n) {
            EXPECT_EQ(kMarchingTriangleTable[row.index][n], row.entries[n])
                << "row " << row.index << " entry " << n;
            if (row.entries[n] < 0) {
                break;
            }
        }
    }
    int total = 0;
    for (int c = 0; c < 256; ++c) {
        const int triangles = TriangleCount(c);
        EXPECT_LE(triangles, 5);
        total += triangles;
        for (int n = triangles * 3; n < 16; ++n) {
            EXPECT_EQ(kMarchingTriangleTable[c][n], -1) << "row " << c << " entry " << n;
        }
    }
    EXPECT_EQ(total, 820);
}

TEST(MarchingTables, EveryRowUsesExactlyTheEdgesOfItsMask) {
    for (int c = 0; c < 256; ++c) {
        int used = 0;
        for (int n = 0; n < TriangleCount(c) * 3; ++n) {
            const int e = kMarchingTriangleTable[c][n];
            ASSERT_GE(e, 0);
            ASSERT_LT(e, 12);
            used |= 1 << e;
        }
        EXPECT_EQ(used, kMarchingEdgeTable[c]) << "case " << c;
    }
}

// With j running down the y axis, (P1 - P0) x (P2 - P0) of every triangle points
// towards the inside corners. Each triangle's points are taken at the middle of
// their edges; the inside direction is the sum over its three edges of the step
// from the outside end to the inside end.
TEST(MarchingTables, EveryTriangleFacesTheInsideCorners) {
    auto world = [](int corner, int axis) {
        return axis == 1 ? -kCorners[corner][1] : kCorners[corner][axis];
    };
    for (int c = 0; c < 256; ++c) {
        for (int t = 0; t < TriangleCount(c); ++t) {
            double p[3][3];
            double inward[3] = {0, 0, 0};
            for (int v = 0; v < 3; ++v) {
                const int e = kMarchingTriangleTable[c][3 * t + v];
                const int a = kEdges[e][0], b = kEdges[e][1];
                const int in = CornerInside(c, a) ? a : b;
                const int out = in == a ? b : a;
                for (int axis = 0; axis < 3; ++axis) {
                    p[v][axis] = 0.5 * (world(a, axis) + world(b, axis));
                    inward[axis] += world(in, axis) - world(out, axis);
                }
            }
            const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                 u[0] * w[1] - u[1] * w[0]};
            EXPECT_GT(n[0] * inward[0] + n[1] * inward[1] + n[2] * inward[2], 0.0)
                << "case " << c << " triangle " << t;
        }
    }
}

}  // namespace
