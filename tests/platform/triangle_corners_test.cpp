// The corner order both the triangle-by-triangle path and the merged draws
// take: what GL itself makes of a list, a strip and a fan with the first
// vertex provoking.
#include <gtest/gtest.h>

#include <vector>

#include "platform/triangle_corners.h"

namespace {

using platform::TriangleRun;

std::vector<size_t> Corners(TriangleRun run, size_t triangles) {
    std::vector<size_t> out;
    for (size_t t = 0; t < triangles; ++t) {
        size_t corner[3];
        platform::TriangleCorners(run, t, corner);
        out.insert(out.end(), corner, corner + 3);
    }
    return out;
}

TEST(TriangleCorners, ListStripAndFanGiveGlsTrianglesFirstVertexFirst) {
    const struct {
        TriangleRun run;
        size_t triangles;
        std::vector<size_t> corners;
    } cases[] = {
        {TriangleRun::List, 2, {0, 1, 2, 3, 4, 5}},
        // Odd strip triangles keep their first vertex and swap the other two.
        {TriangleRun::Strip, 4, {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}},
        // Fan triangles run round the rim and end at the hub.
        {TriangleRun::Fan, 3, {1, 2, 0, 2, 3, 0, 3, 4, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Corners(c.run, c.triangles), c.corners) << static_cast<int>(c.run);
}

}  // namespace
