// The tentacles part: its curves and tubes, its schedule as tables over the edge
// times, the sync ids it takes, the base points drawn from the show's random
// sequence, and the trail on the real device (a moving tentacle leaves a copy that
// fades over the next frames; without depth buffers for the trail textures the
// trail is left out).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "math/random.h"
#include "parts/show_parts.h"
#include "parts/storm.h"
#include "parts/tentacles_internal.h"
#include "platform/options.h"
#include "platform/win32.h"
#include "tests/support/real_device.h"
#include "textures/texture_registry.h"

namespace {

using namespace tentacles;

constexpr float kEps = 1e-4f;

void ExpectNear(const Vector3& a, const Vector3& b, float eps, const char* what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

float Distance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vector3 Position(const D3DVERTEX& v) {
    return Vector3(v.x, v.y, v.z);
}

// ---------------------------------------------------------------- curves

const Vector3 kBent[4] = {Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(3, 3, 0), Vector3(0, 3, 6)};

TEST(TentaclesCurve, BezierPointAtEdgesAndMiddle) {
    struct Case {
        float u;
        Vector3 expected;
    };
    // At u = 0.5 the weights are 1/8, 3/8, 3/8, 1/8; at 0.25 27/64, 27/64, 9/64, 1/64.
    const Case cases[] = {
        {0.0f, kBent[0]},
        {1.0f, kBent[3]},
        {0.5f, Vector3((9 + 9) / 8.0f, (9 + 3) / 8.0f, 6 / 8.0f)},
        {0.25f, Vector3((27 * 3 + 9 * 3) / 64.0f, (9 * 3 + 3) / 64.0f, 6 / 64.0f)},
    };
    for (const Case& c : cases)
        ExpectNear(BezierPoint(c.u, kBent), c.expected, kEps, "u");
}

TEST(TentaclesCurve, BezierTangentIsTheUnitDerivative) {
    struct Case {
        float u;
        Vector3 direction;  // not normalised
    };
    const Case cases[] = {
        {0.0f, Vector3(1, 0, 0)},   // along P1 - P0
        {1.0f, Vector3(-3, 0, 6)},  // along P3 - P2
        {0.5f, Vector3(0, 6, 6)},   // along P2 + P3 - P0 - P1
    };
    for (const Case& c : cases) {
        const Vector3 t = BezierTangent(c.u, kBent);
        EXPECT_NEAR(Length(t), 1.0f, kEps) << c.u;
        ExpectNear(t, Normalize(c.direction), kEps, "direction");
    }
}

TEST(TentaclesCurve, BuildTentacleRingsAroundAStraightCurve) {
    // Control points evenly spaced on the z axis: the curve is z = 30 u and its
    // tangent +z, so ring i lies at z = 3 i with radius e^(-0.2 i).
    const Vector3 line[4] = {Vector3(0, 0, 0), Vector3(0, 0, 10), Vector3(0, 0, 20),
                             Vector3(0, 0, 30)};
    D3DVERTEX vertices[kTentacleVertices];
    std::memset(vertices, 0x7F, sizeof vertices);
    Vector3 sparks[kSparkPoints];
    BuildTentacle(vertices, sparks, line, 1.0f);

    for (int band = 0; band < kBandCount; ++band)
        for (int quad = 0; quad < kRingPoints; ++quad) {
            const D3DVERTEX* v = vertices + band * kVerticesPerBand + 6 * quad;
            const float ra = std::exp(-0.2f * band), rb = std::exp(-0.2f * (band + 1));
            // Corners 0, 1, 3 on ring A, 2, 4, 5 on ring B.
            const int ringOf[6] = {0, 0, 1, 0, 1, 1};
            for (int c = 0; c < 6; ++c) {
                const int ring = band + ringOf[c];
                const float r = ringOf[c] ? rb : ra;
                EXPECT_NEAR(v[c].z, 3.0f * ring, 1e-3f) << band << "," << quad << "," << c;
                EXPECT_NEAR(std::hypot(v[c].x, v[c].y), r, 1e-4f) << band << "," << quad;
                EXPECT_FLOAT_EQ(v[c].nx, 0.0f);
                EXPECT_FLOAT_EQ(v[c].ny, 0.0f);
                EXPECT_FLOAT_EQ(v[c].nz, 0.0f);
                EXPECT_NEAR(v[c].tv, 0.1f * ring, 1e-6f);
            }
            // (A[k], A[k+1], B[k+1]) and (A[k], B[k+1], B[k]).
            EXPECT_EQ(std::memcmp(&v[0], &v[3], sizeof v[0]), 0);
            EXPECT_EQ(std::memcmp(&v[2], &v[4], sizeof v[0]), 0);
            EXPECT_NEAR(v[0].tu, 0.1f * quad, 1e-6f);
            EXPECT_NEAR(v[1].tu, 0.1f * (quad + 1), 1e-6f);
            EXPECT_NEAR(v[5].tu, 0.1f * quad, 1e-6f);
            // Neighbouring ring points are 0.628 rad apart (the closing step is a
            // little longer).
            if (quad + 1 < kRingPoints) {
                EXPECT_NEAR(Distance(Position(v[0]), Position(v[1])), 2 * ra * std::sin(0.314f),
                            1e-3f);
            }
        }
    // The seam: the last quad's k + 1 corners are point 0 again, with tu = 1.
    const D3DVERTEX* last = vertices + 6 * (kRingPoints - 1);
    EXPECT_NEAR(last[1].tu, 1.0f, 1e-6f);
    EXPECT_NEAR(Distance(Position(last[1]), Position(vertices[0])), 0.0f, 1e-5f);
    // The 60 vertices after the bands are left alone.
    D3DVERTEX untouched;
    std::memset(&untouched, 0x7F, sizeof untouched);
    for (int i = kBuiltVertices; i < kTentacleVertices; ++i)
        EXPECT_EQ(std::memcmp(&vertices[i], &untouched, sizeof untouched), 0) << i;
    // Sparks: 1.1 times the ring radius, on the ring's plane.
    for (int i = 0; i < kRingCount; ++i)
        for (int k = 0; k < kRingPoints; ++k) {
            const Vector3& s = sparks[i * kRingPoints + k];
            EXPECT_NEAR(s.z, 3.0f * i, 1e-3f);
            EXPECT_NEAR(std::hypot(s.x, s.y), 1.1f * std::exp(-0.2f * i), 1e-4f);
        }
}

// ---------------------------------------------------------------- schedule

TEST(TentaclesSchedule, BundleRisesOverTheFirstFourSeconds) {
    const struct {
        float t, g;
    } cases[] = {{0.0f, -80.0f}, {1.0f, -60.0f}, {2.0f, -40.0f}, {3.5f, -10.0f},
                 {3.99f, -0.2f}, {4.0f, 0.0f},   {20.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(BundleRise(c.t), c.g, 1e-4f) << c.t;
}

TEST(TentaclesSchedule, PumpGoesToTwoAndBackInHalfASecond) {
    const struct {
        float d, e;
    } cases[] = {{0.0f, 1.0f},   {0.125f, 1.5f}, {0.25f, 2.0f}, {0.375f, 1.5f},
                 {0.49f, 1.04f}, {0.5f, 1.0f},   {3.0f, 1.0f},  {55.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(PumpScale(c.d), c.e, 1e-5f) << c.d;
}

TEST(TentaclesSchedule, TrailStretchesFourHundredPixelsEachWay) {
    const struct {
        float d, size, low, high;
    } cases[] = {
        {0.0f, 640.0f, 0.0f, 640.0f},      {0.125f, 640.0f, -200.0f, 840.0f},
        {0.25f, 640.0f, -400.0f, 1040.0f}, {0.375f, 640.0f, -200.0f, 840.0f},
        {0.5f, 640.0f, 0.0f, 640.0f},      {2.0f, 640.0f, 0.0f, 640.0f},
        {0.25f, 480.0f, -400.0f, 880.0f},  {0.125f, 480.0f, -200.0f, 680.0f},
        {0.5f, 480.0f, 0.0f, 480.0f},      {50.0f, 480.0f, 0.0f, 480.0f},
    };
    for (const auto& c : cases) {
        const Edges e = StretchedEdges(c.d, c.size);
        EXPECT_NEAR(e.low, c.low, 1e-3f) << c.d << " " << c.size;
        EXPECT_NEAR(e.high, c.high, 1e-3f) << c.d << " " << c.size;
    }
}

TEST(TentaclesSchedule, TrailAlphaIrisAndSparks) {
    const struct {
        float t;
        uint32_t alpha;
    } trail[] = {{0.0f, 0}, {1.0f, 48}, {2.0f, 96}, {3.99f, 191}, {4.0f, 0xC0}, {30.0f, 0xC0}};
    for (const auto& c : trail)
        EXPECT_EQ(TrailAlpha(c.t), c.alpha) << c.t;

    const struct {
        float t, r;
    } iris[] = {{31.0f, 10.0f}, {32.0f, 130.0f}, {33.5f, 310.0f}, {35.0f, 490.0f}};
    for (const auto& c : iris)
        EXPECT_NEAR(IrisRadius(c.t), c.r, 1e-3f) << c.t;
    // At the part's end the disc is larger than the screen's half-diagonal.
    EXPECT_GT(IrisRadius(35.0f), 400.0f);

    const struct {
        float d;
        uint32_t alpha;
    } sparks[] = {{0.0f, 255}, {0.5f, 128}, {0.25f, 192}, {0.999f, 1}};
    for (const auto& c : sparks)
        EXPECT_EQ(SparkAlpha(c.d), c.alpha) << c.d;
}

TEST(TentaclesSchedule, CaptionsGrowWhileTheyFade) {
    struct Case {
        float t;
        bool on;
        float grow;
        int32_t alpha;
    };
    // Alphas: trunc(sin((t - 10) 0.31415) 100) and trunc(sin((t - 17) 0.3487065) 150).
    const Case first[] = {{10.0f, false, 0, 0},
                          {12.0f, true, 36.0f, 58},
                          {15.0f, true, 90.0f, 100},
                          {19.0f, true, 162.0f, 30},
                          {20.0f, false, 0, 0}};
    for (const Case& c : first) {
        const Caption k = FirstCaption(c.t);
        EXPECT_EQ(k.on, c.on) << c.t;
        if (!c.on)
            continue;
        EXPECT_NEAR(k.grow, c.grow, 1e-3f) << c.t;
        EXPECT_NEAR(k.alpha, c.alpha, 1) << c.t;
    }
    const Case second[] = {{17.0f, false, 0, 0},
                           {18.0f, true, 10.0f, 51},
                           {20.0f, true, 30.0f, 129},
                           {25.0f, true, 80.0f, 51},
                           {26.0f, false, 0, 0}};
    for (const Case& c : second) {
        const Caption k = SecondCaption(c.t);
        EXPECT_EQ(k.on, c.on) << c.t;
        if (!c.on)
            continue;
        EXPECT_NEAR(k.grow, c.grow, 1e-3f) << c.t;
        EXPECT_NEAR(k.alpha, c.alpha, 1) << c.t;
    }
}

// ---------------------------------------------------------------- on the device

class TentaclesPart : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(d.ok()) << d.failure();
        ResetStandardRandom(1);
        test::ResetEvents();
        LoadPart(d.device);
    }
    void TearDown() override {
        ReleasePart(d.device);
        ReleaseTextures();
    }
    FrameInfo Frame(float t) {
        FrameInfo f{};
        f.PartTime = t;
        return f;
    }
    void Update(float t) {
        FrameInfo f = Frame(t);
        UpdatePart(d.device, &f);
    }
    void Draw(float t) {
        Update(t);
        RenderPart(d.device);
    }
    test_support::RealDevice d;
};

// The recipe of the show's generator, written out again here.
struct Lcg {
    uint32_t state = 1;
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

TEST_F(TentaclesPart, BasePointsTakeTheFirstNumbersOfTheSequence) {
    // The first six results of the sequence are 41, 18467, 6334, 26500, 19169,
    // 15724: B1 of tentacle 0 points along their three differences.
    const PartState& v = test::State();
    const Vector3 expected =
        Scale(15.0f, Normalize(Vector3(41 - 18467, 6334 - 26500, 19169 - 15724)));
    ExpectNear(v.basePoints[0][1], expected, 1e-4f, "B1 of tentacle 0");

    // 12 draws per tentacle, all in tentacle order; the next draw is the 265th.
    Lcg lcg;
    for (int n = 0; n < kTentacleCount; ++n)
        for (int p = 1; p <= 2; ++p) {
            float r[3];
            for (float& c : r) {
                const int a = lcg.Next();
                const int b = lcg.Next();
                c = static_cast<float>(a - b) * 0.000015259255f;
            }
            ExpectNear(v.basePoints[n][p], Scale(15.0f, Normalize(Vector3(r[0], r[1], r[2]))),
                       1e-4f, "B1 / B2");
            EXPECT_NEAR(Length(v.basePoints[n][p]), 15.0f, 1e-4f);
        }
    EXPECT_EQ(StandardRandom(), lcg.Next());
    for (int n = 0; n < kTentacleCount; ++n)
        ExpectNear(v.basePoints[n][0], Vector3(0.0f), 0.0f, "B0 is the root");
}

TEST_F(TentaclesPart, EndPoints) {
    struct Case {
        int n;
        Vector3 b3;
    };
    // 30-degree steps on the circle of radius 30 in the x-y plane; 10 to 19 the
    // same tilted 30 degrees about x, (0, y, 0) going to (0, y cos 30, y sin 30).
    const Case cases[] = {
        {0, Vector3(25.98f, 15.0f, 0.0f)},   {2, Vector3(0.0f, 30.0f, 0.0f)},
        {4, Vector3(-25.98f, 15.0f, 0.0f)},  {5, Vector3(-25.98f, -15.0f, 0.0f)},
        {7, Vector3(0.0f, -30.0f, 0.0f)},    {9, Vector3(25.98f, -15.0f, 0.0f)},
        {12, Vector3(0.0f, 25.98f, 15.0f)},  {17, Vector3(0.0f, -25.98f, -15.0f)},
        {10, Vector3(25.98f, 12.99f, 7.5f)}, {20, Vector3(40.0f, 0.0f, 0.0f)},
        {21, Vector3(-40.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
        ExpectNear(EndPoint(c.n), c.b3, 0.1f, std::to_string(c.n).c_str());
    for (int n = 0; n < 20; ++n)
        EXPECT_NEAR(Length(EndPoint(n)), 30.0f, 1e-3f) << n;
}

TEST_F(TentaclesPart, AtTheStartTheCurvesFollowTheirBasePoints) {
    // With K = 0 every rotation is the identity: P1 = 0, P2 = 2 cos(1.5 n) B2,
    // P3 = cos(1.5 n) B3.
    Update(0.0f);
    const PartState& v = test::State();
    for (int n = 0; n < kTentacleCount; ++n) {
        const float c = std::cos(1.5f * n);
        ExpectNear(v.controlPoints[n][0], Vector3(0.0f), 0.0f, "P0");
        ExpectNear(v.controlPoints[n][1], Vector3(0.0f), 1e-5f, "P1");
        ExpectNear(v.controlPoints[n][2], Scale(2.0f * c, v.basePoints[n][2]), 1e-4f, "P2");
        ExpectNear(v.controlPoints[n][3], Scale(c, v.basePoints[n][3]), 1e-4f, "P3");
    }
    // Once the curves have a direction at the root, ring 0 sits on it with radius 1.
    Update(1.0f);
    const PartState& later = test::State();
    // Tentacle 0 has none: its a = 2 sin 0 keeps P1 at the root.
    for (int n = 1; n < kTentacleCount; ++n)
        for (int k = 0; k < 6 * kRingPoints; k += 6)
            EXPECT_NEAR(Length(Position(later.tentacles[n][k])), 1.0f, 1e-4f) << n;
}

TEST_F(TentaclesPart, BundleWorldRisesIntoPlace) {
    const struct {
        float t, y;
    } cases[] = {{0.0f, -80.0f}, {2.0f, -40.0f}, {4.0f, 0.0f}, {10.0f, 0.0f}};
    for (const auto& c : cases) {
        Update(c.t);
        const Matrix4 w = test::State().bundleWorld;
        EXPECT_NEAR(w.At(4, 1), 0.0f, 1e-4f) << c.t;
        EXPECT_NEAR(w.At(4, 2), c.y, 1e-4f) << c.t;
        EXPECT_NEAR(w.At(4, 3), 20.0f, 1e-4f) << c.t;
        // No pump: the turn keeps unit rows.
        EXPECT_NEAR(std::hypot(w.At(1, 1), w.At(1, 2), w.At(1, 3)), 1.0f, 1e-5f);
    }
}

TEST_F(TentaclesPart, WithoutEventsTheTrailQuadCoversTheScreen) {
    Update(7.0f);
    const D3DTLVERTEX* q = test::State().screenTrailQuad;
    const float expected[4][4] = {{0, 0, 0, 0}, {640, 0, 1, 0}, {0, 480, 0, 1}, {640, 480, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q[i].sx, expected[i][0]);
        EXPECT_FLOAT_EQ(q[i].sy, expected[i][1]);
        EXPECT_FLOAT_EQ(q[i].tu, expected[i][2]);
        EXPECT_FLOAT_EQ(q[i].tv, expected[i][3]);
        EXPECT_FLOAT_EQ(q[i].sz, 0.5f);
        EXPECT_FLOAT_EQ(q[i].rhw, 0.5f);
        EXPECT_EQ(q[i].color, 0xC0FFFFFFu);
    }
    const D3DTLVERTEX* o = test::State().offscreenTrailQuad;
    const float off[4][4] = {{0, 256, 0, 1}, {0, 0, 0, 0}, {256, 256, 1, 1}, {256, 0, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(o[i].sx, off[i][0]);
        EXPECT_FLOAT_EQ(o[i].sy, off[i][1]);
        EXPECT_FLOAT_EQ(o[i].tu, off[i][2]);
        EXPECT_FLOAT_EQ(o[i].tv, off[i][3]);
        EXPECT_EQ(o[i].color, 0xB0FFFFFFu);
    }
}

TEST_F(TentaclesPart, SyncIdsZeroToFourAreTakenAndCleared) {
    FrameInfo f = Frame(5.0f);
    for (int32_t& flag : f.SyncFlags)
        flag = 1;
    UpdatePart(d.device, &f);
    for (int id = 0; id < kSyncFlagCount; ++id)
        EXPECT_EQ(f.SyncFlags[id], id < kEventCount ? 0 : 1) << id;
    for (int k = 0; k < kEventCount; ++k)
        EXPECT_FLOAT_EQ(test::State().eventTimes[k], 5.0f) << k;

    // Pump, both stretches and the sparks after the events at 5 s.
    struct Case {
        float t;
        float e;
        float x0, x1, y0, y1;
        int32_t sparksOn;
        uint32_t sparkAlpha;
    };
    const Case cases[] = {
        {5.125f, 1.5f, -200, 840, -200, 680, 1, 224}, {5.25f, 2.0f, -400, 1040, -400, 880, 1, 192},
        {5.375f, 1.5f, -200, 840, -200, 680, 1, 160}, {5.5f, 1.0f, 0, 640, 0, 480, 1, 128},
        {6.0f, 1.0f, 0, 640, 0, 480, 0, 0},
    };
    for (const Case& c : cases) {
        Update(c.t);
        const PartState& v = test::State();
        EXPECT_NEAR(v.bundleScale, c.e, 1e-5f) << c.t;
        EXPECT_NEAR(v.screenTrailQuad[0].sx, c.x0, 1e-3f) << c.t;
        EXPECT_NEAR(v.screenTrailQuad[3].sx, c.x1, 1e-3f) << c.t;
        EXPECT_NEAR(v.screenTrailQuad[0].sy, c.y0, 1e-3f) << c.t;
        EXPECT_NEAR(v.screenTrailQuad[3].sy, c.y1, 1e-3f) << c.t;
        EXPECT_EQ(v.sparksOn, c.sparksOn) << c.t;
        if (c.sparksOn) {
            EXPECT_EQ(v.sparkQuad[0].color, (c.sparkAlpha << 24) | 0xFFFFFFu) << c.t;
        }
        // The pump scales the bundle's world.
        EXPECT_NEAR(
            std::hypot(v.bundleWorld.At(1, 1), v.bundleWorld.At(1, 2), v.bundleWorld.At(1, 3)), c.e,
            1e-4f)
            << c.t;
    }
}

TEST_F(TentaclesPart, TumbleKickGrowsEachFrameForHalfASecond) {
    FrameInfo f = Frame(5.0f);
    f.SyncFlags[kTumbleEvent] = 1;
    UpdatePart(d.device, &f);
    // Offsets 0.2 (t - 5) added per frame: 0, 0.02, 0.06, 0.08, then nothing at 5.5.
    const struct {
        float t, offset;
    } frames[] = {{5.0f, 0.0f},  {5.1f, 0.02f}, {5.3f, 0.08f},
                  {5.4f, 0.16f}, {5.5f, 0.16f}, {9.0f, 0.16f}};
    for (const auto& c : frames) {
        Update(c.t);
        EXPECT_NEAR(test::State().tumbleOffset, c.offset, 1e-5f) << c.t;
    }
    // K = 0.1 t + offset turns the spark matrix: its row 2 column 3 is sin(pitch) = sin(-K).
    EXPECT_NEAR(test::State().sparkMatrix.At(2, 3), std::sin(-(0.9f + 0.16f)), 1e-5f);
}

TEST_F(TentaclesPart, StormContinuesFromTheTunnelsEnd) {
    Update(0.0f);
    const PartState& v = test::State();
    for (int i = 0; i < storm::kQuadCount; ++i) {
        const Matrix4 m = storm::StormQuadMatrix(i, 10.0f, 1.0f);
        for (int c = 0; c < 4; ++c) {
            const D3DLVERTEX& q = v.stormVertices[4 * i + c];
            const Vector3 p = TransformPoint(storm::TemplateCorner(c), m);
            EXPECT_NEAR(q.x, p.x, 1e-3f) << i;
            EXPECT_NEAR(q.y, p.y, 1e-3f) << i;
            EXPECT_NEAR(q.z, p.z, 1e-3f) << i;
            EXPECT_EQ(q.color, storm::kQuadColour) << "the colour stays as built";
        }
    }
}

TEST_F(TentaclesPart, IrisRimAtThirtyOneAndThirtyFiveSeconds) {
    Update(30.99f);
    EXPECT_EQ(test::State().irisOn, 0);
    const struct { float t, r; } cases[] = {{31.0f, 10.0f}, {32.0f, 130.0f}, {35.0f, 490.0f}};
    for (const auto& c : cases) {
        Update(c.t);
        const PartState& v = test::State();
        EXPECT_EQ(v.irisOn, 1) << c.t;
        EXPECT_FLOAT_EQ(v.irisFan[0].sx, 320.0f);
        EXPECT_FLOAT_EQ(v.irisFan[0].sy, 240.0f);
        EXPECT_NEAR(v.irisFan[1].sx, 320.0f + c.r, 1e-3f);
        EXPECT_NEAR(v.irisFan[1].sy, 240.0f, 1e-3f);
        for (int k = 1; k <= kIrisRimPoints; ++k)
            EXPECT_NEAR(std::hypot(v.irisFan[k].sx - 320.0f, v.irisFan[k].sy - 240.0f), c.r, 1e-2f)
                << k;
        // The rim's last point stops just short of closing the circle: 99 steps of
        // 0.06346647 rad.
        const float last = 99 * 0.06346647f;
        EXPECT_NEAR(v.irisFan[100].sx, 320.0f + c.r * std::cos(last), 1e-2f);
    }
}

TEST_F(TentaclesPart, ReleaseIsSafeTwiceAndBeforeLoad) {
    EXPECT_EQ(test::State().trailReady, 1);
    EXPECT_EQ(ReleasePart(d.device), 0);
    EXPECT_EQ(test::State().trailReady, 0);
    EXPECT_EQ(ReleasePart(d.device), 0);
    LoadPart(d.device);
    EXPECT_EQ(test::State().trailReady, 1);
}

// ---------------------------------------------------------------- the trail

// Sum over the screen of |a - b| per channel.
long Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    long sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                            static_cast<int>((b[i] >> shift) & 0xFF));
    return sum;
}

// Frames with the bundle at rest at t = 10 and one frame in between at `between`;
// returns the three frames that follow it.
std::vector<std::vector<uint32_t>> History(test_support::RealDevice& d, float between) {
    ReleasePart(d.device);
    ResetStandardRandom(1);
    test::ResetEvents();
    LoadPart(d.device);
    auto draw = [&](float t) {
        FrameInfo f{};
        f.PartTime = t;
        UpdatePart(d.device, &f);
        RenderPart(d.device);
    };
    for (int i = 0; i < 30; ++i)
        draw(10.0f);
    draw(between);
    std::vector<std::vector<uint32_t>> after;
    for (int i = 0; i < 3; ++i) {
        draw(10.0f);
        after.push_back(d.ReadBackBuffer());
    }
    return after;
}

// The trail textures are scaled with the screen, so the copy fades alike at
// every scale.
TEST(TentaclesTrail, MovingTentaclesLeaveAFadingCopyAtEveryScale) {
    double firstRatio = 0.0;
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        test_support::RealDevice d({.scale = scale});
        ASSERT_TRUE(d.ok()) << d.failure();
        // The same frames but one: at 20 s the bundle is turned 1 rad further.
        // What that frame drew lives on only through the trail textures.
        const auto still = History(d, 10.0f);
        const auto moved = History(d, 20.0f);
        ReleasePart(d.device);
        ReleaseTextures();
        const long pixels = static_cast<long>(d.Width()) * d.Height();
        ASSERT_EQ(still[0].size(), static_cast<size_t>(640 * 480 * scale * scale));
        long diff[3];
        for (int i = 0; i < 3; ++i)
            diff[i] = Difference(still[i], moved[i]);
        // About 0.75 x 0.31 of the moved picture shows in the next frame, then
        // 69 % of that per frame.
        EXPECT_GT(diff[0], pixels / 4) << "a visible copy";
        EXPECT_LT(diff[1], diff[0]);
        EXPECT_LT(diff[2], diff[1]);
        EXPECT_GT(diff[2], 0) << "still there two frames later";
        const double ratio = static_cast<double>(diff[1]) / static_cast<double>(diff[0]);
        RecordProperty("fade_at_scale_" + std::to_string(scale), std::to_string(ratio));
        EXPECT_GT(ratio, 0.55);
        EXPECT_LT(ratio, 0.8);
        if (scale == 1)
            firstRatio = ratio;
        else
            EXPECT_NEAR(ratio, firstRatio, 0.05) << "fades as at scale 1";
    }
}

TEST(TentaclesTrail, WithoutDepthBuffersTheTrailIsLeftOut) {
    // No depth buffer behind the screen, so the trail textures cannot have depth
    // buffers of the screen's format.
    test_support::RealDevice d(test_support::RealDevice::Depth::None);
    ASSERT_TRUE(d.ok()) << d.failure();
    auto history = [&](float between) {
        ReleasePart(d.device);
        ResetStandardRandom(1);
        test::ResetEvents();
        LoadPart(d.device);
        auto draw = [&](float t) {
            FrameInfo f{};
            f.PartTime = t;
            UpdatePart(d.device, &f);
            RenderPart(d.device);
        };
        for (int i = 0; i < 3; ++i)
            draw(10.0f);
        draw(between);
        draw(10.0f);
        return d.ReadBackBuffer();
    };
    const std::vector<uint32_t> still = history(10.0f);
    const std::vector<uint32_t> moved = history(20.0f);
    EXPECT_EQ(test::State().trailReady, 0);
    ASSERT_EQ(still.size(), 640u * 480u);
    // Nothing of the frame at 20 s survives into the next one, and the screen is
    // still the screen: the device draws into the back buffer after the part.
    EXPECT_EQ(Difference(still, moved), 0);
    IDirectDrawSurface7* target = nullptr;
    d.device->GetRenderTarget(&target);
    EXPECT_EQ(target, d.back);
    if (target != nullptr)
        target->Release();
    D3DVIEWPORT7 viewport = {};
    d.device->GetViewport(&viewport);
    EXPECT_EQ(viewport.dwWidth, 640u);
    EXPECT_EQ(viewport.dwHeight, 480u);
    // The tentacles themselves are drawn (the bundle sits in the middle).
    long lit = 0;
    for (uint32_t p : still)
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 1000);
    ReleasePart(d.device);
    ReleaseTextures();
}

}  // namespace
