// The cube frame finale: its geometry builders, its schedule as tables over the
// edge times, the surface heights, and on the real device the hand-over inside the
// tentacles part's disc at 242 s, the black screen at 289 s and the show ending by
// itself after 290 s on the virtual clock.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "math/random.h"
#include "parts/finale_internal.h"
#include "parts/show_parts.h"
#include "parts/tentacles_internal.h"
#include "tests/support/real_device.h"
#include "textures/texture_registry.h"

namespace {

using finale::PartState;

// ---------------------------------------------------------------- geometry

TEST(FinaleGeometry, BarsLieEndToEndFromMinus46To46) {
    D3DVERTEX cube[36];
    D3DLVERTEX bars[finale::kBarVertices];
    Matrix4 edges[finale::kEdgeCount];
    finale::BuildCubeFrame(cube, bars, edges);
    const float bar0[6][4] = {{-2, 0.25f, 0, 0}, {2, 0.25f, 1, 0},   {2, -0.25f, 1, 1},
                              {2, -0.25f, 1, 1}, {-2, -0.25f, 0, 1}, {-2, 0.25f, 0, 0}};
    // Bar b is bar 0 moved by its offset: -4b for 1 to 11, 4 (b - 11) for 12 to 22.
    float lowest = 1e9f, highest = -1e9f;
    for (int b = 0; b < finale::kBarCount; ++b) {
        const float offset = b == 0 ? 0.0f : (b <= 11 ? -4.0f * b : 4.0f * (b - 11));
        for (int v = 0; v < 6; ++v) {
            const D3DLVERTEX& q = bars[6 * b + v];
            EXPECT_FLOAT_EQ(q.x, bar0[v][0] + offset) << b << "," << v;
            EXPECT_FLOAT_EQ(q.y, bar0[v][1]);
            EXPECT_FLOAT_EQ(q.z, 0.0f);
            EXPECT_FLOAT_EQ(q.tu, bar0[v][2]);
            EXPECT_FLOAT_EQ(q.tv, bar0[v][3]);
            EXPECT_EQ(q.color, 0x7FFFFFFFu);
            EXPECT_EQ(q.specular, 0u);
            lowest = std::min(lowest, q.x);
            highest = std::max(highest, q.x);
        }
    }
    EXPECT_FLOAT_EQ(lowest, -46.0f);
    EXPECT_FLOAT_EQ(highest, 46.0f);
    // The box of half-size 2.
    for (const D3DVERTEX& v : cube) {
        EXPECT_FLOAT_EQ(std::fabs(v.x), 2.0f);
        EXPECT_FLOAT_EQ(std::fabs(v.y), 2.0f);
        EXPECT_FLOAT_EQ(std::fabs(v.z), 2.0f);
    }
}

TEST(FinaleGeometry, EdgeMatricesPutTheStripQuarterOutsideEachCubeEdge) {
    D3DVERTEX cube[36];
    D3DLVERTEX bars[finale::kBarVertices];
    Matrix4 edges[finale::kEdgeCount];
    finale::BuildCubeFrame(cube, bars, edges);
    // Where the strip's centre line (x, 0, 0) goes: along which axis, and the two
    // fixed coordinates (axis order x, y, z without the running one). A quarter
    // turn of yaw takes x to -z; a quarter turn of roll takes x to -y.
    struct Case {
        int axis;
        float fixedA, fixedB;
    };
    const Case cases[finale::kEdgeCount] = {
        {0, 2.25f, 2.0f},  {0, 2.25f, -2.0f}, {0, -2.25f, 2.0f},  {0, -2.25f, -2.0f},
        {2, 2.0f, 2.25f},  {2, -2.0f, 2.25f}, {2, 2.0f, -2.25f},  {2, -2.0f, -2.25f},
        {1, -2.25f, 2.0f}, {1, 2.25f, 2.0f},  {1, -2.25f, -2.0f}, {1, 2.25f, -2.0f},
    };
    for (int j = 0; j < finale::kEdgeCount; ++j) {
        const Vector3 a = TransformPoint(Vector3(-10, 0, 0), edges[j]);
        const Vector3 b = TransformPoint(Vector3(10, 0, 0), edges[j]);
        const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
        const Case& c = cases[j];
        EXPECT_NEAR(std::fabs(pb[c.axis] - pa[c.axis]), 20.0f, 1e-3f) << j;
        int slot = 0;
        for (int k = 0; k < 3; ++k) {
            if (k == c.axis)
                continue;
            const float expected = slot++ == 0 ? c.fixedA : c.fixedB;
            EXPECT_NEAR(pa[k], expected, 1e-3f) << j << " axis " << k;
            EXPECT_NEAR(pb[k], expected, 1e-3f) << j << " axis " << k;
        }
        // One coordinate at 2.25, so 0.25 beyond the cube's face.
        int outside = 0;
        for (int k = 0; k < 3; ++k)
            outside += k != c.axis && std::fabs(std::fabs(pa[k]) - 2.25f) < 1e-3f;
        EXPECT_EQ(outside, 1) << j;
    }
}

TEST(FinaleGeometry, GridOfFiftyByFiftyCells) {
    static D3DLVERTEX vertices[finale::kGridVertexCount];
    static uint16_t indices[finale::kGridIndexCount];
    std::memset(indices, 0, sizeof indices);
    const D3DLVERTEX corners[4] = {
        D3DLVERTEX(D3DVECTOR{-20, 20, 1}, 0x30FFFFFF, 0, 0, 0),
        D3DLVERTEX(D3DVECTOR{20, 20, 1}, 0x30FFFFFF, 0, 1, 0),
        D3DLVERTEX(D3DVECTOR{-20, -20, 1}, 0x30FFFFFF, 0, 0, 1),
        D3DLVERTEX(D3DVECTOR{20, -20, 1}, 0x30FFFFFF, 0, 1, 1),
    };
    finale::BuildGrid(50, 50, vertices, indices, corners);
    const struct {
        int index;
        float x, y, tu, tv;
    } cases[] = {
        {0, -20, 20, 0, 0},
        {50, 20, 20, 1, 0},
        {2550, -20, -20, 0, 1},
        {2600, 20, -20, 1, 1},
        {52, -19.2f, 19.2f, 0.02f, 0.02f},
        {1300, 0, 0, 0.5f, 0.5f},
        {25 * 51 + 40, 12, 0, 0.8f, 0.5f},
    };
    for (const auto& c : cases) {
        const D3DLVERTEX& v = vertices[c.index];
        EXPECT_NEAR(v.x, c.x, 1e-4f) << c.index;
        EXPECT_NEAR(v.y, c.y, 1e-4f) << c.index;
        EXPECT_NEAR(v.z, 1.0f, 1e-6f) << c.index;
        EXPECT_NEAR(v.tu, c.tu, 1e-6f) << c.index;
        EXPECT_NEAR(v.tv, c.tv, 1e-6f) << c.index;
    }
    for (const D3DLVERTEX& v : vertices)
        EXPECT_EQ(v.color, 0x30FFFFFFu);
    // Cell (i, j) with n = j + 51 i: (n, n + 1, n + 51) and (n + 51, n + 1, n + 52).
    const struct { int i, j; } cells[] = {{0, 0}, {0, 49}, {49, 0}, {49, 49}, {17, 23}};
    for (const auto& c : cells) {
        const int n = c.j + 51 * c.i;
        const uint16_t* q = indices + 6 * (50 * c.i + c.j);
        const int expected[6] = {n, n + 1, n + 51, n + 51, n + 1, n + 52};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(q[k], expected[k]) << c.i << "," << c.j;
    }
    EXPECT_EQ(indices[finale::kGridCellIndices - 1], 2600);
    for (int k = finale::kGridCellIndices; k < finale::kGridIndexCount; ++k)
        EXPECT_EQ(indices[k], 0) << k;
}

TEST(FinaleGeometry, CopyBarShiftsOnlyX) {
    D3DLVERTEX bars[12] = {};
    for (int v = 0; v < 6; ++v)
        bars[v] =
            D3DLVERTEX(D3DVECTOR{static_cast<float>(v), 1.0f, 2.0f}, 0x12345678, 7, 0.5f, 0.25f);
    finale::CopyBar(bars, 1, -3.5f);
    for (int v = 0; v < 6; ++v) {
        EXPECT_FLOAT_EQ(bars[6 + v].x, v - 3.5f);
        EXPECT_FLOAT_EQ(bars[6 + v].y, 1.0f);
        EXPECT_FLOAT_EQ(bars[6 + v].z, 2.0f);
        EXPECT_EQ(bars[6 + v].color, 0x12345678u);
        EXPECT_FLOAT_EQ(bars[6 + v].tu, 0.5f);
        EXPECT_FLOAT_EQ(bars[v].x, static_cast<float>(v)) << "bar 0 stays";
    }
}

// ---------------------------------------------------------------- schedule

TEST(FinaleSchedule, MaskSizes) {
    const struct {
        float t, p;
    } cases[] = {
        {0.0f, 13.0f},  {1.0f, 143.0f},  {3.99f, 531.7f},  {4.0f, -1.0f},  {12.99f, -1.0f},
        {13.0f, 13.0f}, {14.0f, 273.0f}, {14.99f, 530.4f}, {15.0f, -1.0f}, {30.0f, -1.0f},
    };
    for (const auto& c : cases) {
        const float p = finale::MaskHalfSize(c.t);
        if (c.p < 0)
            EXPECT_LT(p, 0.0f) << c.t;
        else
            EXPECT_NEAR(p, c.p, 0.01f) << c.t;
    }
}

TEST(FinaleSchedule, CaptionsEndAndBlack) {
    const struct {
        float t;
        bool on;
        float shift;
        int32_t alpha;
    } captions[] = {
        {18.0f, false, 0, 0},      {18.5f, true, 5.0f, 29}, {20.0f, true, 20.0f, 106},
        {22.0f, true, 40.0f, 150}, {25.9f, true, 79.0f, 5}, {26.0f, false, 0, 0},
    };
    for (const auto& c : captions) {
        const finale::Captions k = finale::CaptionSchedule(c.t);
        EXPECT_EQ(k.on, c.on) << c.t;
        if (!c.on)
            continue;
        EXPECT_NEAR(k.shift, c.shift, 1e-3f) << c.t;
        EXPECT_NEAR(k.alpha, c.alpha, 1) << c.t;
    }
    EXPECT_EQ(finale::CaptionSchedule(22.0f).alpha, 150);

    const struct {
        float t;
        uint32_t end, black;
    } layers[] = {
        {39.0f, 0, 0},     {40.0f, 64, 0},     {42.0f, 192, 0},   {42.99f, 255, 0},
        {43.0f, 255, 0},   {45.0f, 255, 0},    {46.0f, 255, 90},  {47.0f, 255, 180},
        {47.5f, 255, 225}, {47.84f, 255, 255}, {49.0f, 255, 255},
    };
    for (const auto& c : layers) {
        EXPECT_EQ(finale::EndAlpha(c.t), c.end) << c.t;
        EXPECT_EQ(finale::BlackAlpha(c.t), c.black) << c.t;
    }
}

TEST(FinaleSchedule, BulgeHeights) {
    for (float t : {0.0f, 1.0f, 2.5f, 4.0f}) {
        const float s = std::sin(t), c = std::cos(t);
        EXPECT_NEAR(finale::BulgeHeight(6 * s, 6 * c, t), 30 * (s + 2), 1e-3f) << t;
        // 15 away from the bulge's centre: outside sqrt(200).
        EXPECT_FLOAT_EQ(finale::BulgeHeight(6 * s + 15, 6 * c, t), 1.0f) << t;
        EXPECT_FLOAT_EQ(finale::BulgeHeight(6 * s, 6 * c - 14.2f, t), 1.0f) << t;
        // At 10 in x from the centre: sqrt(1 - 0.5).
        EXPECT_NEAR(finale::BulgeHeight(6 * s + 10, 6 * c, t), 30 * (s + 2) * std::sqrt(0.5), 1e-3f)
            << t;
        // The ripple at the origin is 6 cos 0.
        EXPECT_NEAR(finale::SurfaceHeight(0, 0, t), finale::BulgeHeight(0, 0, t) - 6.0f, 1e-4f);
    }
}

// ---------------------------------------------------------------- on the device

class FinalePart : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(d.ok()) << d.failure();
        finale::test::ResetLayers();
        finale::LoadPart(d.device);
    }
    void TearDown() override {
        finale::ReleasePart(d.device);
        tentacles::ReleasePart(d.device);
        ReleaseTextures();
    }
    void Update(float t) {
        FrameInfo f{};
        f.PartTime = t;
        finale::UpdatePart(d.device, &f);
    }
    test_support::RealDevice d;
};

