// The box lattice: outlines, the walkers' random walks, the schedules of update
// (camera flights, flashes, heads, frames, caption, wipe) and, through the real
// device, the picture-in-picture view and the stencil band the wipe leaves for the
// tunnel part.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "math/matrix.h"
#include "math/random.h"
#include "parts/frame_info.h"
#include "parts/lattice_internal.h"
#include "parts/show_parts.h"
#include "tests/parts/filtering_device.h"
#include "tests/support/real_device.h"
#include "textures/texture_registry.h"

namespace {

using lattice::test::State;

// The tentacles part loads first and draws 22 tentacles x 2 points x 3
// components x 2 numbers.
constexpr int kTentacleDraws = 264;

// The tentacles' load draws first; then the lattice's.
void StartSequenceAsAtLoad() {
    // The 264 values thrown away matter only by their number. LoadPart's walks start with whatever
    // comes next in the sequence, so a different count here gives every walker a different path.
    ResetStandardRandom();
    for (int i = 0; i < kTentacleDraws; ++i)
        StandardRandom();
}

// Compares without a tolerance. Cell positions are multiples of 1.5, which a float holds exactly,
// so equal cells give equal points. An interpolated point that is merely close counts as
// different, which the check on resting heads relies on.
bool SamePoint(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The cell of a walk point, from its position 3c - 4.5.
void CellOf(const Vector3& p, int* c) {
    const float v[3] = {p.x, p.y, p.z};
    // Inverts the position formula: -7.5 gives (-7.5 + 4.5) / 3 = -1 and 7.5 gives 4. Rounding
    // maps a point off the grid to its nearest cell without complaint, so callers that must
    // exclude such points convert the cell back and compare.
    for (int i = 0; i < 3; ++i)
        c[i] = static_cast<int>(std::lround((v[i] + 4.5f) / 3.0f));
}

// ---------------------------------------------------------------- outlines

TEST(LatticeOutline, TwelveEdgesInTheirOrderAroundTheCentre) {
    struct Edge {
        int from[3];
        int to[3];
    };
    // Corners are given as signs that scale the half-size. With half-size 2 around (10, 20, 30),
    // the first edge runs from (8, 22, 28) to (12, 22, 28).
    const Edge edges[12] = {
        {{-1, 1, -1}, {1, 1, -1}}, {{-1, 1, 1}, {1, 1, 1}},     {{-1, -1, -1}, {1, -1, -1}},
        {{-1, -1, 1}, {1, -1, 1}}, {{1, -1, 1}, {1, 1, 1}},     {{-1, -1, 1}, {-1, 1, 1}},
        {{1, -1, -1}, {1, 1, -1}}, {{-1, -1, -1}, {-1, 1, -1}}, {{1, 1, -1}, {1, 1, 1}},
        {{-1, 1, -1}, {-1, 1, 1}}, {{1, -1, -1}, {1, -1, 1}},   {{-1, -1, -1}, {-1, -1, 1}},
    };
    // Two more vertices than the 24 an outline needs. All are filled with marker values first, so
    // a write past the end shows, and so does a colour or specular that the builder fails to set
    // to 0.
    D3DLVERTEX out[26];
    for (auto& v : out)
        v = D3DLVERTEX(D3DVECTOR{99, 99, 99}, 0xABCDEF01, 0x12345678, 7, 7);
    lattice::BuildBoxOutline(out, 2.0f, Vector3(10.0f, 20.0f, 30.0f));
    for (int e = 0; e < 12; ++e) {
        SCOPED_TRACE(e);
        const D3DLVERTEX& a = out[2 * e];
        const D3DLVERTEX& b = out[2 * e + 1];
        EXPECT_EQ(a.x, 10.0f + 2.0f * edges[e].from[0]);
        EXPECT_EQ(a.y, 20.0f + 2.0f * edges[e].from[1]);
        EXPECT_EQ(a.z, 30.0f + 2.0f * edges[e].from[2]);
        EXPECT_EQ(b.x, 10.0f + 2.0f * edges[e].to[0]);
        EXPECT_EQ(b.y, 20.0f + 2.0f * edges[e].to[1]);
        EXPECT_EQ(b.z, 30.0f + 2.0f * edges[e].to[2]);
        EXPECT_EQ(a.color, 0u);
        EXPECT_EQ(a.specular, 0u);
        EXPECT_EQ(b.color, 0u);
        EXPECT_EQ(b.specular, 0u);
    }
    // Exactly 24 vertices are written.
    EXPECT_EQ(out[24].x, 99.0f);
    EXPECT_EQ(out[24].color, 0xABCDEF01u);
}

// ---------------------------------------------------------------- walks

TEST(LatticeWalk, StepFromGeneratorValue) {
    struct Case {
        int r;
        int step;
    };
    // The values lie on both sides of the multiples of 32767 / 5 = 6553.4: 6553 is still step 0
    // and 6554 is step 1, 19660 is step 2 and 19661 is step 3. Only at 32767 does the quotient
    // reach 5.
    const Case cases[] = {{0, 0},     {6553, 0},  {6554, 1},  {13106, 1}, {19660, 2},
                          {19661, 3}, {26213, 3}, {26214, 4}, {32766, 4}, {32767, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(lattice::WalkStep(c.r), c.step) << "r = " << c.r;
}

TEST(LatticeWalk, CellsSitInTheGaps) {
    // Box centres lie at 3i - 6, so cell 0 at -4.5 is midway between the boxes at -6 and -3. Cells
    // -1 and 4, at -7.5 and 7.5, lie just outside the outermost boxes, whose faces end at -7 and
    // 7.
    const Vector3 p = lattice::CellPosition(-1, 0, 4);
    EXPECT_EQ(p.x, -7.5f);
    EXPECT_EQ(p.y, -4.5f);
    EXPECT_EQ(p.z, 7.5f);
}

// The generator from its default seed begins 41, 18467, 6334, 26500, 19169,
// 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961: steps x+1,
// z-1, x+1, y-1, then z-1 twice out of range, x-1, y-1 twice out of range, y+1,
// x+1, y-1, then y+1 straight back (drawn again), z-1 out of range, x-1.
TEST(LatticeWalk, FollowsTheGeneratorWithItsRejections) {
    ResetStandardRandom();
    Vector3 points[10];
    // The first point is the start cell and takes no number, so ten points need nine steps. Six
    // draws are rejected on the way (two, two, one and one), which makes the 15 numbers; a
    // rejected draw is replaced by the next one and adds no point.
    lattice::RandomWalk(points, 0, 0, 0, 10);
    const int cells[10][3] = {{0, 0, 0},   {1, 0, 0},  {1, 0, -1}, {2, 0, -1},  {2, -1, -1},
                              {1, -1, -1}, {1, 0, -1}, {2, 0, -1}, {2, -1, -1}, {1, -1, -1}};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(
            SamePoint(points[i], lattice::CellPosition(cells[i][0], cells[i][1], cells[i][2])));
    }
    // 15 numbers were taken.
    EXPECT_EQ(StandardRandom(), 491);
}

TEST(LatticeWalk, ShortWalksDrawNothing) {
    ResetStandardRandom();
    Vector3 points[2] = {Vector3(99.0f), Vector3(99.0f)};
    lattice::RandomWalk(points, 2, 3, 1, 1);
    EXPECT_TRUE(SamePoint(points[0], lattice::CellPosition(2, 3, 1)));
    EXPECT_EQ(points[1].x, 99.0f);
    // A walk of no points must not touch the generator either. The value 41 below is the first of
    // the default sequence, so it shows that neither this call nor the one-point walk took a
    // number.
    lattice::RandomWalk(points, 2, 3, 1, 0);
    EXPECT_EQ(StandardRandom(), 41);
}

TEST(LatticeWalk, StaysInRangeStepsOnceAndNeverTurnsStraightBack) {
    for (uint32_t seed = 1; seed < 41; ++seed) {
        ResetStandardRandom(seed);
        for (int n = 0; n < 60; ++n) {
            Vector3 points[lattice::kWalkPoints];
            // The same start cells as the part uses for its walkers. They lie in 0 to 3 on each
            // axis, while the walk itself may go one cell further on both sides, to -1 and 4.
            lattice::RandomWalk(points, (2 * n) % 4, n % 4, (3 * n) % 4, lattice::kWalkPoints);
            int cells[lattice::kWalkPoints][3];
            for (int i = 0; i < lattice::kWalkPoints; ++i) {
                CellOf(points[i], cells[i]);
                // Converting back proves that the point lies exactly on a cell. Without this, the
                // rounding in CellOf could hide a small offset and the cell checks below would
                // still pass.
                ASSERT_TRUE(SamePoint(points[i],
                                      lattice::CellPosition(cells[i][0], cells[i][1], cells[i][2])))
                    << "seed " << seed << " walker " << n << " point " << i;
                for (int c = 0; c < 3; ++c) {
                    ASSERT_GE(cells[i][c], -1);
                    ASSERT_LE(cells[i][c], 4);
                }
            }
            for (int i = 1; i < lattice::kWalkPoints; ++i) {
                // Sums the cell differences over the three axes. A sum of 1 means one axis changed
                // by one cell; standing still gives 0 and a diagonal move gives 2 or more.
                int moved = 0;
                for (int c = 0; c < 3; ++c)
                    moved += std::abs(cells[i][c] - cells[i - 1][c]);
                ASSERT_EQ(moved, 1) << "seed " << seed << " walker " << n << " point " << i;
                // Since each move is one cell long, turning straight back is the same as landing
                // on the point two before. The first two points have no such predecessor.
                if (i >= 2) {
                    ASSERT_FALSE(SamePoint(points[i], points[i - 2]))
                        << "seed " << seed << " walker " << n << " point " << i;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- the part on a device

// A white full-screen quad drawn only where the stencil holds 1: what a part
// drawn after the lattice (the tunnel) can show there.
void DrawWhiteWhereStencilIsOne(IDirect3DDevice7* d) {
    d->BeginScene();
    d->SetTexture(0, nullptr);
    // Depth testing is off so that the depth values left by the lattice can't hide the quad, and
    // blending is off so that a pixel that passes becomes exactly white. The tests compare against
    // 0xFFFFFF without tolerance.
    d->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_EQUAL);
    d->SetRenderState(D3DRENDERSTATE_STENCILREF, 1);
    // The full mask compares the whole stencil value with 1. A value such as 5, which also has its
    // lowest bit set, does not pass.
    d->SetRenderState(D3DRENDERSTATE_STENCILMASK, 0xFFFFFFFF);
    // Keeping the value in all three outcomes makes this a pure probe: drawing the quad leaves the
    // stencil buffer as the lattice left it.
    d->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP);
    // The vertices are already in screen coordinates, so transforms left by the lattice have no
    // effect on them. The strip starts bottom left, top left, bottom right, which is clockwise on
    // the screen.
    D3DTLVERTEX quad[4] = {
        D3DTLVERTEX(D3DVECTOR{0, 480, 0.5f}, 0.5f, 0xFFFFFFFF, 0, 0, 1),
        D3DTLVERTEX(D3DVECTOR{0, 0, 0.5f}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX(D3DVECTOR{640, 480, 0.5f}, 0.5f, 0xFFFFFFFF, 0, 1, 1),
        D3DTLVERTEX(D3DVECTOR{640, 0, 0.5f}, 0.5f, 0xFFFFFFFF, 0, 1, 0),
    };
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
    d->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE);
    d->EndScene();
}

// Gives each test its own device with a freshly loaded lattice whose walks are the ones of the
// real show. The part keeps its state outside the fixture, where State() reads it, so setup and
// teardown must clean up around it or one test would see the flags and textures of another.
class LatticePart : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(real.ok()) << real.failure();
        // Release comes before the reset, while the state still holds what an earlier load left
        // there. The reset then clears flags such as wipeOn and captionOn, which updates set but
        // do not clear.
        lattice::ReleasePart(real.device);
        lattice::test::ResetState();
        // Must come directly before LoadPart, which draws the walks from the generator. A draw in
        // between would shift every path.
        StartSequenceAsAtLoad();
        lattice::LoadPart(real.device);
    }
    void TearDown() override {
        lattice::ReleasePart(real.device);
        ReleaseTextures();
    }
    void UpdateAt(float t) {
        // Only the part time changes from call to call. Tests may also go back in time, but layers
        // that stay set once reached keep their flags, so the order of calls within a test
        // matters.
        frame.PartTime = t;
        lattice::UpdatePart(real.device, &frame);
    }

    using Skip = test_support::SkipDraw;
    // The frame at part time t, whole or without the draws skip picks. Each render
    // follows its own update, since a render leaves transforms for the next part.
    std::vector<uint32_t> RenderAt(float t, const Skip& skip) {
        // A null skip draws the whole frame; otherwise draws for which skip returns true are left
        // out. Comparing two such frames at the same time shows which pixels the omitted draws are
        // responsible for.
        UpdateAt(t);
        return test_support::RenderWithout(real, lattice::RenderPart, skip);
    }

    test_support::RealDevice real;
    FrameInfo frame = {};
};

TEST_F(LatticePart, WalksAreTheGeneratorsAfterTheTentacles) {
    // The same walks again from the same sequence.
    StartSequenceAsAtLoad();
    // The walkers must be replayed in their order. Rejected draws make the count of numbers per
    // walk vary, so walker n starts at a place in the sequence that depends on all walkers before
    // it.
    for (int n = 0; n < lattice::kWalkerCount; ++n) {
        Vector3 expected[lattice::kWalkPoints];
        lattice::RandomWalk(expected, (2 * n) % 4, n % 4, (3 * n) % 4, lattice::kWalkPoints);
        for (int i = 0; i < lattice::kWalkPoints; ++i)
            ASSERT_TRUE(SamePoint(State().paths[n][i], expected[i])) << n << ", " << i;
    }
    // A second load from the same start gives the same walks.
    std::vector<Vector3> first(&State().paths[0][0],
                               &State().paths[0][0] + lattice::kWalkerCount * lattice::kWalkPoints);
    // The paths were copied into first beforehand, because the second load writes over them in the
    // shared state.
    lattice::ReleasePart(real.device);
    StartSequenceAsAtLoad();
    lattice::LoadPart(real.device);
    for (int n = 0; n < lattice::kWalkerCount; ++n)
        for (int i = 0; i < lattice::kWalkPoints; ++i)
            ASSERT_TRUE(SamePoint(State().paths[n][i], first[n * lattice::kWalkPoints + i]));
    // Walker 5 starts in cell (2, 1, 3).
    EXPECT_TRUE(SamePoint(State().paths[5][0], lattice::CellPosition(2, 1, 3)));
}

TEST_F(LatticePart, BoxesAndOutlinesOnTheThreeUnitGrid) {
    struct Case {
        int i, j, k;
    };
    const Case cases[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {2, 3, 4}, {4, 4, 4}};
    for (const Case& c : cases) {
        // The last index runs fastest. Box (2, 3, 4) is number 50 + 15 + 4 = 69 with its centre at
        // (0, 3, 6), its 36 face vertices start at 2484 and its 24 outline vertices at 1656.
        const int box = 25 * c.i + 5 * c.j + c.k;
        SCOPED_TRACE(box);
        const float cx = 3.0f * c.i - 6.0f, cy = 3.0f * c.j - 6.0f, cz = 3.0f * c.k - 6.0f;
        // Vertex 0 of a box is its (-, +, -) corner, vertex 35 its (+, -, +).
        const D3DVERTEX& first = State().boxes[box * 36];
        const D3DVERTEX& last = State().boxes[box * 36 + 35];
        EXPECT_FLOAT_EQ(first.x, cx - 1.0f);
        EXPECT_FLOAT_EQ(first.y, cy + 1.0f);
        EXPECT_FLOAT_EQ(first.z, cz - 1.0f);
        EXPECT_FLOAT_EQ(last.x, cx + 1.0f);
        EXPECT_FLOAT_EQ(last.y, cy - 1.0f);
        EXPECT_FLOAT_EQ(last.z, cz + 1.0f);
        // Outline pair 0 runs from (-, +, -) to (+, +, -) at half-size 1.1.
        const D3DLVERTEX& a = State().outlines[box * 24];
        const D3DLVERTEX& b = State().outlines[box * 24 + 1];
        // The outline lies 0.1 outside the box faces, which are at half-size 1, so its lines do
        // not coincide with the faces in depth.
        EXPECT_FLOAT_EQ(a.x, cx - 1.1f);
        EXPECT_FLOAT_EQ(a.y, cy + 1.1f);
        EXPECT_FLOAT_EQ(a.z, cz - 1.1f);
        EXPECT_FLOAT_EQ(b.x, cx + 1.1f);
    }
    // The room is a box of half-size 15 with the same corner order as the small ones. It encloses
    // both the lattice, which ends at 7.1 with its outlines, and the orbit camera at distance 14.
    EXPECT_FLOAT_EQ(State().room[0].x, -15.0f);
    EXPECT_FLOAT_EQ(State().room[35].z, 15.0f);
}

TEST_F(LatticePart, PictureInPictureViewportAndFrameCentre) {
    const D3DVIEWPORT7& v = State().pipViewport;
    EXPECT_EQ(v.dwX, 383u);
    EXPECT_EQ(v.dwY, 287u);
    EXPECT_EQ(v.dwWidth, 192u);
    EXPECT_EQ(v.dwHeight, 144u);
    EXPECT_EQ(v.dvMinZ, 0.0f);
    EXPECT_EQ(v.dvMaxZ, 1.0f);
    // The frame shares its centre with the view: 383 + 192 / 2 = 479 and 287 + 144 / 2 = 359. The
    // settled frame of 212 x 164 therefore extends 10 pixels beyond the view on each side.
    EXPECT_EQ(State().frameCentreX, 479.0f);
    EXPECT_EQ(State().frameCentreY, 359.0f);
    EXPECT_EQ(State().screenWidth, 640.0f);
    EXPECT_EQ(State().screenHeight, 480.0f);
}

TEST_F(LatticePart, WalkerHeadsMoveOneSegmentASecondThenRest) {
    UpdateAt(0.5f);
    for (int n = 0; n < lattice::kWalkerCount; ++n) {
        const Vector3& p0 = State().paths[n][0];
        const Vector3& p1 = State().paths[n][1];
        EXPECT_FLOAT_EQ(State().heads[n].x, 0.5f * (p0.x + p1.x)) << n;
        EXPECT_FLOAT_EQ(State().heads[n].y, 0.5f * (p0.y + p1.y)) << n;
        EXPECT_FLOAT_EQ(State().heads[n].z, 0.5f * (p0.z + p1.z)) << n;
    }
    // The whole part of the time selects the segment and the fraction is the position along it: at
    // 3.25 s a head is a quarter of the way from point 3 to point 4.
    UpdateAt(3.25f);
    for (int n = 0; n < lattice::kWalkerCount; ++n) {
        const Vector3& p3 = State().paths[n][3];
        const Vector3& p4 = State().paths[n][4];
        EXPECT_FLOAT_EQ(State().heads[n].x, p3.x + 0.25f * (p4.x - p3.x)) << n;
        EXPECT_FLOAT_EQ(State().heads[n].y, p3.y + 0.25f * (p4.y - p3.y)) << n;
        EXPECT_FLOAT_EQ(State().heads[n].z, p3.z + 0.25f * (p4.z - p3.z)) << n;
    }
    // The last segment ends at 29 s. A thousandth of a second earlier a head is at most 0.003 from
    // its end, hence the tolerance there. From 29 s on it must be the last point itself, also at
    // times with no segment left to read.
    for (float t : {28.999f, 29.0f, 31.5f, 36.9f}) {
        UpdateAt(t);
        for (int n = 0; n < lattice::kWalkerCount; ++n) {
            const Vector3& last = State().paths[n][lattice::kWalkPoints - 1];
            if (t < 29.0f) {
                EXPECT_NEAR(State().heads[n].x, last.x, 0.01f);
                continue;
            }
            EXPECT_TRUE(SamePoint(State().heads[n], last)) << "t " << t << " walker " << n;
        }
    }
}

TEST_F(LatticePart, FlashAtEachCut) {
    struct Case {
        float t;
        bool on;
        uint32_t alpha;
    };
    // A flash fades as trunc(255 * (1 - s)), with s the seconds since the cut: 21.25 s is 0.75 s
    // after the cut at 20.5 s, so 63.75 becomes 63. It is off at the exact time of a later cut, as
    // the rows at 7.0, 10.5, 20.5, 26.0 and 31.0 show, but on at 0.
    const Case cases[] = {
        {0.0f, true, 255}, {0.5f, true, 127},  {0.999f, true, 0}, {1.0f, false, 0},
        {6.9f, false, 0},  {7.0f, false, 0},   {7.5f, true, 127}, {8.0f, false, 0},
        {10.5f, false, 0}, {11.0f, true, 127}, {20.5f, false, 0}, {21.25f, true, 63},
        {26.0f, false, 0}, {26.5f, true, 127}, {31.0f, false, 0}, {31.5f, true, 127},
        {32.0f, false, 0}, {35.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        UpdateAt(c.t);
        EXPECT_EQ(State().flashOn != 0, c.on);
        if (!c.on)
            continue;
        EXPECT_EQ(State().flashAlpha, c.alpha);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(State().flashQuad[v].color, (c.alpha << 24) | 0x00FFFFFFu);
    }
}

TEST_F(LatticePart, CameraFlightsAndTheirCuts) {
    struct Case {
        float t;
        Vector3 eye, target;
    };
    // Eye and target move together, so the viewing direction stays fixed during a straight flight.
    // In the first one both gain 2.5 a second in x and y, from -12.5 to -7.5 after 2 s, with the
    // target 18 ahead on both axes. The rows at 7.0 and 20.5 already have the new flight's start,
    // although the flash is still off then.
    const Case cases[] = {
        {0.0f, {-12.5f, -12.5f, -4.5f}, {5.5f, 5.5f, -4.5f}},
        {2.0f, {-7.5f, -7.5f, -4.5f}, {10.5f, 10.5f, -4.5f}},
        {7.0f, {-1.5f, 1.5f, -12.0f}, {-1.5f, 1.5f, 10.0f}},
        {9.0f, {-1.5f, 1.5f, -2.0f}, {-1.5f, 1.5f, 20.0f}},
        {20.5f, {-1.5f, -12.5f, 0.0f}, {-1.5f, 10.0f, 0.0f}},
        {22.5f, {-1.5f, -6.5f, 0.0f}, {-1.5f, 16.0f, 0.0f}},
        {27.0f, {-8.5f, 1.5f, -8.5f}, {10.0f, 1.5f, 10.0f}},
        {33.0f, {-4.5f, -4.5f, 1.5f}, {13.5f, 13.5f, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        UpdateAt(c.t);
        EXPECT_NEAR(State().eye.x, c.eye.x, 1e-4f);
        EXPECT_NEAR(State().eye.y, c.eye.y, 1e-4f);
        EXPECT_NEAR(State().eye.z, c.eye.z, 1e-4f);
        EXPECT_NEAR(State().target.x, c.target.x, 1e-4f);
        EXPECT_NEAR(State().target.y, c.target.y, 1e-4f);
        EXPECT_NEAR(State().target.z, c.target.z, 1e-4f);
    }
    // From 10.5 s to 20.5 s the camera orbits the centre at distance 14.
    for (float t : {10.5f, 15.0f, 20.4f}) {
        UpdateAt(t);
        EXPECT_NEAR(Length(State().eye), 14.0f, 1e-3f) << t;
        EXPECT_EQ(Length(State().target), 0.0f) << t;
    }
    // Exactly at 31 s no flight holds the clock: the camera stays where it was.
    UpdateAt(30.5f);
    // A copy, since the next update works on the same state. The update at 30.5 s first puts the
    // camera somewhere known; the one at 31 s must then leave the eye alone.
    const Vector3 before = State().eye;
    UpdateAt(31.0f);
    EXPECT_TRUE(SamePoint(State().eye, before));
}

TEST_F(LatticePart, OrbitCameraAndLights) {
    UpdateAt(0.0f);
    // At 0 s nothing has turned: the orbit eye and the three lights sit at (0, 0, 14),
    // the lights pointing along their base directions.
    EXPECT_NEAR(State().orbitEye.x, 0.0f, 1e-6f);
    EXPECT_NEAR(State().orbitEye.z, 14.0f, 1e-6f);
    // The three directions lie in the xz plane about 120 degrees apart. Their length is not
    // exactly 1: (-0.86, 0, -0.5) measures about 0.995, so the comparison below normalises them
    // first, as the light's own direction has unit length.
    const float base[3][3] = {{0, 0, 1}, {-0.86f, 0, -0.5f}, {0.86f, 0, -0.5f}};
    const float diffuse[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        D3DLIGHT7 light;
        ASSERT_EQ(real.device->GetLight(n, &light), D3D_OK);
        EXPECT_EQ(light.dltType, D3DLIGHT_SPOT);
        EXPECT_EQ(light.dcvDiffuse.r, diffuse[n][0]);
        EXPECT_EQ(light.dcvDiffuse.g, diffuse[n][1]);
        EXPECT_EQ(light.dcvDiffuse.b, diffuse[n][2]);
        EXPECT_EQ(light.dvRange, 40.0f);
        EXPECT_FLOAT_EQ(light.dvTheta, 0.4712385f);
        // Phi is the outer cone of the spot and twice theta, the inner one. Direct3D requires
        // theta to be no larger than phi.
        EXPECT_FLOAT_EQ(light.dvPhi, 0.942477f);
        EXPECT_FLOAT_EQ(light.dvAttenuation1, 0.02f);
        EXPECT_NEAR(light.dvPosition.z, 14.0f, 1e-5f);
        const Vector3 d = Normalize(Vector3(base[n][0], base[n][1], base[n][2]));
        EXPECT_NEAR(light.dvDirection.x, d.x, 1e-5f);
        EXPECT_NEAR(light.dvDirection.y, d.y, 1e-5f);
        EXPECT_NEAR(light.dvDirection.z, d.z, 1e-5f);
    }
    UpdateAt(12.0f);
    EXPECT_NEAR(Length(State().orbitEye), 14.0f, 1e-3f);
    D3DLIGHT7 light;
    real.device->GetLight(2, &light);
    // The lights travel with the orbit eye, so position and eye must agree after the orbit has
    // turned. The length check that follows confirms that turning the direction does not stretch
    // it.
    EXPECT_FLOAT_EQ(light.dvPosition.x, State().orbitEye.x);
    EXPECT_NEAR(std::sqrt(light.dvDirection.x * light.dvDirection.x +
                          light.dvDirection.y * light.dvDirection.y +
                          light.dvDirection.z * light.dvDirection.z),
                1.0f, 1e-5f);
}

TEST_F(LatticePart, OutlineBrightnessPulses) {
    struct Case {
        float t;
        uint32_t alpha;
    };
    // trunc((sin 2t + 3) * 30)
    const Case cases[] = {
        {0.0f, 90}, {0.25f, 104}, {0.7853982f, 120}, {1.0f, 117}, {2.3561945f, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        UpdateAt(c.t);
        EXPECT_EQ(State().outlineAlpha, c.alpha);
        // Samples both ends and the middle of the array: 125 boxes with 24 vertices each give
        // 3000, so 2999 is the last.
        for (int v : {0, 1, 1500, 2999})
            EXPECT_EQ(State().outlines[v].color, (c.alpha << 24) | 0x00FFFFFFu);
    }
}

TEST_F(LatticePart, FramesZoomInThenSettle) {
    struct Case {
        float t;
        bool pip, zoom;
        float frameW, frameH, zoomW, zoomH;
    };
    // Both sizes start at 412 x 314 and shrink by 100 and 75 a second. The frame stops at 212 x
    // 164 after 2 s, when the inner view appears, while the zoom size goes on: at 2.5 s it is 412
    // - 250 = 162 by 314 - 187.5 = 126.5. Zeros in the later rows are placeholders, as the zoom
    // sizes are not compared once the zoom is off.
    const Case cases[] = {
        {0.0f, false, true, 412.0f, 314.0f, 412.0f, 314.0f},
        {1.0f, false, true, 312.0f, 239.0f, 312.0f, 239.0f},
        {1.99f, false, true, 213.0f, 164.75f, 213.0f, 164.75f},
        {2.0f, true, true, 212.0f, 164.0f, 212.0f, 164.0f},
        {2.5f, true, true, 212.0f, 164.0f, 162.0f, 126.5f},
        {4.0f, true, false, 212.0f, 164.0f, 0.0f, 0.0f},
        {20.0f, true, false, 212.0f, 164.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        UpdateAt(c.t);
        EXPECT_EQ(State().pipOn != 0, c.pip);
        EXPECT_EQ(State().zoomOn != 0, c.zoom);
        EXPECT_NEAR(State().frameWidth, c.frameW, 1e-3f);
        EXPECT_NEAR(State().frameHeight, c.frameH, 1e-3f);
        if (c.zoom) {
            EXPECT_NEAR(State().zoomWidth, c.zoomW, 1e-3f);
            EXPECT_NEAR(State().zoomHeight, c.zoomH, 1e-3f);
        }
    }
}

TEST_F(LatticePart, CaptionSlidesAndKeepsItsLastValues) {
    UpdateAt(12.0f);
    EXPECT_EQ(State().captionOn, 0);
    UpdateAt(13.0f);
    EXPECT_EQ(State().captionOn, 0);
    UpdateAt(14.5f);
    EXPECT_EQ(State().captionOn, 1);
    // The caption moves 20 pixels a second from 200 at 13 s, so 1.5 s later it is at 230. Its
    // alpha there is sin(1.5 * 0.6283) * 200 = 161.8, cut to 161.
    EXPECT_FLOAT_EQ(State().captionX, 230.0f);
    EXPECT_EQ(State().captionAlpha, 161);
    UpdateAt(17.9f);
    EXPECT_FLOAT_EQ(State().captionX, 298.0f);
    // trunc(sin(4.9 * 0.6283) * 200)
    const int32_t alpha = State().captionAlpha;
    EXPECT_EQ(alpha, 12);
    // Well after the slide the caption is still on and keeps the values of the last update within
    // it. They come from 17.9 s only because that update ran just before.
    UpdateAt(25.0f);
    EXPECT_EQ(State().captionOn, 1);
    EXPECT_FLOAT_EQ(State().captionX, 298.0f);
    EXPECT_EQ(State().captionAlpha, alpha);
}

TEST_F(LatticePart, WipeBandEdges) {
    UpdateAt(33.9f);
    EXPECT_EQ(State().wipeOn, 0);
    UpdateAt(34.0f);
    EXPECT_EQ(State().wipeOn, 0);
    UpdateAt(35.5f);
    ASSERT_EQ(State().wipeOn, 1);
    // At this time the band is 1240 pixels wide and most of it has already come in from the left.
    // Its right edge at 619.38 is the leading one.
    const float left = -620.62f, right = 619.38f;
    const float x[4] = {left, left, right, right};
    const float y[4] = {480.0f, 0.0f, 480.0f, 0.0f};
    for (int v = 0; v < 4; ++v) {
        EXPECT_NEAR(State().wipeQuad[v].sx, x[v], 0.01f) << v;
        EXPECT_EQ(State().wipeQuad[v].sy, y[v]) << v;
        EXPECT_EQ(State().wipeQuad[v].color, 0x00000000u) << v;
    }
    // Rendering moves the band 300 pixels back for the stencil pass.
    real.ClearAll(0);
    // The render writes the moved positions into the shared state, so the checks on the unmoved
    // band have to come before it.
    lattice::RenderPart(real.device);
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR(State().wipeQuad[v].sx, x[v] - 300.0f, 0.01f) << v;
    EXPECT_NEAR(State().wipeQuad[0].sx, -920.62f, 0.01f);
    EXPECT_NEAR(State().wipeQuad[2].sx, 319.38f, 0.01f);
    // The flag stays set once set.
    UpdateAt(33.0f);
    EXPECT_EQ(State().wipeOn, 1);
}

TEST_F(LatticePart, ZoomFramesClampToTheSettledSize) {
    UpdateAt(2.5f);
    std::vector<std::pair<float, float>> sizes;
    // The surface pointer identifies the frame's draws: the filter below compares it with the
    // texture bound at each draw.
    IDirectDrawSurface7* frameTexture = FindTexture("data\\textures\\ramka.jpg");
    ASSERT_NE(frameTexture, nullptr);
    test_support::FilteringDevice filter(real.device);
    filter.skip = [&](const test_support::FilteringDevice& d, DWORD fvf, const void* vertices,
                      DWORD count) {
        if (fvf == D3DFVF_TLVERTEX && d.texture == frameTexture && count == 4) {
            const auto* quad = static_cast<const D3DTLVERTEX*>(vertices);
            // Corner 0 is the top left and corner 3 the bottom right of this quad, so their
            // difference is its size and their mean its centre.
            sizes.emplace_back(quad[3].sx - quad[0].sx, quad[3].sy - quad[0].sy);
            EXPECT_FLOAT_EQ(0.5f * (quad[3].sx + quad[0].sx), 479.0f);
            EXPECT_FLOAT_EQ(0.5f * (quad[3].sy + quad[0].sy), 359.0f);
        }
        // Nothing is left out; the hook is used only to record what is drawn.
        return false;
    };
    lattice::RenderPart(&filter);
    // Ten zoom frames and then the settled one. This is fatal on failure because the checks below
    // index the list up to 10.
    ASSERT_EQ(sizes.size(), 11u);
    for (int o = 1; o <= 10; ++o) {
        SCOPED_TRACE(o);
        // Each size starts from the zoom size at 2.5 s and grows by 10 per frame, but not below
        // the settled one. The width is held at 212 up to frame 5 and is 222 at frame 6; the
        // height is held at 164 up to frame 3 and is 166.5 at frame 4.
        EXPECT_FLOAT_EQ(sizes[o - 1].first, std::fmax(162.0f + 10.0f * o, 212.0f));
        EXPECT_FLOAT_EQ(sizes[o - 1].second, std::fmax(126.5f + 10.0f * o, 164.0f));
    }
    EXPECT_FLOAT_EQ(sizes[10].first, 212.0f);
    EXPECT_FLOAT_EQ(sizes[10].second, 164.0f);
}

// ---------------------------------------------------------------- pixels

using Frame = std::vector<uint32_t>;

uint32_t Rgb(uint32_t p) {
    // Drops the top byte, which is not part of the visible colour, so that comparisons see only
    // red, green and blue.
    return p & 0x00FFFFFFu;
}

bool Inside(int x, int y, int left, int top, int right, int bottom) {
    // Right and bottom are exclusive, so a view at 383 with width 192 is passed as 383 to 575.
    return x >= left && x < right && y >= top && y < bottom;
}

TEST_F(LatticePart, PictureInPictureHoldsTheOrbitViewAndItsFrame) {
    // At 6 s the inner view and its frame have settled, and no flash, zoom, caption or wipe is on.
    // A difference between two of these frames can then come only from the draws left out.
    const Frame whole = RenderAt(6.0f, nullptr);
    ASSERT_EQ(whole.size(), 640u * 480u);
    const Frame noOrbit = RenderAt(
        6.0f, [](const test_support::FilteringDevice& d, DWORD) { return d.viewport.dwX != 0; });
    IDirectDrawSurface7* frameTexture = FindTexture("data\\textures\\ramka.jpg");
    ASSERT_NE(frameTexture, nullptr);
    const Frame noFrame =
        RenderAt(6.0f, [frameTexture](const test_support::FilteringDevice& d, DWORD fvf) {
            return fvf == D3DFVF_TLVERTEX && d.texture == frameTexture;
        });

    // The orbit view changes pixels only inside (383, 287, 192, 144), and most of them.
    int orbitInside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t i = static_cast<size_t>(y) * 640 + x;
            const bool differs = Rgb(whole[i]) != Rgb(noOrbit[i]);
            if (Inside(x, y, 383, 287, 575, 431)) {
                orbitInside += differs;
            } else {
                ASSERT_FALSE(differs) << "orbit view drawn at " << x << ", " << y;
            }
        }
    EXPECT_GT(orbitInside, 192 * 144 / 2);

    // The frame, 212 x 164 around (479, 359), shows in the 10-pixel ring around the
    // view and nowhere else.
    int ring = 0, ringShown = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t i = static_cast<size_t>(y) * 640 + x;
            const bool differs = Rgb(whole[i]) != Rgb(noFrame[i]);
            if (Inside(x, y, 383, 287, 575, 431)) {
                ASSERT_FALSE(differs) << "frame over the orbit view at " << x << ", " << y;
            } else if (Inside(x, y, 372, 276, 586, 442)) {
                // The counted ring reaches one pixel beyond the frame's nominal edges at 373, 277,
                // 585 and 441, which leaves room for how edge pixels are rasterised.
                ++ring;
                ringShown += differs;
            } else {
                ASSERT_FALSE(differs) << "frame drawn at " << x << ", " << y;
            }
        }
    EXPECT_GT(ringShown, ring / 4);
}

// After the lattice at 35.5 s, a white quad drawn where the stencil holds 1 stands
// in for the tunnel part.
TEST_F(LatticePart, WipeLeavesTheStencilBandBehindTheBlackBand) {
    UpdateAt(35.5f);
    // Without its two wipe draws (the last two screen quads while the wipe is on).
    int tlDraws = 0;
    // A counting pass that draws everything and discards the picture. The next pass needs the
    // total to know which screen quads are the last two.
    RenderAt(35.5f, [&](const test_support::FilteringDevice&, DWORD fvf) {
        tlDraws += fvf == D3DFVF_TLVERTEX;
        return false;
    });
    int seen = 0;
    const Frame unwiped = RenderAt(35.5f, [&](const test_support::FilteringDevice&, DWORD fvf) {
        if (fvf != D3DFVF_TLVERTEX)
            return false;
        // Counts the screen quads as they come and leaves out the last two: with a total of 7, the
        // sixth and seventh exceed 5. This depends on both passes issuing the same draws in the
        // same order.
        return ++seen > tlDraws - 2;
    });

    UpdateAt(35.5f);
    real.ClearAll(0x00000000);
    lattice::RenderPart(real.device);
    // Has to be read before the white quad is drawn, which overwrites the picture wherever the
    // stencil holds 1.
    const Frame lattice = real.ReadBackBuffer();
    DrawWhiteWhereStencilIsOne(real.device);
    const Frame through = real.ReadBackBuffer();
    ASSERT_EQ(through.size(), 640u * 480u);
    ASSERT_EQ(unwiped.size(), 640u * 480u);

    for (int y = 0; y < 480; y += 3) {
        for (int x = 0; x < 640; ++x) {
            const size_t i = static_cast<size_t>(y) * 640 + x;
            // Column 319 is left out of both comparisons, because the stencil band ends inside it,
            // at 319.38.
            if (x <= 318) {
                ASSERT_EQ(Rgb(through[i]), 0x00FFFFFFu) << "no stencil 1 at " << x << ", " << y;
            } else if (x >= 320) {
                ASSERT_EQ(Rgb(through[i]), Rgb(lattice[i])) << "stencil 1 at " << x << ", " << y;
            }
            // The band is opaque black behind its soft leading edge.
            if (x >= 320 && x <= 360) {
                ASSERT_EQ(Rgb(lattice[i]), 0u) << "band not black at " << x << ", " << y;
            }
            // Right of the band the lattice is untouched.
            if (x >= 621) {
                // The black band ends at 619.38, so from column 621 on there is at least a pixel
                // of margin and the frame must match the one drawn without the wipe.
                ASSERT_EQ(Rgb(lattice[i]), Rgb(unwiped[i])) << "wipe drawn at " << x << ", " << y;
            }
        }
    }
    // The lattice itself is not black where the band now lies.
    int lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 320; x <= 360; ++x)
            lit += Rgb(unwiped[static_cast<size_t>(y) * 640 + x]) != 0;
    // Guards the check for black above, which would also pass if the lattice were dark there
    // anyway. More than half of the 41 x 480 pixels must be lit without the wipe.
    EXPECT_GT(lit, 41 * 480 / 2);
}

// At 169.5 s the lattice (35.5 s into its part) renders first, then the tunnel
// part (1.5 s into its own), which does not clear the screen and draws only where
// the wipe left stencil 1.
TEST_F(LatticePart, TunnelShowsOnlyThroughTheStencilBand) {
    tunnel::ReleasePart(real.device);
    tunnel::LoadPart(real.device);
    const Frame latticeOnly = RenderAt(35.5f, nullptr);
    UpdateAt(35.5f);
    real.ClearAll(0x00000000);
    lattice::RenderPart(real.device);
    FrameInfo tunnelFrame = {};
    tunnelFrame.PartTime = 1.5f;
    // The tunnel has to come after the lattice's render, since that is what leaves the stencil
    // band the tunnel is confined to.
    tunnel::UpdatePart(real.device, &tunnelFrame);
    tunnel::RenderPart(real.device);
    const Frame both = real.ReadBackBuffer();
    // Released here because the fixture's teardown releases only the lattice, and before the
    // assertions, since a failing one would leave the test early.
    tunnel::ReleasePart(real.device);
    ASSERT_EQ(both.size(), 640u * 480u);
    ASSERT_EQ(latticeOnly.size(), 640u * 480u);

    int tunnelShown = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t i = static_cast<size_t>(y) * 640 + x;
            if (x <= 319) {
                tunnelShown += Rgb(both[i]) != Rgb(latticeOnly[i]);
                continue;
            }
            ASSERT_EQ(Rgb(both[i]), Rgb(latticeOnly[i])) << "tunnel drawn at " << x << ", " << y;
            if (x <= 360) {
                ASSERT_EQ(Rgb(both[i]), 0u) << "band not black at " << x << ", " << y;
            }
        }
    // Without this the test would pass with a tunnel that draws nothing. A quarter of the 320 x
    // 480 pixels left of the edge is 38400.
    EXPECT_GT(tunnelShown, 320 * 480 / 4);
}

// The stencil band's edge is the quad's, whatever the device draws at: 320 at
// 640 x 480, the middle of pixel 319 at twice the size, and pixel 319 partly
// covered with multisampling.
TEST(LatticeWipe, StencilBandEdgeStaysAtEveryScaleAndWithMultisampling) {
    struct Case {
        const char* name;
        test_support::Drawing drawing;
        // The same edge at 319.38 gives three results. Plain drawing fills pixel 319 whole, so 320
        // is the first column not white. At scale 2 the edge is at 638.76, the first such column
        // is 639, and 639 / 2 = 319.5. With multisampling pixel 319 is only a blend, so the count
        // stops there.
        float edge;  // in the show's pixels: the first column not all white
    };
    const Case cases[] = {
        {"plain", {1, 0}, 320.0f}, {"scale 2", {2, 0}, 319.5f}, {"multisampled", {1, 4}, 319.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a device of its own drawing mode, so this test doesn't use the fixture
        // and repeats its setup steps by hand, in the same order.
        test_support::RealDevice real(c.drawing);
        ASSERT_TRUE(real.ok()) << real.failure();
        lattice::ReleasePart(real.device);
        lattice::test::ResetState();
        StartSequenceAsAtLoad();
        lattice::LoadPart(real.device);
        FrameInfo frame = {};
        frame.PartTime = 35.5f;
        lattice::UpdatePart(real.device, &frame);
        real.ClearAll(0x00000000);
        lattice::RenderPart(real.device);
        // White wherever the wipe left stencil 1.
        DrawWhiteWhereStencilIsOne(real.device);
        const Frame through = real.ReadBackBuffer();
        // Cleans up as soon as the pixels are read. The assertions below return on failure, and
        // the device goes away at the end of each round.
        lattice::ReleasePart(real.device);
        ReleaseTextures();
        // The picture is in device pixels, so columns and rows named in the show's 640 x 480 are
        // multiplied by the scale, and the measured edge is divided by it.
        const int k = c.drawing.scale, width = real.Width();
        ASSERT_EQ(through.size(), static_cast<size_t>(width) * real.Height());
        // From the second row and column: a full-screen quad's top row and left
        // column are half covered with multisampling, as its edges run through
        // their pixel centres.
        for (int y = k; y < real.Height(); y += 3) {
            const uint32_t* row = &through[static_cast<size_t>(y) * width];
            // Counts on from the second show column up to the first device pixel that isn't fully
            // white. The bound on the width, tested first, keeps the search inside the row if all
            // of it is white.
            int edge = k;
            while (edge < width && Rgb(row[edge]) == 0x00FFFFFFu)
                ++edge;
            ASSERT_FLOAT_EQ(static_cast<float>(edge) / static_cast<float>(k), c.edge)
                << "row " << y;
            // Right of it the band is black: nothing has stencil 1 there.
            for (int x = 320 * k; x <= 360 * k; ++x)
                ASSERT_EQ(Rgb(row[x]), 0u) << "stencil 1 at device pixel " << x << ", " << y;
        }
    }
}

TEST(LatticeRelease, SafeBeforeLoadAndTwice) {
    // Clears whatever state an earlier test left, so that both releases run with nothing loaded.
    // In that condition they must work without a device.
    lattice::test::ResetState();
    EXPECT_EQ(lattice::ReleasePart(nullptr), 0);
    EXPECT_EQ(lattice::ReleasePart(nullptr), 0);
    EXPECT_EQ(State().wipeTexture, nullptr);
}

}  // namespace
