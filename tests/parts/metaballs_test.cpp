// Metaballs and mirrors: the sync pulses, strengths, push-out, captions, flash,
// strips and bars over their edge times, the mirror matrix and clip planes, and,
// through the real device, reflections that stay inside the mirror windows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "math/matrix.h"
#include "parts/frame_info.h"
#include "parts/metaballs_internal.h"
#include "parts/show_parts.h"
#include "tests/parts/filtering_device.h"
#include "tests/support/real_device.h"
#include "textures/texture_registry.h"

namespace {

using metaballs::test::State;

// The scale of a matrix made of a uniform scaling and a rotation.
float ScaleOf(const Matrix4& m) {
    // A turn keeps the length of a row, so the length of row 1 is the uniform scale alone. The
    // root is positive, so a scale of -1 would also read as 1.
    return std::sqrt(m.At(1, 1) * m.At(1, 1) + m.At(1, 2) * m.At(1, 2) + m.At(1, 3) * m.At(1, 3));
}

Vector3 Position(const D3DLVERTEX& v) {
    return Vector3(v.x, v.y, v.z);
}

// The mean of the four corners, so it does not matter whether they come in strip order or round
// the edge.
Vector3 WallCentre(const D3DLVERTEX* square) {
    return Scale(0.25f, Add(Add(Position(square[0]), Position(square[1])),
                            Add(Position(square[2]), Position(square[3]))));
}

// ---------------------------------------------------------------- mirrors

TEST(MetaballsMirror, ReflectsAcrossTheMirrorPlane) {
    // A mirror in the plane z = 7.47 facing the origin, corners in strip order.
    const Vector3 c0(-2.8f, 2.8f, 7.47f), c1(2.8f, 2.8f, 7.47f), c2(-2.8f, -2.8f, 7.47f),
        c3(2.8f, -2.8f, 7.47f);
    const Matrix4 m = metaballs::MirrorMatrix(c0, c1, c2, c3);
    struct Case {
        Vector3 p, reflected;
    };
    // Across the plane z = 7.47 only z changes, to 2 * 7.47 - z: 3 gives 11.94. A point on the
    // plane stays where it is, and the point at z = 10, behind the mirror, comes out in front at
    // 4.94.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 14.94f}},
        {{1, 2, 3}, {1, 2, 11.94f}},
        {{0, 0, 7.47f}, {0, 0, 7.47f}},
        {{-4, 5, 10}, {-4, 5, 4.94f}},
    };
    for (const Case& c : cases) {
        const Vector3 r = TransformPoint(c.p, m);
        EXPECT_NEAR(r.x, c.reflected.x, 1e-5f);
        EXPECT_NEAR(r.y, c.reflected.y, 1e-5f);
        EXPECT_NEAR(r.z, c.reflected.z, 1e-5f);
    }
    // A mirror turned a quarter about y (the plane x = 7.47) swaps x the same way.
    const Matrix4 side =
        metaballs::MirrorMatrix(Vector3(7.47f, 2.8f, 2.8f), Vector3(7.47f, 2.8f, -2.8f),
                                Vector3(7.47f, -2.8f, 2.8f), Vector3(7.47f, -2.8f, -2.8f));
    // Here x becomes 14.94 - 1 = 13.94, while y and z stay.
    const Vector3 r = TransformPoint(Vector3(1, 2, 3), side);
    EXPECT_NEAR(r.x, 13.94f, 1e-5f);
    EXPECT_NEAR(r.y, 2.0f, 1e-5f);
    EXPECT_NEAR(r.z, 3.0f, 1e-5f);
}