TEST_F(FinalePart, QuadsAndTheMaskTexture) {
    const PartState& v = finale::test::State();
    ASSERT_NE(v.irisTexture, nullptr);
    const float screen[4][4] = {{0, 480, 0.01f, 0.99f},
                                {0, 0, 0.01f, 0.01f},
                                {640, 480, 0.99f, 0.99f},
                                {640, 0, 0.99f, 0.01f}};
    for (const D3DTLVERTEX* quad : {v.screenQuad, v.endQuad, v.blackQuad})
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(quad[i].sx, screen[i][0]);
            EXPECT_FLOAT_EQ(quad[i].sy, screen[i][1]);
            EXPECT_FLOAT_EQ(quad[i].tu, screen[i][2]);
            EXPECT_FLOAT_EQ(quad[i].tv, screen[i][3]);
            EXPECT_FLOAT_EQ(quad[i].sz, 0.5f);
            EXPECT_FLOAT_EQ(quad[i].rhw, 0.5f);
        }
    EXPECT_FLOAT_EQ(v.glowQuad[0].x, -3.0f);
    EXPECT_FLOAT_EQ(v.glowQuad[3].y, -3.0f);
    EXPECT_EQ(v.glowQuad[1].color, 0x80FFFFFFu);
    for (int i = 0; i < finale::kFlareCorners; ++i) {
        EXPECT_FLOAT_EQ(std::fabs(v.flareCorners[i].x), 2.3f);
        EXPECT_FLOAT_EQ(std::fabs(v.flareCorners[i].y), 2.3f);
        EXPECT_FLOAT_EQ(std::fabs(v.flareCorners[i].z), 2.3f);
    }
    // Release is safe twice, and clears the mask texture.
    EXPECT_EQ(finale::ReleasePart(d.device), 0);
    EXPECT_EQ(finale::test::State().irisTexture, nullptr);
    EXPECT_EQ(finale::ReleasePart(d.device), 0);
}

