#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "math/metaball.h"

namespace {

constexpr float kGarbage = -12345.0f;

std::unique_ptr<MetaballGrid> GarbageGrid() {
    auto grid = std::make_unique<MetaballGrid>();
    for (auto& plane : grid->samples) {
        for (auto& row : plane) {
            for (float& s : row) {
                s = kGarbage;
            }
        }
    }
    return grid;
}

// Positions by running sums, advanced once per sample from the origin.
void RunningSums(float start, float delta, float* out) {
    float p = start;
    for (int n = 0; n < kGridSamples; ++n, p += delta) {
        out[n] = p;
    }
}

// The five balls of the metaballs part at their strength caps and base positions.
const Metaball kFiveBalls[5] = {{-2.5f, 0.0f, 0.0f, 3.5f, 0},
                                {2.5f, 0.0f, 0.0f, 3.0f, 1},
                                {0.0f, 3.0f, 0.0f, 4.0f, 0},
                                {0.0f, -3.0f, 0.0f, 5.5f, 1},
                                {-0.1f, 1.0f, -2.0f, 4.5f, 0}};

TEST(MetaballField, InitGridCentresTheCubeAndZeroesOnlyTheUsedSamples) {
    auto grid = GarbageGrid();
    InitGrid(grid.get(), 1.0f, 2.0f, 3.0f, 25.0f);
    EXPECT_EQ(grid->originX, -11.5f);
    EXPECT_EQ(grid->originY, 14.5f);
    EXPECT_EQ(grid->originZ, -9.5f);
    EXPECT_EQ(grid->size, 25.0f);
    EXPECT_EQ(grid->step, 25.0f * 0.033333335f);
    for (int i = 0; i < kGridStorage; ++i) {
        for (int j = 0; j < kGridStorage; ++j) {
            for (int k = 0; k < kGridStorage; ++k) {
                const bool used = i < kGridSamples && j < kGridSamples && k < kGridSamples;
                ASSERT_EQ(grid->samples[i][j][k], used ? 0.0f : kGarbage)
                    << i << " " << j << " " << k;
            }
        }
    }
}

TEST(MetaballField, FieldValueIsStrengthOverSquaredDistanceSignedByGroup) {
    struct Case {
        Metaball ball;
        float px, py, pz;
        float expected;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 0}, 1, 2, 5, 1.0f},     {{1, 2, 3, 4, 1}, 1, 2, 5, -1.0f},
        {{1, 2, 3, 4, 7}, 1, 2, 5, -1.0f},    {{1, 2, 3, 4, -1}, 3, 2, 3, -1.0f},
        {{1, 2, 3, 4, 0}, 1, 2, 3, 4.0f},     {{1, 2, 3, 4, 1}, 1, 2, 3, -4.0f},
        {{1, 2, 3, 4, 0}, 1.5f, 2, 3, 16.0f}, {{0, 0, 0, 2, 0}, 1, 1, 1, 2.0f / 3.0f},
        {{0, 0, 0, 0, 0}, 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(FieldValue(c.ball, c.px, c.py, c.pz), c.expected);
    }
}

TEST(MetaballField, FillGridSumsEveryBallInOrderAtRunningSumPositions) {
    auto grid = GarbageGrid();
    InitGrid(grid.get(), 0.3f, -0.7f, 0.1f, 25.0f);
    float xs[kGridSamples], ys[kGridSamples], zs[kGridSamples];
    RunningSums(grid->originX, grid->step, xs);
    RunningSums(grid->originY, -grid->step, ys);
    RunningSums(grid->originZ, grid->step, zs);
    // The grid is chosen so that running sums and index * step part ways.
    int differing = 0;
    for (int n = 0; n < kGridSamples; ++n) {
        differing += xs[n] != grid->originX + static_cast<float>(n) * grid->step;
    }
    ASSERT_GT(differing, 0);

    std::memset(grid->samples[3][4], 0x7F, sizeof(float) * kGridSamples);  // stale values
    FillGrid(grid.get(), kFiveBalls, 5);
    for (int i = 0; i < kGridStorage; ++i) {
        for (int j = 0; j < kGridStorage; ++j) {
            for (int k = 0; k < kGridStorage; ++k) {
                if (i == kGridSamples || j == kGridSamples || k == kGridSamples) {
                    ASSERT_EQ(grid->samples[i][j][k], kGarbage);
                    continue;
                }
                float expected = 0.0f;
                for (const Metaball& ball : kFiveBalls) {
                    expected += FieldValue(ball, xs[i], ys[j], zs[k]);
                }
                ASSERT_EQ(grid->samples[i][j][k], expected) << i << " " << j << " " << k;
            }
        }
    }
}

TEST(MetaballField, ABallOnASamplePointGivesItsFullStrengthThere) {
    auto grid = GarbageGrid();
    InitGrid(grid.get(), 0.0f, 0.0f, 0.0f, 25.0f);
    float xs[kGridSamples], ys[kGridSamples], zs[kGridSamples];
    RunningSums(grid->originX, grid->step, xs);
    RunningSums(grid->originY, -grid->step, ys);
    RunningSums(grid->originZ, grid->step, zs);
    const Metaball balls[2] = {{xs[7], ys[20], zs[3], 2.5f, 0}, {xs[0], ys[0], zs[0], 1.5f, 1}};
    FillGrid(grid.get(), balls, 2);
    EXPECT_EQ(grid->samples[7][20][3], 2.5f + FieldValue(balls[1], xs[7], ys[20], zs[3]));
    EXPECT_EQ(grid->samples[0][0][0], FieldValue(balls[0], xs[0], ys[0], zs[0]) - 1.5f);
    FillGrid(grid.get(), balls, 0);
    EXPECT_EQ(grid->samples[7][20][3], 0.0f);
}

}  // namespace