// The plane equation at p: zero on the plane, positive on the side that is kept. The normal need
// not have length 1, so callers use only the sign or the zero, not the value as a distance.
float PlaneValue(const float* plane, const Vector3& p) {
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

TEST(MetaballsMirror, ClipPlanesKeepThePyramidThroughTheWindow) {
    // A window facing the eye at (0, 0, -10), 10 units wide at z = 10.
    const Vector3 eye(0, 0, -10);
    // The corners are in strip order, so the last two run left to right again. The planes go round
    // the window instead, which is why edge (c1, c3) follows (c0, c1).
    const Vector3 c0(-5, 5, 10), c1(5, 5, 10), c2(-5, -5, 10), c3(5, -5, 10);
    float planes[4][4];
    metaballs::MirrorClipPlanes(eye, c0, c1, c2, c3, planes);
    // Every plane goes through the eye.
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(PlaneValue(planes[j], eye), 0.0f, 1e-5f) << j;
    // Inside the pyramid every plane keeps the point; past edge (c0, c1) (the top),
    // (c1, c3) (right), (c3, c2) (bottom), (c2, c0) (left) the matching plane cuts it.
    struct Case {
        Vector3 p;
        int cutBy;  // -1: kept by all four
    };
    // The pyramid widens with distance from the eye: its half width is 5 at z = 10 (20 units away)
    // and 10 at z = 30 (40 units away). So (7, 7, 30) is kept although 7 is past the window's own
    // edge, and 11 is cut. Each cut point lies outside one plane only, because the loop expects
    // the other three to keep it.
    const Case cases[] = {
        {{0, 0, 10}, -1}, {{4, 4, 10}, -1}, {{0, 0, 30}, -1}, {{7, 7, 30}, -1}, {{0, 6, 10}, 0},
        {{6, 0, 10}, 1},  {{0, -6, 10}, 2}, {{-6, 0, 10}, 3}, {{0, 11, 30}, 0}, {{-11, 0, 30}, 3},
    };
    for (const Case& c : cases) {
        for (int j = 0; j < 4; ++j) {
            const float v = PlaneValue(planes[j], c.p);
            if (j == c.cutBy) {
                EXPECT_LT(v, 0.0f) << "plane " << j << " at " << c.p.x << ", " << c.p.y;
            } else {
                EXPECT_GT(v, 0.0f) << "plane " << j << " at " << c.p.x << ", " << c.p.y;
            }
        }
    }
}

// ---------------------------------------------------------------- the part on a device

class MetaballsPart : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes the test framework skip the test body, so no test draws
        // without a working device.
        ASSERT_TRUE(real.ok()) << real.failure();
        metaballs::ReleasePart(real.device);
        // The part's state lives outside the fixture. Without the reset, a pulse left running by
        // one test would show up in the next.
        metaballs::test::ResetState();
        metaballs::LoadPart(real.device);
    }
    void TearDown() override {
        metaballs::ReleasePart(real.device);
        ReleaseTextures();
    }
    // Only the time is set here. Sync flags a test puts into frame stay there until an update
    // takes them, so they have to be set before this call.
    void UpdateAt(float t) {
        frame.PartTime = t;
        metaballs::UpdatePart(real.device, &frame);
    }

    using Skip = test_support::SkipDraw;
    // The frame at part time t, whole or without the draws skip picks. Each render
    // follows its own update, since a render leaves transforms for the next part.
    std::vector<uint32_t> RenderAt(float t, const Skip& skip) {
        // The update must come before the render even when the same time is drawn again, as the
        // mirror test does with three renders at 10 s.
        UpdateAt(t);
        return test_support::RenderWithout(real, metaballs::RenderPart, skip);
    }

    test_support::RealDevice real;
    // Zeroed, so each test starts with no sync flag set.
    FrameInfo frame = {};
};