TEST_F(FinalePart, MaskQuadOpensAndCloses) {
    const struct {
        float t;
        int32_t opening, closing;
        float p;
    } cases[] = {
        {0.0f, 1, 0, 13.0f},  {2.0f, 1, 0, 273.0f},  {3.99f, 1, 0, 531.7f}, {4.0f, 0, 0, 0},
        {13.0f, 0, 1, 13.0f}, {14.5f, 0, 1, 403.0f}, {15.0f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Update(c.t);
        const PartState& v = finale::test::State();
        EXPECT_EQ(v.irisOpening, c.opening) << c.t;
        EXPECT_EQ(v.irisClosing, c.closing) << c.t;
        if (!c.opening && !c.closing)
            continue;
        const float corner[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(v.irisQuad[i].sx, 320 + corner[i][0] * c.p, 0.01f) << c.t << " " << i;
            EXPECT_NEAR(v.irisQuad[i].sy, 240 + corner[i][1] * c.p, 0.01f) << c.t << " " << i;
        }
    }
}

TEST_F(FinalePart, LayersStaySetOnceReached) {
    Update(38.0f);
    EXPECT_EQ(finale::test::State().endVisible, 0);
    Update(41.0f);
    EXPECT_EQ(finale::test::State().endVisible, 1);
    EXPECT_EQ(finale::test::State().endQuad[0].color, (128u << 24) | 0xFFFFFFu);
    EXPECT_EQ(finale::test::State().blackVisible, 0);
    Update(46.5f);
    EXPECT_EQ(finale::test::State().blackVisible, 1);
    EXPECT_EQ(finale::test::State().blackQuad[2].color, 135u << 24);
    Update(20.0f);  // only forwards in the show; still nothing clears them
    EXPECT_EQ(finale::test::State().endVisible, 1);
    EXPECT_EQ(finale::test::State().blackVisible, 1);
    EXPECT_EQ(finale::test::State().captionsVisible, 1);
    EXPECT_NEAR(finale::test::State().captionShift, 20.0f, 1e-4f);
}

TEST_F(FinalePart, SurfaceBorderStaysAtZOne) {
    const PartState& v = finale::test::State();
    for (float t : {0.0f, 0.7f, 2.0f, 3.3f, 5.0f, 11.0f, 27.5f, 44.0f}) {
        Update(t);
        for (int i = 0; i <= 50; ++i)
            for (int j = 0; j <= 50; ++j) {
                const D3DLVERTEX& q = v.gridVertices[i * 51 + j];
                const bool border = i < 2 || j < 2 || i == 50 || j == 50;
                if (border) {
                    EXPECT_FLOAT_EQ(q.z, 1.0f) << t << " " << i << "," << j;
                } else {
                    EXPECT_NEAR(q.z, finale::SurfaceHeight(q.x, q.y, t), 1e-3f) << i << "," << j;
                }
                // The texture scroll covers every vertex.
                EXPECT_NEAR(q.tu, 0.05f * j - 0.25f * std::cos(t), 1e-5f);
                EXPECT_NEAR(q.tv, 0.05f * i - 0.25f * std::sin(t), 1e-5f);
            }
    }
    // The centre vertex by hand: the bulge around (6 sin t, 6 cos t) is 36 away
    // squared, 30 (s + 2) sqrt(0.82), minus the ripple 6.
    const float t = 1.0f;
    Update(t);
    const double expected = 30.0 * (std::sin(1.0) + 2.0) * std::sqrt(0.82) - 6.0;
    EXPECT_NEAR(v.gridVertices[25 * 51 + 25].z, expected, 1e-3);
}

TEST_F(FinalePart, CubesTurnAndPulse) {
    Update(0.0f);
    const PartState& v = finale::test::State();
    // At t = 0 the first cube is only moved to (0, 0, 4); cube i is scaled by
    // sin(0.05 i) + 1.5.
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) {
            const float expected = (r == c) ? 1.0f : (r == 4 && c == 3 ? 4.0f : 0.0f);
            EXPECT_NEAR(v.cubeMatrices[0].At(r, c), expected, 1e-6f) << r << "," << c;
        }
    for (int i : {3, 6, 9, 12}) {
        const Matrix4& m = v.cubeMatrices[i];
        EXPECT_NEAR(std::hypot(m.At(1, 1), m.At(1, 2), m.At(1, 3)), std::sin(0.05 * i) + 1.5, 1e-4)
            << i;
    }
    // At t = 1: S = sin((cos(0.157075 i) + 1) + 0.05 i) + 1.5.
    Update(1.0f);
    for (int i : {3, 6, 9, 12}) {
        const Matrix4& m = v.cubeMatrices[i];
        const double s = std::sin((std::cos(i * 3.1415 * 0.05) + 1.0) + 0.05 * i) + 1.5;
        EXPECT_NEAR(std::hypot(m.At(1, 1), m.At(1, 2), m.At(1, 3)), s, 1e-4) << i;
        EXPECT_NEAR(m.At(4, 3), 4.0f, 1e-5f);
    }
    // The first cube's turn: pitch t gives row 2 column 3 = sin 1.
    EXPECT_NEAR(v.cubeMatrices[0].At(2, 3), std::sin(1.0f), 1e-5f);
    // Trail entry i lags 0.05 i behind in L = 0.5 t - 0.05 i.
    EXPECT_NEAR(v.trailMatrices[10].At(2, 3), std::sin(2 * (0.5f - 0.5f)), 1e-5f);
    EXPECT_NEAR(v.trailMatrices[4].At(2, 3), std::sin(2 * (0.5f - 0.2f)), 1e-5f);
}

