// The storm's quads: template, indices, depth pattern and roll sense.
#include "parts/storm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Storm {
    std::vector<D3DLVERTEX> vertices = std::vector<D3DLVERTEX>(storm::kVertexCount);
    std::vector<uint16_t> indices = std::vector<uint16_t>(storm::kIndexCount);
    Storm() { storm::BuildStormQuads(vertices.data(), indices.data()); }
};

TEST(Storm, BuildsEveryQuadOnTheTemplateWithSixIndices) {
    Storm s;
    const float corners[4][5] = {
        {-5, -25, 20, 0, 0}, {5, -25, 20, 1, 0}, {-5, -25, 0, 0, 1}, {5, -25, 0, 1, 1}};
    for (int i : {0, 1, 150, 299}) {
        for (int c = 0; c < 4; ++c) {
            const D3DLVERTEX& v = s.vertices[4 * i + c];
            EXPECT_EQ(v.x, corners[c][0]) << i << " " << c;
            EXPECT_EQ(v.y, corners[c][1]) << i << " " << c;
            EXPECT_EQ(v.z, corners[c][2]) << i << " " << c;
            EXPECT_EQ(v.tu, corners[c][3]) << i << " " << c;
            EXPECT_EQ(v.tv, corners[c][4]) << i << " " << c;
            EXPECT_EQ(v.color, 0x80FFFFFFu);
        }
        const int expected[6] = {4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 1, 4 * i + 2, 4 * i + 3};
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(s.indices[6 * i + j], expected[j]) << i << " " << j;
    }
}

// z = 300 - fmod((cos(2 (300 - i)) + 2) k 70, 320), worked out by hand in double.
TEST(Storm, DepthPatternAtTheTunnelsStartAndEnd) {
    struct Case {
        int quad;
        float k;
        float z;
    };
    const Case cases[] = {
        {0, 9.0f, -10.6152f},    {0, 10.0f, 239.3164f},  {1, 9.0f, 32.7733f},
        {1, 10.0f, 180.8592f},   {2, 10.0f, 66.3024f},   {7, 9.0f, 58.4868f},
        {150, 10.0f, 195.4676f}, {299, 9.0f, 262.1725f}, {299, 10.0f, 151.3028f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(storm::StormQuadDepth(c.quad, c.k), c.z, 0.01f) << c.quad << " k " << c.k;
}

// At k = 0 nothing rolls and every quad stands at z = 300: each corner keeps its
// distance from (0, 0, 300) as the template corner's from the origin, scaled by
// 1 + 0.5 sin(i), and the yaw about y leaves y = -25 (1 + 0.5 sin(i)).
TEST(Storm, AtPhaseZeroQuadsAreScaledTurnedCardsAtDepth300) {
    Storm s;
    storm::UpdateStorm(s.vertices.data(), 0.0f, 1.0f);
    for (int i : {0, 1, 2, 3, 100, 299}) {
        const double scale = 1.0 + 0.5 * std::sin(static_cast<double>(i));
        for (int c = 0; c < 4; ++c) {
            const D3DLVERTEX& v = s.vertices[4 * i + c];
            const double tz = c < 2 ? 20.0 : 0.0;
            const double expected = scale * std::sqrt(25.0 + 625.0 + tz * tz);
            const double got = std::sqrt(v.x * v.x + v.y * v.y + (v.z - 300.0) * (v.z - 300.0));
            EXPECT_NEAR(got, expected, 1e-3) << i << " " << c;
            EXPECT_NEAR(v.y, -25.0 * scale, 1e-3) << i << " " << c;
            EXPECT_EQ(v.color, 0x80FFFFFFu);
        }
    }
}

// Angle about the z axis through which quad i's corner 0 has turned between phase 0
// and a small phase (so that the roll stays far below a half turn).
double RollTurn(int quad, float firstSign) {
    Storm still;
    storm::UpdateStorm(still.vertices.data(), 0.0f, firstSign);
    Storm rolled;
    storm::UpdateStorm(rolled.vertices.data(), 0.005f, firstSign);
    const D3DLVERTEX& a = still.vertices[4 * quad];
    const D3DLVERTEX& b = rolled.vertices[4 * quad];
    return std::atan2(b.y, b.x) - std::atan2(a.y, a.x);
}

TEST(Storm, NeighbouringQuadsRollOppositeWaysAndFirstSignFlipsBoth) {
    const double even = RollTurn(0, 1.0f);
    const double odd = RollTurn(1, 1.0f);
    EXPECT_GT(std::fabs(even), 1e-3);
    EXPECT_GT(std::fabs(odd), 1e-3);
    EXPECT_LT(even * odd, 0.0);
    EXPECT_NEAR(RollTurn(0, -1.0f), -even, 1e-4);
    EXPECT_NEAR(RollTurn(1, -1.0f), -odd, 1e-4);
    // The size of the roll follows (2 sin(2i + 1) + 3) k 3.
    EXPECT_NEAR(std::fabs(even), (2.0 * std::sin(1.0) + 3.0) * 0.005 * 3.0, 1e-4);
    EXPECT_NEAR(std::fabs(odd), (2.0 * std::sin(3.0) + 3.0) * 0.005 * 3.0, 1e-4);
}

TEST(Storm, UpdateKeepsColoursAndTextureCoordinates) {
    Storm s;
    for (D3DLVERTEX& v : s.vertices)
        v.color = 0x12345678;
    storm::UpdateStorm(s.vertices.data(), 10.0f, 1.0f);
    for (int i = 0; i < storm::kVertexCount; ++i) {
        EXPECT_EQ(s.vertices[i].color, 0x12345678u);
        EXPECT_EQ(s.vertices[i].tu, (i % 4 == 1 || i % 4 == 3) ? 1.0f : 0.0f);
        EXPECT_EQ(s.vertices[i].tv, (i % 4 >= 2) ? 1.0f : 0.0f);
    }
}

}  // namespace