TEST_F(MetaballsPart, PushOutPulseOfSyncZero) {
    // 10 s is past the fly-in of the first 4 s, so any push-out seen from here on comes from the
    // pulse.
    UpdateAt(10.0f);
    EXPECT_EQ(State().pushOut, 0.0f);
    frame.SyncFlags[0] = 1;
    // A control: flag 2 must survive the update that clears flag 0.
    frame.SyncFlags[2] = 1;
    UpdateAt(10.0f);
    EXPECT_EQ(frame.SyncFlags[0], 0) << "taken and cleared";
    EXPECT_EQ(frame.SyncFlags[2], 1) << "an id this part does not read stays set";
    EXPECT_EQ(State().pushActive, 1);
    EXPECT_EQ(State().pushStart, 10.0f);
    struct Case {
        float t;
        float e;
        bool active;
    };
    // With d seconds since the start, e rises as 2 d to 0.8 at d = 0.4 and falls as 2 (0.8 - d) to
    // zero at d = 0.8. At 10.6, d is 0.6 and e is 2 * 0.2 = 0.4. After 0.8 s the pulse is no
    // longer active.
    const Case cases[] = {
        {10.1f, 0.2f, true}, {10.2f, 0.4f, true},   {10.4f, 0.8f, true},  {10.6f, 0.4f, true},
        {10.7f, 0.2f, true}, {10.85f, 0.0f, false}, {11.5f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        UpdateAt(c.t);
        EXPECT_NEAR(State().pushOut, c.e, 1e-4f);
        EXPECT_EQ(State().pushActive != 0, c.active);
    }
    // The walls stand 8 e further out: 7.5 from the box centre at rest.
    for (int k = 0; k < metaballs::kWallCount; ++k)
        EXPECT_NEAR(Length(WallCentre(State().currentOuter[k])), 7.5f, 1e-4f) << k;
    // The update at 12.0 takes the flag and fixes the start; the one at 12.4 then meets the peak,
    // e = 0.8, which puts the walls at 7.5 + 6.4 = 13.9. With the first update left out, the pulse
    // would only start at 12.4.
    frame.SyncFlags[0] = 1;
    UpdateAt(12.0f);
    UpdateAt(12.4f);
    for (int k = 0; k < metaballs::kWallCount; ++k)
        EXPECT_NEAR(Length(WallCentre(State().currentOuter[k])), 7.5f + 8.0f * 0.8f, 1e-3f) << k;
}

TEST_F(MetaballsPart, ANewEventRestartsTheRunningPulse) {
    frame.SyncFlags[0] = 1;
    UpdateAt(20.0f);
    UpdateAt(20.3f);
    frame.SyncFlags[0] = 1;
    // The pulse begun at 20.0 would still give 2 * (0.8 - 0.5) = 0.6 here. Zero shows that the new
    // event starts again from rest instead of carrying on from the old height.
    UpdateAt(20.5f);
    EXPECT_EQ(State().pushStart, 20.5f);
    EXPECT_NEAR(State().pushOut, 0.0f, 1e-5f);
    // The first pulse would have ended at 20.8, so the peak seen at 20.9 belongs to the second
    // one.
    UpdateAt(20.9f);
    EXPECT_NEAR(State().pushOut, 0.8f, 1e-4f);
    EXPECT_EQ(State().pushActive, 1);
}

TEST_F(MetaballsPart, SwellPulseOfSyncOne) {
    UpdateAt(15.0f);
    EXPECT_NEAR(ScaleOf(State().clusterMatrix), 1.0f, 1e-5f);
    frame.SyncFlags[1] = 1;
    UpdateAt(15.0f);
    EXPECT_EQ(frame.SyncFlags[1], 0);
    EXPECT_EQ(State().swellActive, 1);
    struct Case {
        float t;
        float scale;
        bool active;
    };
    // The scale is 1 + 1.5 d up to 1.3 at d = 0.2, then falls back at the same rate to 1 at d =
    // 0.4. So 15.1 and 15.3 both give 1.15, one on the way up and one on the way down.
    const Case cases[] = {
        {15.0f, 1.0f, true},  {15.1f, 1.15f, true},  {15.2f, 1.3f, true},
        {15.3f, 1.15f, true}, {15.45f, 1.0f, false}, {15.6f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        UpdateAt(c.t);
        EXPECT_NEAR(ScaleOf(State().clusterMatrix), c.scale, 1e-4f);
        EXPECT_EQ(State().swellActive != 0, c.active);
    }
    // The scaling comes before the turn R(t, -1.5t, 0.5t).
    const Matrix4 r = RotationMatrix(15.6f, -1.5f * 15.6f, 0.5f * 15.6f);
    // The last case left the part at 15.6 s with the pulse over, so the scale is 1 and all sixteen
    // entries must match the plain rotation. That also rules out any translation in the matrix.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(State().clusterMatrix.m[i], r.m[i]) << i;
}

// Entries set while an earlier part ran are taken in this part's first frame.
TEST_F(MetaballsPart, EntriesSetEarlierAreTakenInTheFirstFrame) {
    frame.SyncFlags[0] = 1;
    frame.SyncFlags[1] = 1;
    UpdateAt(0.02f);
    EXPECT_EQ(frame.SyncFlags[0], 0);
    EXPECT_EQ(frame.SyncFlags[1], 0);
    EXPECT_EQ(State().pushActive, 1);
    EXPECT_EQ(State().pushStart, 0.02f);
    EXPECT_EQ(State().swellActive, 1);
    EXPECT_EQ(State().swellStart, 0.02f);
    // The swell is 0.1 s old, so the scale is 1 + 1.5 * 0.1 = 1.15. The push-out pulse would give
    // 0.2 here, but the fly-in gives 3.88 * 5 = 19.4.
    UpdateAt(0.12f);
    EXPECT_NEAR(ScaleOf(State().clusterMatrix), 1.15f, 1e-4f);
    // Before 4 s the fly-in decides the push-out, pulse or not.
    EXPECT_NEAR(State().pushOut, (4.0f - 0.12f) * 5.0f, 1e-4f);
}

TEST_F(MetaballsPart, WallsFlyInDuringTheFirstFourSeconds) {
    struct Case {
        float t;
        float e;
    };
    // The fly-in is e = 5 (4 - t), reaching zero at 4 s: 20 at the start, 10 at 2 s, 0.5 at 3.9 s.
    const Case cases[] = {{0.0f, 20.0f}, {2.0f, 10.0f}, {3.9f, 0.5f}, {4.0f, 0.0f}, {9.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        UpdateAt(c.t);
        EXPECT_NEAR(State().pushOut, c.e, 1e-4f);
        for (int k = 0; k < metaballs::kWallCount; ++k) {
            // Both faces of a wall move by the same 8 e, so the inner one keeps its gap of 0.03 to
            // the outer one. At t = 0 the outer centre is 7.5 + 160 = 167.5 away.
            EXPECT_NEAR(Length(WallCentre(State().currentOuter[k])), 7.5f + 8.0f * c.e, 1e-3f);
            EXPECT_NEAR(Length(WallCentre(State().currentInner[k])), 7.47f + 8.0f * c.e, 1e-3f);
        }
    }
    // Before 4 s the box stands on its side: walls 0 and 2 (pushed along z at rest)
    // lie above and below the balls, walls 1 and 3 left and right.
    UpdateAt(2.0f);
    const Vector3 w0 = WallCentre(State().currentOuter[0]);
    const Vector3 w2 = WallCentre(State().currentOuter[2]);
    // At 2 s the distance is 7.5 + 8 * 10 = 87.5. The absolute value leaves open which wall is on
    // top; the next check only asks that the two lie opposite each other.
    EXPECT_NEAR(std::fabs(w0.y), 87.5f, 1e-3f);
    EXPECT_NEAR(w2.y, -w0.y, 1e-3f);
    EXPECT_NEAR(std::fabs(WallCentre(State().currentOuter[1]).x), 87.5f, 1e-3f);
    EXPECT_NEAR(std::fabs(WallCentre(State().currentOuter[3]).x), 87.5f, 1e-3f);
}

TEST_F(MetaballsPart, StrengthsGrowToTheirCaps) {
    struct Case {
        float t;
        float s[5];
    };
    // From 1 s each strength is t - 1 until it meets its own cap: 3.5, 3, 4, 5.5 and 4.5. At 5.5 s
    // the uncapped value is 4.5, so the first three balls are already held and ball 3 still grows.
    const Case cases[] = {
        {0.5f, {0, 0, 0, 0, 0}},          {1.0f, {0, 0, 0, 0, 0}},
        {2.0f, {1, 1, 1, 1, 1}},          {4.0f, {3, 3, 3, 3, 3}},
        {5.5f, {3.5f, 3, 4, 4.5f, 4.5f}}, {10.0f, {3.5f, 3, 4, 5.5f, 4.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        UpdateAt(c.t);
        for (int k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ(State().balls[k].strength, c.s[k]) << k;
    }
    // Exactly 9 s keeps the last values.
    UpdateAt(8.5f);
    UpdateAt(9.0f);
    EXPECT_FLOAT_EQ(State().balls[3].strength, 5.5f);
    EXPECT_FLOAT_EQ(State().balls[0].strength, 3.5f);
    // Groups: balls 1 and 3 subtract.
    const int32_t groups[5] = {0, 1, 0, 1, 0};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(State().balls[k].group, groups[k]);
}

TEST_F(MetaballsPart, NoSurfaceBeforeTheBallsGrow) {
    // All strengths are still zero at 0.5 s, so neither group may produce any surface. The counts
    // are read after the render, and the later frame at 10 s shows that they do fill once the
    // balls have grown.
    UpdateAt(0.5f);
    real.ClearAll(0);
    metaballs::RenderPart(real.device);
    EXPECT_EQ(State().count0, 0);
    EXPECT_EQ(State().count1, 0);
    UpdateAt(10.0f);
    metaballs::RenderPart(real.device);
    EXPECT_GT(State().count0, 0);
    EXPECT_GT(State().count1, 0);
    EXPECT_EQ(State().count0 % 3, 0);
}

TEST_F(MetaballsPart, FlashFadesInTheFirstSecond) {
    struct Case {
        float t;
        bool on;
        uint32_t alpha;
    };
    // The alpha is 255 (1 - t) with the fraction dropped: 127.5 becomes 127, and 0.255 at 0.999 s
    // becomes 0. The flash still counts as on there, so the time decides it and not the alpha.
    const Case cases[] = {{0.0f, true, 255},
                          {0.5f, true, 127},
                          {0.999f, true, 0},
                          {1.0f, false, 0},
                          {5.0f, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        UpdateAt(c.t);
        EXPECT_EQ(State().flashOn != 0, c.on);
        if (c.on) {
            for (int v = 0; v < 4; ++v)
                EXPECT_EQ(State().flashQuad[v].color, (c.alpha << 24) | 0x00FFFFFFu);
        }
    }
}

TEST_F(MetaballsPart, FirstCaptionRisesZoomsEchoesAndFalls) {
    UpdateAt(21.9f);
    EXPECT_EQ(State().captionOn, 0);
    struct Case {
        float t;
        int32_t alpha;
        bool zoom;
        float zoomHeight;
        bool echoes;
    };
    // While the caption zooms, alpha is 42.5 (t - 22) cut to a whole number and the height is 275
    // - 45 (t - 22). At 23.5 s that is 63.75, so 63, and 207.5. At 25 s the zoom ends, alpha jumps
    // to 255 and the echoes begin to show; by 30 s alpha is down to half, 127.
    const Case cases[] = {
        {22.0f, 0, true, 275.0f, false},   {23.5f, 63, true, 207.5f, false},
        {24.5f, 106, true, 162.5f, false}, {25.0f, 255, false, 0.0f, true},
        {27.0f, 255, false, 0.0f, true},   {30.0f, 127, false, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        UpdateAt(c.t);
        EXPECT_EQ(State().captionOn, 1);
        EXPECT_EQ(State().captionAlpha, c.alpha);
        EXPECT_EQ(State().captionZoomOn != 0, c.zoom);
        if (c.zoom) {
            EXPECT_NEAR(State().captionZoomHeight, c.zoomHeight, 1e-3f);
        }
        EXPECT_EQ(State().echoesOn != 0, c.echoes);
    }
    // At 25 s: echo 0 started at 24.5 (q = 0.5), echo 1 at 24.8 (q = 0.2), echo 2
    // starts at 25.1.
    UpdateAt(25.0f);
    // The expected width is 55 q and the alpha 60 - 30 q, with q the age of the echo in seconds:
    // 0.5 gives 27.5 and 45, 0.2 gives 11 and 54. An echo that has not started has alpha 0.
    EXPECT_NEAR(State().echoWidths[0], 27.5f, 1e-3f);
    EXPECT_NEAR(State().echoAlphas[0], 45.0f, 1e-3f);
    EXPECT_NEAR(State().echoWidths[1], 11.0f, 1e-3f);
    EXPECT_NEAR(State().echoAlphas[1], 54.0f, 1e-3f);
    EXPECT_EQ(State().echoAlphas[2], 0.0f);
    UpdateAt(32.0f);
    EXPECT_EQ(State().captionOn, 0);
}

TEST_F(MetaballsPart, SecondCaptionGrowsAndFades) {
    UpdateAt(6.0f);
    EXPECT_EQ(State().secondCaptionOn, 0);
    UpdateAt(11.0f);
    EXPECT_EQ(State().secondCaptionOn, 1);
    // The same growth, 70 at 11 s, is added to both base sizes, 241 and 137, so the caption gains
    // equal pixels each way and its proportions change.
    EXPECT_FLOAT_EQ(241.0f + State().secondGrow, 311.0f);
    EXPECT_FLOAT_EQ(137.0f + State().secondGrow, 207.0f);
    EXPECT_EQ(State().secondAlpha, 199);
    UpdateAt(16.0f);
    EXPECT_EQ(State().secondCaptionOn, 0);
}

TEST_F(MetaballsPart, CaptionDrawnAtItsSizes) {
    UpdateAt(11.0f);
    IDirectDrawSurface7* second = FindTexture("data\\texts\\napis_10.jpg");
    ASSERT_NE(second, nullptr);
    std::vector<D3DTLVERTEX> quads;
    test_support::FilteringDevice filter(real.device);
    // The filter only listens: it returns false, so every draw still goes through. The caption is
    // picked out by its texture, vertex format and count of four.
    filter.skip = [&](const test_support::FilteringDevice& d, DWORD fvf, const void* v, DWORD n) {
        if (fvf == D3DFVF_TLVERTEX && d.texture == second && n == 4)
            quads.assign(static_cast<const D3DTLVERTEX*>(v),
                         static_cast<const D3DTLVERTEX*>(v) + 4);
        return false;
    };
    metaballs::RenderPart(&filter);
    ASSERT_EQ(quads.size(), 4u);
    // The quad is centred on (200, 320) with half of 311 and half of 207 to each side. Corners 0
    // and 3 are opposite ends of the strip, so they fix both sizes. The alpha 0xC7 is 199, the
    // value the update gives at 11 s.
    EXPECT_FLOAT_EQ(quads[0].sx, 200.0f - 155.5f);
    EXPECT_FLOAT_EQ(quads[3].sx, 200.0f + 155.5f);
    EXPECT_FLOAT_EQ(quads[0].sy, 320.0f - 103.5f);
    EXPECT_FLOAT_EQ(quads[3].sy, 320.0f + 103.5f);
    EXPECT_EQ(quads[0].color, 0xC7FFFFFFu);
}

TEST_F(MetaballsPart, StripsWrapEveryEightSeconds) {
    // Strips move 20 units a second, so by 8 s strip 0 would be 160 units along; back at zero, it
    // leaves the point where it was. At 9 s it has gone 20 units, and strip 3 is 20 + 60 = 80
    // along.
    UpdateAt(8.0f);
    Vector3 c = TransformPoint(Vector3(0, 0, 100), State().stripMatrices[0]);
    EXPECT_NEAR(c.x, 0.0f, 1e-4f);
    EXPECT_NEAR(c.z, 100.0f, 1e-4f);
    UpdateAt(9.0f);
    c = TransformPoint(Vector3(0, 0, 100), State().stripMatrices[0]);
    EXPECT_NEAR(c.x, 20.0f * std::sin(0.052358333f), 1e-3f);           // about 1.05
    EXPECT_NEAR(c.z, 100.0f - 20.0f * std::cos(0.052358333f), 1e-3f);  // about 80.03
    // Strip i is 20 i further along.
    c = TransformPoint(Vector3(0, 0, 100), State().stripMatrices[3]);
    EXPECT_NEAR(c.z, 100.0f - 80.0f * std::cos(0.052358333f), 1e-3f);
}

TEST_F(MetaballsPart, BarsSlideInThenWobbleInTheirBands) {
    UpdateAt(2.0f);
    // The values follow 60 t down the screen and 640 - 80 t across it: 120 and 480 at 2 s.
    EXPECT_FLOAT_EQ(State().verticalBar[0].sy, 120.0f);
    EXPECT_FLOAT_EQ(State().verticalBar[1].sy, -340.0f);
    EXPECT_FLOAT_EQ(State().horizontalBar[0].sx, 480.0f);
    EXPECT_FLOAT_EQ(State().horizontalBar[2].sx, 1120.0f);
    // At 7.5 s the slides reach 60 * 7.5 = 450 and 640 - 600 = 40, and the checks at 12 s find
    // them still there.
    UpdateAt(7.5f);
    UpdateAt(12.0f);
    EXPECT_FLOAT_EQ(State().verticalBar[0].sy, 450.0f);
    EXPECT_FLOAT_EQ(State().horizontalBar[1].sx, 40.0f);
    // The step of 0.37 s does not divide a second, so the samples fall at changing points of the
    // wobble. The bands must hold during the slide-in as well.
    for (float t = 0.0f; t < 34.0f; t += 0.37f) {
        UpdateAt(t);
        for (int j = 0; j < metaballs::kBarCount; ++j) {
            EXPECT_GE(State().barX[j], 40.0f);
            EXPECT_LE(State().barX[j], 80.0f);
            EXPECT_GE(State().barY[j], 400.0f);
            EXPECT_LE(State().barY[j], 440.0f);
        }
    }
}

TEST_F(MetaballsPart, TunnelSquaresTurnFasterFurtherOut) {
    UpdateAt(3.0f);
    for (int i = 0; i < metaballs::kTunnelSquares; ++i) {
        const Vector3 c = TransformPoint(Vector3(0, 0, 3), State().tunnelMatrices[i]);
        EXPECT_NEAR(c.z, 2.0f * i + 6.0f, 1e-4f) << i;
        // Corner (11, 11) turned by (0.1 i + 1) (t + 5) (-0.275) about z.
        const Vector3 corner = TransformPoint(Vector3(11, 11, 3), State().tunnelMatrices[i]);
        const float expected = std::atan2(11.0f, 11.0f);
        const float turned = std::atan2(corner.y, corner.x);
        float delta = std::fabs(turned - expected);
        // At 3 s the turn is (0.1 i + 1) * 2.2, which passes half a turn for the further squares,
        // while atan2 only reports -pi to pi. Both sides are therefore folded into 0 to pi: 4.4
        // for i = 10 becomes 6.283 - 4.4 = 1.883. The fold hides the direction of the turn, so
        // only its size is checked.
        const float angle = std::fmod((0.1f * i + 1.0f) * 8.0f * 0.275f, 6.2831853f);
        delta = std::fmin(delta, 6.2831853f - delta);
        EXPECT_NEAR(delta, std::fmin(angle, 6.2831853f - angle), 1e-3f) << i;
    }
}

// ---------------------------------------------------------------- pixels

using Frame = std::vector<uint32_t>;

struct ScreenPoint {
    float x, y;
};

// Where a world point lands on the 640 x 480 screen with the part's camera.
ScreenPoint Project(const Vector3& p) {
    // This has to match the camera the part draws with, or the windows computed below would not
    // lie over the mirrors in the picture.
    const Matrix4 viewProjection =
        Multiply(LookAtMatrix(Vector3(0, 0, -10), Vector3(0, 0, 20), 0.0f),
                 ProjectionMatrix(45.0f, 0.5f, 1000.0f, 0.7f));
    const Vector3 ndc = TransformPoint(p, viewProjection);
    // Device coordinates run from -1 to 1 with y up, while screen rows count downwards, hence the
    // flipped y: (-1, 1) lands on (0, 0) and (0, 0) on (320, 240).
    return {(ndc.x + 1.0f) * 320.0f, (1.0f - ndc.y) * 240.0f};
}

// Distance of (x, y) inside the convex polygon (negative outside), in pixels.
float InsideBy(const ScreenPoint* polygon, int n, float x, float y) {
    // Twice the signed area. Only its sign is used: it tells which way the corners run, so that
    // inside comes out positive for either order.
    float area = 0.0f;
    for (int i = 0; i < n; ++i) {
        const ScreenPoint& a = polygon[i];
        const ScreenPoint& b = polygon[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    float least = 1e30f;
    for (int i = 0; i < n; ++i) {
        const ScreenPoint& a = polygon[i];
        const ScreenPoint& b = polygon[(i + 1) % n];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float length = std::sqrt(ex * ex + ey * ey);
        // The cross product divided by the edge length is the distance to the edge's line, signed
        // by side. Two equal neighbouring corners would divide by zero.
        float side = (ex * (y - a.y) - ey * (x - a.x)) / length;
        if (area < 0.0f)
            side = -side;
        // The nearest edge decides. In a square from 0 to 10, (3, 5) gives 3 and (12, 5) gives -2.
        least = std::fmin(least, side);
    }
    return least;
}

TEST_F(MetaballsPart, ReflectionsStayInsideTheMirrorWindows) {
    const Frame whole = RenderAt(10.0f, nullptr);
    ASSERT_EQ(whole.size(), 640u * 480u);
    // The reflected balls are the meshes drawn before the last two (the balls
    // themselves): two for each mirror.
    int meshDraws = 0;
    // A pass that only counts: nothing is skipped. The split into eight reflected draws and two
    // for the balls depends on this total, so it is checked before any draw is left out.
    RenderAt(10.0f, [&](const test_support::FilteringDevice&, DWORD fvf) {
        meshDraws += fvf == D3DFVF_VERTEX;
        return false;
    });
    ASSERT_EQ(meshDraws, 10);
    int reflectedDraws = 0;
    const Frame unreflected =
        RenderAt(10.0f, [&](const test_support::FilteringDevice& d, DWORD fvf) {
            // After eight skips the rest goes through, so the balls themselves appear in both
            // frames. If they were skipped too, their pixels would differ outside the mirrors and
            // fail the check below.
            if (fvf != D3DFVF_VERTEX || reflectedDraws == 8)
                return false;
            ++reflectedDraws;
            // Each is drawn behind the four clip planes.
            EXPECT_EQ(d.clipPlanes, 0x0Fu);
            return true;
        });
    EXPECT_EQ(reflectedDraws, 8);

    // The windows: each mirror's corners, placed 30 units before the camera.
    const Matrix4 place = TranslationMatrix(-7.0f, 0.0f, 20.0f);
    ScreenPoint windows[metaballs::kWallCount][4];
    for (int k = 0; k < metaballs::kWallCount; ++k) {
        // Taken in strip order the outline would cross itself, and InsideBy needs a convex loop.
        const int order[4] = {0, 1, 3, 2};  // strip order to a loop
        for (int v = 0; v < 4; ++v)
            windows[k][v] =
                Project(TransformPoint(Position(State().currentInner[k][order[v]]), place));
    }
    int inside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t i = static_cast<size_t>(y) * 640 + x;
            // The top byte is not part of the visible colour, so it is masked out. Pixels equal in
            // both frames show no reflection.
            if ((whole[i] & 0x00FFFFFFu) == (unreflected[i] & 0x00FFFFFFu))
                continue;
            // A pixel has to lie in just one of the windows, so the best result counts. It is
            // measured at the pixel's centre, and 1.5 pixels outside are allowed for rounding at
            // the edges.
            float best = -1e30f;
            for (int k = 0; k < metaballs::kWallCount; ++k)
                best = std::fmax(best, InsideBy(windows[k], 4, x + 0.5f, y + 0.5f));
            ASSERT_GT(best, -1.5f) << "reflection outside every mirror at " << x << ", " << y;
            ++inside;
        }
    // Two identical frames would pass the loop without one check, so a minimum of changed pixels
    // is required.
    EXPECT_GT(inside, 200) << "the mirrors show the balls";
}

TEST(MetaballsRelease, SafeBeforeLoadAndTwice) {
    // With the state reset there is nothing to let go of, and both calls must return 0 even with
    // no device.
    metaballs::test::ResetState();
    EXPECT_EQ(metaballs::ReleasePart(nullptr), 0);
    EXPECT_EQ(metaballs::ReleasePart(nullptr), 0);
    EXPECT_EQ(State().patternTexture, nullptr);
}

}  // namespace