TEST_F(FinalePart, BarsScrollAndSyncFlagsStayUntouched) {
    FrameInfo f{};
    f.PartTime = 7.25f;
    for (int32_t& flag : f.SyncFlags)
        flag = 1;
    finale::UpdatePart(d.device, &f);
    for (int32_t flag : f.SyncFlags)
        EXPECT_EQ(flag, 1);
    const PartState& v = finale::test::State();
    for (int b = 0; b < finale::kBarCount; ++b)
        for (int k = 0; k < 6; ++k) {
            const bool near = k == 0 || k == 4 || k == 5;
            EXPECT_FLOAT_EQ(v.barVertices[6 * b + k].tu, near ? 7.25f : 8.25f) << b << "," << k;
        }
}

// ---------------------------------------------------------------- pixels

int Channel(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

bool Same(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
            return false;
    return true;
}

TEST_F(FinalePart, AtTwoFortyTwoTheSceneShowsOnlyInsideTheDisc) {
    // Show time 242 s: the tentacles at part time 32 s (disc radius 130), then the
    // finale at 1 s (mask half-size 143), as the driver runs them.
    ResetStandardRandom(1);
    tentacles::test::ResetEvents();
    tentacles::LoadPart(d.device);
    auto stencilEverywhere = [&](DWORD value) {
        d.device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, value);
    };
    // No part clears the stencil buffer here: the disc only grows over what the
    // box lattice left (never 5). The frames below set it all over, so each
    // tentacles frame starts from a stencil buffer without 5 again.
    auto tentaclesFrame = [&](float t) {
        stencilEverywhere(1);
        FrameInfo f{};
        f.PartTime = t;
        tentacles::UpdatePart(d.device, &f);
        tentacles::RenderPart(d.device);
    };
    auto finaleFrame = [&]() {
        Update(1.0f);
        finale::RenderPart(d.device);
    };
    // Trail pictures to draw with, from the frames before the disc.
    for (float t : {30.9f, 30.92f, 30.94f, 30.96f})
        tentaclesFrame(t);

    tentaclesFrame(32.0f);
    const std::vector<uint32_t> tentaclesOnly = d.ReadBackBuffer();
    tentaclesFrame(32.0f);
    finaleFrame();
    const std::vector<uint32_t> both = d.ReadBackBuffer();
    // The finale drawn everywhere over the same picture, and nowhere (its mask
    // alone, which is not under the stencil test).
    tentaclesFrame(32.0f);
    stencilEverywhere(5);
    finaleFrame();
    const std::vector<uint32_t> finaleEverywhere = d.ReadBackBuffer();
    tentaclesFrame(32.0f);
    stencilEverywhere(0);
    finaleFrame();
    const std::vector<uint32_t> maskOnly = d.ReadBackBuffer();
    ASSERT_EQ(both.size(), 640u * 480u);

    long inside = 0, insideWrong = 0, changed = 0, outside = 0, outsideWrong = 0;
    long beyondMask = 0, beyondMaskWrong = 0, rim = 0, rimFinale = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t i = static_cast<size_t>(y) * 640 + x;
            const float r = std::hypot(x - 320.0f, y - 240.0f);
            if (r < 129.0f) {
                ++inside;
                insideWrong += !Same(both[i], finaleEverywhere[i], 1);
                changed += !Same(finaleEverywhere[i], maskOnly[i], 2);
            } else if (r > 131.0f) {
                ++outside;
                outsideWrong += !Same(both[i], maskOnly[i], 1);
            }
            if (r >= 120.0f && r < 129.0f) {
                ++rim;
                rimFinale += !Same(both[i], maskOnly[i], 1);
            }
            if (std::abs(x - 320) > 145 || std::abs(y - 240) > 145) {
                ++beyondMask;
                beyondMaskWrong += !Same(both[i], tentaclesOnly[i], 1);
            }
        }
    EXPECT_EQ(insideWrong, 0) << "of " << inside << " pixels inside the disc";
    EXPECT_EQ(outsideWrong, 0) << "of " << outside << " pixels outside the disc";
    EXPECT_EQ(beyondMaskWrong, 0) << "of " << beyondMask << " pixels beyond the mask";
    // The finale really draws inside, right out to the rim.
    EXPECT_GT(changed, inside / 2);
    EXPECT_GT(rimFinale, rim / 2);
}

TEST_F(FinalePart, AtTwoEightyNineTheScreenIsBlack) {
    d.ClearAll(0xFFFFFFFF);
    for (float t : {47.0f, 47.5f, 48.0f}) {
        Update(t);
        finale::RenderPart(d.device);
    }
    const std::vector<uint32_t> pixels = d.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    long lit = 0;
    for (uint32_t p : pixels)
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_EQ(lit, 0);
    // Before the fade (and without the layers, which stay once set) it is not.
    finale::test::ResetLayers();
    Update(30.0f);
    finale::RenderPart(d.device);
    lit = 0;
    for (uint32_t p : d.ReadBackBuffer())
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 640 * 480 / 4);
}

// ---------------------------------------------------------------- the whole show

std::vector<uint8_t> ReadPng(const std::string& path, png_image* image) {
    *image = png_image{};
    image->version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(image, path.c_str()))
        return {};
    image->format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(*image));
    if (!png_image_finish_read(image, nullptr, rgb.data(), 0, nullptr))
        return {};
    return rgb;
}

TEST(FinaleShow, RunOnTheVirtualClockEndsByItselfAfter290Seconds) {
    // Frames 17 s apart, so that one lands at 289 s; a still asked for beyond the
    // next frame (306 s) is never reached, because the show closes by itself in
    // the first frame at or past 290 s.
    const std::string out =
        (std::filesystem::temp_directory_path() / ("lockstep-finale-" + std::to_string(::getpid())))
            .string();
    RunOptions options;
    options.kind = RunKind::kStills;
    options.stillTimesMs = {289000, 400000};
    options.outDir = out;
    options.stepMs = 17000;
    EXPECT_EQ(RunShow(options), 1) << "one still left unwritten";
    EXPECT_EQ(gDriver.ElapsedMs, 306000u);
    png_image image;
    const std::vector<uint8_t> rgb = ReadPng(out + "/frame_000289000.png", &image);
    ASSERT_FALSE(rgb.empty());
    long lit = 0;
    for (uint8_t c : rgb)
        lit += c != 0;
    EXPECT_EQ(lit, 0) << "the still at 289 s is black";
    EXPECT_FALSE(std::filesystem::exists(out + "/frame_000400000.png"));
    std::filesystem::remove_all(out);
}

}  // namespace
