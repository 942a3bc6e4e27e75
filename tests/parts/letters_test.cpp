// The letters part: its schedule over the edge frames, the outline and ray
// builders on small meshes (shared edges cancel, fixed arrays never overrun), the
// part's state after updates on the real device, and the white fade judged by the
// pixels it leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "math/matrix.h"
#include "math/vector.h"
#include "parts/frame_info.h"
#include "parts/letters_internal.h"
#include "parts/show_parts.h"
#include "platform/files.h"
#include "scene/o3d_mesh.h"
#include "tests/support/real_device.h"
#include "textures/texture_registry.h"
#include "tools/writers/o3d_writer.h"

namespace {

using test_support::RealDevice;

// ------------------------------------------------------------------- small meshes

// A mesh owning copies of the given positions and triangles.
class TestMesh {
  public:
    TestMesh(std::vector<Vector3> points, std::vector<uint16_t> indices) {
        mesh.vertexCount = static_cast<uint32_t>(points.size());
        mesh.vertices = new D3DVERTEX[points.size() == 0 ? 1 : points.size()];
        for (size_t i = 0; i < points.size(); ++i)
            mesh.vertices[i] = D3DVERTEX(D3DVECTOR{points[i].x, points[i].y, points[i].z},
                                         D3DVECTOR{0, 0, -1}, 0, 0);
        mesh.indexCount = static_cast<uint16_t>(indices.size());
        mesh.indices = new uint16_t[indices.size() == 0 ? 1 : indices.size()];
        std::copy(indices.begin(), indices.end(), mesh.indices);
    }
    ~TestMesh() { FreeMesh(&mesh); }
    TestMesh(const TestMesh&) = delete;
    TestMesh& operator=(const TestMesh&) = delete;

    O3DMesh mesh;
};

// The unit square (0,0)-(1,1) as two triangles sharing the diagonal (0,0)-(1,1).
TestMesh Square() {
    return TestMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
}

// count triangles apart from one another, none sharing an edge.
TestMesh SeparateTriangles(int count) {
    std::vector<Vector3> points;
    std::vector<uint16_t> indices;
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i) * 3.0f;
        points.push_back({x, 0, 0});
        points.push_back({x + 1, 0, 0});
        points.push_back({x, 1, 0});
        for (int k = 0; k < 3; ++k)
            indices.push_back(static_cast<uint16_t>(i * 3 + k));
    }
    return TestMesh(points, indices);
}

bool Same(const D3DLVERTEX& v, const Vector3& p) {
    return v.x == p.x && v.y == p.y && v.z == p.z;
}

// Whether the line list holds the segment p-q (either way round).
bool HasSegment(const D3DLVERTEX* v, int count, const Vector3& p, const Vector3& q) {
    for (int m = 0; m + 1 < count; m += 2)
        if ((Same(v[m], p) && Same(v[m + 1], q)) || (Same(v[m], q) && Same(v[m + 1], p)))
            return true;
    return false;
}

D3DLVERTEX At(const Vector3& p) {
    return D3DLVERTEX(D3DVECTOR{p.x, p.y, p.z}, 0, 0, 0, 0);
}

// ------------------------------------------------------------------- FindEdge

TEST(LettersFindEdge, MatchesEitherWayRoundAtItsStride) {
    const Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(2, 2, 2);
    const D3DLVERTEX pairs[6] = {At(a), At(b), At(b), At(c), At(c), At(a)};
    struct Case {
        Vector3 p, q;
        int count, stride, expected;
    };
    const Case cases[] = {
        {a, b, 6, 2, 0},   // as stored
        {b, a, 6, 2, 0},   // reversed
        {c, b, 6, 2, 2},   // second pair, reversed
        {a, c, 6, 2, 4},   // third pair
        {a, d, 6, 2, -1},  // not there
        {a, c, 4, 2, -1},  // beyond the count
        {b, c, 6, 6, -1},  // stride 6 looks at index 0 only
        {a, b, 6, 6, 0},   //
        {a, b, 0, 2, -1},  // empty list
        {b, b, 6, 2, -1},  // a degenerate pair matches nothing here
    };
    for (const Case& k : cases)
        EXPECT_EQ(letters::FindEdge(pairs, k.count, k.p, k.q, k.stride), k.expected)
            << "count " << k.count << " stride " << k.stride;
}

TEST(LettersFindEdge, ComparesPositionsExactly) {
    const Vector3 a(0, 0, 0), b(1, 0, 0);
    const D3DLVERTEX pair[2] = {At(a), At(Vector3(1.0f + 1e-6f, 0, 0))};
    EXPECT_EQ(letters::FindEdge(pair, 2, a, b, 2), -1);
}

// ------------------------------------------------------------------- BuildOutline

TEST(LettersBuildOutline, SharedEdgesCancel) {
    TestMesh square = Square();
    D3DLVERTEX out[16];
    const int count = letters::BuildOutline(&square.mesh, out, 0, -1, 0xFF123456);
    ASSERT_EQ(count, 8);  // the four sides, the diagonal gone
    const Vector3 p0(0, 0, 0), p1(1, 0, 0), p2(1, 1, 0), p3(0, 1, 0);
    EXPECT_TRUE(HasSegment(out, count, p0, p1));
    EXPECT_TRUE(HasSegment(out, count, p1, p2));
    EXPECT_TRUE(HasSegment(out, count, p2, p3));
    EXPECT_TRUE(HasSegment(out, count, p3, p0));
    EXPECT_FALSE(HasSegment(out, count, p0, p2));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(out[i].color, 0xFF123456u);
        EXPECT_EQ(out[i].specular, 0u);
        EXPECT_EQ(out[i].tu, 0.0f);
        EXPECT_EQ(out[i].tv, 0.0f);
    }
}

TEST(LettersBuildOutline, EdgesOfOneTriangleInCornerOrder) {
    TestMesh triangle({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}, {0, 1, 2});
    D3DLVERTEX out[6];
    ASSERT_EQ(letters::BuildOutline(&triangle.mesh, out, 0, 1, 0xFFFFFFFF), 6);
    const float expected[6][2] = {{0, 0}, {2, 0}, {2, 0}, {0, 3}, {0, 3}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[i].x, expected[i][0]) << i;
        EXPECT_EQ(out[i].y, expected[i][1]) << i;
    }
}

TEST(LettersBuildOutline, EdgesMeetByPositionNotByIndex) {
    // The same square with its corners duplicated: the diagonal still cancels.
    TestMesh square({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                    {0, 1, 2, 3, 4, 5});
    D3DLVERTEX out[16];
    EXPECT_EQ(letters::BuildOutline(&square.mesh, out, 0, -1, 0), 8);
    // A triangle and its mirror image cancel completely.
    TestMesh both({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 1});
    EXPECT_EQ(letters::BuildOutline(&both.mesh, out, 0, -1, 0), 0);
}

TEST(LettersBuildOutline, TriangleRanges) {
    TestMesh three = SeparateTriangles(3);
    struct Case {
        int first, end, expected;
    };
    const Case cases[] = {
        {0, -1, 18},  // all
        {0, 3, 18},   // all, named
        {1, 2, 6},    // the middle one
        {2, 3, 6},    // the last one
        {-1, 3, 0},   // negative first
        {0, 4, 0},    // end past the mesh
        {2, 2, 0},    // empty range
        {3, 1, 0},    // reversed range
    };
    D3DLVERTEX out[32];
    for (const Case& k : cases)
        EXPECT_EQ(letters::BuildOutline(&three.mesh, out, k.first, k.end, 0), k.expected)
            << k.first << " to " << k.end;
    // The middle triangle alone: its own corners.
    ASSERT_EQ(letters::BuildOutline(&three.mesh, out, 1, 2, 0), 6);
    EXPECT_EQ(out[0].x, 3.0f);
}

TEST(LettersBuildOutline, EmptyMeshGivesNothing) {
    O3DMesh empty;
    D3DLVERTEX out[4];
    EXPECT_EQ(letters::BuildOutline(&empty, out, 0, -1, 0), 0);
    EXPECT_EQ(letters::BuildOutline(&empty, out, 0, 0, 0), 0);
}

TEST(LettersBuildOutline, NeverWritesPastItsArray) {
    TestMesh many = SeparateTriangles(5);  // 15 boundary edges, 30 vertices
    D3DLVERTEX out[16];
    for (D3DLVERTEX& v : out)
        v = D3DLVERTEX(D3DVECTOR{-7, -7, -7}, 0xDEADBEEF, 0, 0, 0);
    const int count = letters::BuildOutline(&many.mesh, out, 0, -1, 0xFFFFFFFF, 10);
    EXPECT_EQ(count, 10);
    for (int i = 10; i < 16; ++i)
        EXPECT_EQ(out[i].color, 0xDEADBEEFu) << i;
    // The real array is large enough for every boundary edge of a 98-triangle mesh.
    EXPECT_GE(letters::kOutlineCapacity, 98 * 3 * 2);
}

// ------------------------------------------------------------------- rays

// A ray set with guard vertices beyond both arrays.
class GuardedRaySet {
  public:
    static constexpr int kGuard = 64;
    GuardedRaySet() {
        ribbons.assign(letters::kRibbonCapacity + kGuard, Marker());
        shells.assign(letters::kShellCapacity + kGuard, Marker());
        set.first = ribbons.data();
        set.second = shells.data();
    }
    ~GuardedRaySet() {
        set.first = nullptr;  // the vectors own the storage
        set.second = nullptr;
    }
    static D3DLVERTEX Marker() { return D3DLVERTEX(D3DVECTOR{-9, -9, -9}, 0xDEADBEEF, 0, 0, 0); }
    bool GuardsIntact() const {
        for (int i = 0; i < kGuard; ++i)
            if (ribbons[letters::kRibbonCapacity + i].color != 0xDEADBEEF ||
                shells[letters::kShellCapacity + i].color != 0xDEADBEEF)
                return false;
        return true;
    }
    const D3DLVERTEX* Ribbon() const { return ribbons.data(); }
    const D3DLVERTEX* Shell() const { return shells.data(); }

    VertexSet set;
    std::vector<D3DLVERTEX> ribbons;
    std::vector<D3DLVERTEX> shells;
};

void ExpectAt(const D3DLVERTEX& v, const Vector3& p, D3DCOLOR colour, const char* what) {
    EXPECT_NEAR(v.x, p.x, 1e-5f) << what;
    EXPECT_NEAR(v.y, p.y, 1e-5f) << what;
    EXPECT_NEAR(v.z, p.z, 1e-5f) << what;
    EXPECT_EQ(v.color, colour) << what;
}

TEST(LettersBuildRayQuad, RibbonOpensAwayFromTheCentre) {
    D3DLVERTEX out[6];
    const Vector3 a(3, 0, 0), b(0, 4, 0), centre(0, 0, 0);
    letters::BuildRayQuad(out, a, b, 2.0f, centre);
    const Vector3 farA(5, 0, 0), farB(0, 6, 0);
    ExpectAt(out[0], b, 0x80FFFFFF, "b");
    ExpectAt(out[1], a, 0x80FFFFFF, "a");
    ExpectAt(out[2], farB, 0x00FFFFFF, "b + nb");
    ExpectAt(out[3], a, 0x80FFFFFF, "a");
    ExpectAt(out[4], farA, 0x00FFFFFF, "a + na");
    ExpectAt(out[5], farB, 0x00FFFFFF, "b + nb");
}

TEST(LettersBuildRays, RibbonsOnBoundaryEdgesAndFortyShells) {
    TestMesh square = Square();
    GuardedRaySet rays;
    const Vector3 centre(0, 0, 50);
    const float width = 2.0f;
    letters::BuildRays(&square.mesh, &rays.set, 0, 1, width, centre);
    ASSERT_EQ(rays.set.count1, 4 * 6);  // four sides, no diagonal
    ASSERT_EQ(rays.set.count3, 120 * 2);
    // Each ribbon starts at a side of the square, never on the diagonal.
    const Vector3 p0(0, 0, 0), p2(1, 1, 0);
    for (int m = 0; m < rays.set.count1; m += 6) {
        const D3DLVERTEX* r = rays.Ribbon() + m;
        const bool diagonal =
            (Same(r[0], p0) && Same(r[1], p2)) || (Same(r[0], p2) && Same(r[1], p0));
        EXPECT_FALSE(diagonal) << m;
        EXPECT_EQ(r[0].color, 0x80FFFFFFu);
        EXPECT_EQ(r[2].color, 0x00FFFFFFu);
    }
    // Layer L moves each corner v by L * width * 0.025 along its direction from
    // the centre; layer 0 is the letters themselves, opaque.
    const Vector3 corners[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int layer : {0, 1, 20, 39}) {
        const float s = static_cast<float>(layer) * width * 0.025f;
        for (int i = 0; i < 6; ++i) {
            const Vector3 d = Normalize(Subtract(corners[i], centre));
            const Vector3 expected = Add(corners[i], Scale(s, d));
            ExpectAt(rays.Shell()[layer * 6 + i], expected, layer == 0 ? 0xFFFFFFFF : 0x02FFFFFF,
                     "shell");
        }
    }
    EXPECT_TRUE(rays.GuardsIntact());
}

TEST(LettersBuildRays, AppendsToWhatTheSetHolds) {
    TestMesh square = Square();
    GuardedRaySet rays;
    letters::BuildRays(&square.mesh, &rays.set, 0, 1, 1.0f, Vector3(0, 0, 50));
    letters::BuildRays(&square.mesh, &rays.set, 0, 1, 1.0f, Vector3(0, 0, 50));
    // The second build finds every side listed and removes it again.
    EXPECT_EQ(rays.set.count1, 0);
    EXPECT_EQ(rays.set.count3, 480);
}

TEST(LettersBuildRays, UsesTheTrianglesThereAre) {
    struct Case {
        int triangles, first, last, ribbons, shells;
    };
    // Separate triangles: three ribbons each, 120 shell vertices each.
    const Case cases[] = {
        {2, 0, 97, 2 * 18, 2 * 120},  // the part asks for 98 of a 2-triangle mesh
        {2, 0, 1, 2 * 18, 2 * 120},   //
        {2, 1, 97, 18, 120},          // from the second one
        {2, 2, 97, 0, 0},             // first past the mesh
        {2, 1, 0, 0, 0},              // reversed
        {2, -1, 1, 0, 0},             // negative first
        {0, 0, 97, 0, 0},             // no triangles at all
    };
    for (const Case& k : cases) {
        TestMesh mesh = SeparateTriangles(k.triangles);
        GuardedRaySet rays;
        letters::BuildRays(&mesh.mesh, &rays.set, k.first, k.last, 1.0f, Vector3(0, 0, 50));
        EXPECT_EQ(rays.set.count1, k.ribbons) << k.triangles << ": " << k.first << " to " << k.last;
        EXPECT_EQ(rays.set.count3, k.shells) << k.triangles << ": " << k.first << " to " << k.last;
        EXPECT_TRUE(rays.GuardsIntact());
    }
    O3DMesh none;
    GuardedRaySet rays;
    letters::BuildRays(&none, &rays.set, 0, 97, 1.0f, Vector3(0, 0, 50));
    EXPECT_EQ(rays.set.count1, 0);
    EXPECT_EQ(rays.set.count3, 0);
}

TEST(LettersBuildRays, NeverWritesPastItsArrays) {
    // 200 separate triangles: 600 ribbons and 24000 shell vertices would be asked for.
    TestMesh many = SeparateTriangles(200);
    GuardedRaySet rays;
    letters::BuildRays(&many.mesh, &rays.set, 0, 199, 1.0f, Vector3(0, 0, 50));
    EXPECT_LE(rays.set.count1, letters::kRibbonCapacity);
    EXPECT_LE(rays.set.count3, letters::kShellCapacity);
    EXPECT_EQ(rays.set.count1 % 6, 0);
    EXPECT_GT(rays.set.count3, 0);
    EXPECT_TRUE(rays.GuardsIntact());
    // The 98 triangles the part uses fit completely.
    TestMesh letters98 = SeparateTriangles(98);
    GuardedRaySet full;
    letters::BuildRays(&letters98.mesh, &full.set, 0, 97, 1.0f, Vector3(0, 0, 50));
    EXPECT_EQ(full.set.count1, 98 * 18);
    EXPECT_EQ(full.set.count3, 98 * 120);
    EXPECT_TRUE(full.GuardsIntact());
}

TEST(LettersTintRays, KeepsAlphaAndOnlyTouchesVerticesInUse) {
    GuardedRaySet rays;
    rays.ribbons[0].color = 0x80FFFFFF;
    rays.ribbons[1].color = 0x00FFFFFF;
    rays.shells[0].color = 0x02FFFFFF;
    rays.set.count1 = 2;
    rays.set.count3 = 1;
    letters::TintRays(&rays.set, 0xB2CCFF);
    EXPECT_EQ(rays.ribbons[0].color, 0x80B2CCFFu);
    EXPECT_EQ(rays.ribbons[1].color, 0x00B2CCFFu);
    EXPECT_EQ(rays.shells[0].color, 0x02B2CCFFu);
    EXPECT_EQ(rays.ribbons[2].color, 0xDEADBEEFu);
    EXPECT_EQ(rays.shells[1].color, 0xDEADBEEFu);
}

// ------------------------------------------------------------------- schedule

TEST(LettersSchedule, OutlineAlpha) {
    const struct {
        int f, alpha;
    } cases[] = {{0, -1}, {349, -1}, {350, 0}, {351, 2}, {400, 102}, {449, 201}, {450, -1}};
    for (const auto& k : cases)
        EXPECT_EQ(letters::OutlineAlpha(k.f), k.alpha) << "f " << k.f;
}

TEST(LettersSchedule, Burst) {
    const struct {
        int f;
        float distance;
    } cases[] = {{449, -1}, {450, -1}, {451, 0.5f}, {460, 5.0f}, {499, 24.5f}, {500, -1}};
    for (const auto& k : cases) {
        if (k.distance < 0)
            EXPECT_LT(letters::BurstDistance(k.f), 0.0f) << "f " << k.f;
        else
            EXPECT_FLOAT_EQ(letters::BurstDistance(k.f), k.distance) << "f " << k.f;
    }
}

TEST(LettersSchedule, RayWidths) {
    const struct {
        int f;
        float width;  // negative: not rebuilt
    } cases[] = {{449, -1},    {450, 0.1f},   {454, 0.1f}, {455, 0.1f},  {456, 1.1f},
                 {479, 24.1f}, {480, -1},     {549, -1},   {550, 25.1f}, {551, 25.05f},
                 {800, 12.6f}, {1049, 0.15f}, {1050, -1},  {1400, -1}};
    for (const auto& k : cases) {
        if (k.width < 0)
            EXPECT_LT(letters::RayWidth(k.f), 0.0f) << "f " << k.f;
        else
            EXPECT_NEAR(letters::RayWidth(k.f), k.width, 1e-4f) << "f " << k.f;
    }
    EXPECT_FALSE(letters::RaysCleared(1049));
    EXPECT_TRUE(letters::RaysCleared(1050));
    EXPECT_FALSE(letters::RaysCleared(500));  // held, not cleared
}

TEST(LettersSchedule, RayTint) {
    const struct {
        int f;
        uint32_t rgb;
    } cases[] = {
        {450, 0xB2CCFF},  {949, 0xB2CCFF}, {950, 0xB2CCFF},  // h = 1: 178, 204, 255
        {1000, 0x59667F},                                    // h = 0.5: 89, 102, 127
        {1049, 0x010202},                                    // h = 0.01: 1, 2, 2
    };
    for (const auto& k : cases)
        EXPECT_EQ(letters::RayTint(k.f), k.rgb) << "f " << k.f;
}

TEST(LettersSchedule, FrameNumbers) {
    const struct {
        float t;
        int f;
    } cases[] = {{0.0f, 0}, {0.019f, 0}, {7.0f, 350}, {9.0f, 450}, {9.02f, 451}, {21.0f, 1050}};
    for (const auto& k : cases)
        EXPECT_EQ(letters::FrameNumber(k.t), k.f) << "t " << k.t;
}

TEST(LettersSchedule, BallsGrowToTheirCapsAndTurn) {
    const float caps[5] = {3.5f, 3.0f, 4.0f, 5.5f, 4.5f};
    const Vector3 bases[5] = {{-2.5f, 0, 0}, {2.5f, 0, 0}, {0, 3, 0}, {0, -3, 0}, {-0.1f, 1, -2}};
    const float rates[5] = {1.75f, -2.0f, -1.0f, 1.5f, -0.75f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(letters::BallStrength(i, 0.0f), 0.0f) << i;
        EXPECT_FLOAT_EQ(letters::BallStrength(i, 2.5f), 2.5f) << i;
        EXPECT_FLOAT_EQ(letters::BallStrength(i, 5.5f), caps[i]) << i;
        EXPECT_FLOAT_EQ(letters::BallStrength(i, 30.0f), caps[i]) << i;
        const Vector3 p0 = letters::BallPosition(i, 0.0f);
        EXPECT_FLOAT_EQ(p0.x, bases[i].x) << i;
        EXPECT_FLOAT_EQ(p0.y, bases[i].y) << i;
        EXPECT_FLOAT_EQ(p0.z, bases[i].z) << i;
        // Yaw and pitch both equal to the angle; a rotation keeps the distance.
        const float t = 1.3f;
        const float angle = rates[i] * t;
        const Vector3 expected = TransformPoint(bases[i], RotationMatrix(angle, angle, 0));
        const Vector3 p = letters::BallPosition(i, t);
        EXPECT_NEAR(p.x, expected.x, 1e-5f) << i;
        EXPECT_NEAR(p.y, expected.y, 1e-5f) << i;
        EXPECT_NEAR(p.z, expected.z, 1e-5f) << i;
        EXPECT_NEAR(Length(p), Length(bases[i]), 1e-4f) << i;
    }
    // Ball 0 turns by yaw about y first: a quarter turn takes (-2.5, 0, 0) onto the z
    // axis, and the pitch about x then leaves x at 0.
    const float quarter = 1.5707964f / 1.75f;
    const Vector3 turned = letters::BallPosition(0, quarter);
    EXPECT_NEAR(std::fabs(turned.x), 0.0f, 1e-4f);
}

TEST(LettersSchedule, LatticeApproachesAndPassesTheCamera) {
    const struct {
        float t, z;
    } cases[] = {{0, 20},
                 {20.99f, 20},
                 {21, 20},
                 {24, 20 - 3 * 3.333f},
                 {30, 20 - 9 * 3.333f},
                 {31, 20 - 10 * 3.333f},
                 {35, -20},
                 {40, -20}};
    for (const auto& k : cases) {
        EXPECT_NEAR(letters::LatticeDepth(k.t), k.z, 1e-4f) << "t " << k.t;
        // The centre of the lattice sits at that depth whatever the turn.
        const Vector3 centre = TransformPoint(Vector3(0.0f), letters::LatticeTransform(k.t));
        EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
        EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
        EXPECT_NEAR(centre.z, k.z, 1e-4f);
    }
    // At the end of the part the centre is behind the camera at z = -10.
    EXPECT_LT(letters::LatticeDepth(31.0f), -10.0f);
}

TEST(LettersSchedule, LatticeTurnsWithTime) {
    const Matrix4 m = letters::LatticeTransform(2.0f);
    const Matrix4 expected =
        Multiply(RotationMatrix(0.5f, -0.8f, -0.7f), TranslationMatrix(0, 0, 20));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected.m[i], 1e-6f) << i;
}

TEST(LettersSchedule, WhiteFade) {
    const struct {
        float t;
        int alpha;
    } cases[] = {{0, -1},      {28.9f, -1},  {29.0f, -1},  {29.5f, 63},
                 {30.0f, 127}, {30.9f, 242}, {31.0f, 255}, {32.0f, 255}};
    for (const auto& k : cases)
        EXPECT_EQ(letters::FadeAlpha(k.t), k.alpha) << "t " << k.t;
}

// ------------------------------------------------------------------- on the device

FrameInfo At(float t) {
    FrameInfo frame = {};
    frame.PartTime = t;
    return frame;
}

class LettersPart : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(d_.ok()) << d_.failure(); }
    void TearDown() override {
        letters::ReleasePart(d_.device);
        ReleaseTextures();
        platform::SetDataFolder(savedFolder_);
    }

    void Update(float t) {
        FrameInfo frame = At(t);
        letters::UpdatePart(d_.device, &frame);
    }
    void Frame(float t) {
        Update(t);
        letters::RenderPart(d_.device);
    }
    // A data folder of its own holding only the given letter mesh (or none).
    void UseFolder(const std::vector<Vector3>* points, const std::vector<uint16_t>* indices) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("lockstep-letters-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "objects");
        if (points != nullptr) {
            std::vector<D3DVERTEX> vertices;
            for (const Vector3& p : *points)
                vertices.push_back(D3DVERTEX(D3DVECTOR{p.x, p.y, p.z}, D3DVECTOR{0, 0, -1}, 0, 0));
            writers::WriteO3D(folder_ / "objects" / "letti.o3d", vertices, *indices);
        }
        platform::SetDataFolder(folder_.string());
    }

    RealDevice d_;
    std::string savedFolder_ = platform::DataFolder();
    std::filesystem::path folder_;
};

TEST_F(LettersPart, ReleaseIsSafeBeforeLoadAndTwice) {
    EXPECT_EQ(letters::ReleasePart(d_.device), 0);
    EXPECT_EQ(letters::ReleasePart(d_.device), 0);
    letters::LoadPart(d_.device);
    EXPECT_NE(letters::test::State().raySet.first, nullptr);
    letters::ReleasePart(d_.device);
    EXPECT_EQ(letters::test::State().raySet.first, nullptr);
    EXPECT_EQ(letters::test::State().letterMesh.vertices, nullptr);
    letters::ReleasePart(d_.device);
}

TEST_F(LettersPart, LoadBuildsTheOutlineOfTheLetters) {
    letters::LoadPart(d_.device);
    const letters::PartState& v = letters::test::State();
    ASSERT_GE(v.letterMesh.indexCount, 3 * letters::kBurstTriangles);
    EXPECT_GT(v.outlineCount, 0);
    EXPECT_EQ(v.outlineCount % 2, 0);
    EXPECT_LE(v.outlineCount, letters::kOutlineCapacity);
    // Fewer boundary edges than edges: neighbouring pieces share theirs.
    EXPECT_LT(v.outlineCount, v.letterMesh.indexCount * 2);
    // The fade quad spans the viewport.
    EXPECT_EQ(v.fadeQuad[0].sx, 0.0f);
    EXPECT_EQ(v.fadeQuad[0].sy, 480.0f);
    EXPECT_EQ(v.fadeQuad[3].sx, 640.0f);
    EXPECT_EQ(v.fadeQuad[3].sy, 0.0f);
    // Fly directions are unit vectors towards the camera.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(Length(v.flyDirections[i]), 1.0f, 1e-5f);
        EXPECT_LT(v.flyDirections[i].z, -0.98f);
    }
}

TEST_F(LettersPart, UpdatesAtTheEdgeFrames) {
    letters::LoadPart(d_.device);
    const letters::PartState& v = letters::test::State();

    Update(6.99f);
    EXPECT_EQ(v.outlineVisible, 0);
    EXPECT_EQ(letters::test::State().outlineVisible, 0);

    Update(7.0f);  // f = 350
    ASSERT_EQ(letters::test::State().outlineVisible, 1);
    for (int i = 0; i < v.outlineCount; ++i)
        ASSERT_EQ(v.outlineVertices[i].color, 0x00FFFFFFu) << i;

    Update(8.99f);  // f = 449
    for (int i = 0; i < v.outlineCount; ++i)
        ASSERT_EQ(v.outlineVertices[i].color >> 24, 201u) << i;

    Update(9.0f);  // f = 450: rays of width 0.1, no burst yet
    EXPECT_EQ(letters::test::State().outlineVisible, 0);
    EXPECT_EQ(letters::test::State().explodeActive, 0);
    const auto* ribbons = static_cast<const D3DLVERTEX*>(v.raySet.first);
    ASSERT_GT(v.raySet.count1, 0);
    EXPECT_EQ(v.raySet.count3, 120 * letters::kBurstTriangles);
    // Far edge of the first ribbon: 0.1 from its corner, tinted.
    const float dx = ribbons[2].x - ribbons[0].x, dy = ribbons[2].y - ribbons[0].y,
                dz = ribbons[2].z - ribbons[0].z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.1f, 1e-4f);
    EXPECT_EQ(ribbons[0].color, 0x80B2CCFFu);
    EXPECT_EQ(ribbons[2].color, 0x00B2CCFFu);

    Update(9.025f);  // f = 451
    EXPECT_EQ(letters::test::State().explodeActive, 1);
    EXPECT_FLOAT_EQ(letters::test::State().explodeDistance, 0.5f);

    Update(9.585f);  // f = 479: width 24.1
    const float dx2 = ribbons[2].x - ribbons[0].x, dy2 = ribbons[2].y - ribbons[0].y,
                dz2 = ribbons[2].z - ribbons[0].z;
    EXPECT_NEAR(std::sqrt(dx2 * dx2 + dy2 * dy2 + dz2 * dz2), 24.1f, 1e-3f);
    const uint16_t held = v.raySet.count1;
    const float heldX = ribbons[2].x;

    Update(10.0f);  // f = 500: held, burst over
    EXPECT_EQ(v.raySet.count1, held);
    EXPECT_EQ(ribbons[2].x, heldX);
    EXPECT_EQ(letters::test::State().explodeActive, 0);

    Update(20.985f);  // f = 1049: width 0.15, tint (1, 2, 2)
    ASSERT_GT(v.raySet.count1, 0);
    for (int i = 0; i < v.raySet.count1; ++i)
        ASSERT_EQ(ribbons[i].color & 0x00FFFFFFu, 0x010202u) << i;
    const auto* shells = static_cast<const D3DLVERTEX*>(v.raySet.second);
    EXPECT_EQ(shells[0].color, 0xFF010202u);

    Update(21.0f);  // f = 1050: gone
    EXPECT_EQ(v.raySet.count1, 0);
    EXPECT_EQ(v.raySet.count3, 0);
}

TEST_F(LettersPart, SpritesHaveNoSizeWhileTheBallsHaveNoStrength) {
    letters::LoadPart(d_.device);
    Frame(0.0f);
    const letters::PartState& v = letters::test::State();
    for (int i = 0; i < letters::kLatticeVertexCount; i += 6)
        for (int k = 1; k < 6; ++k) {
            ASSERT_EQ(v.latticeVertices[i + k].x, v.latticeVertices[i].x) << i;
            ASSERT_EQ(v.latticeVertices[i + k].y, v.latticeVertices[i].y) << i;
        }
    Frame(3.0f);
    int sized = 0;
    for (int i = 0; i < letters::kLatticeVertexCount; i += 6) {
        const float half = (v.latticeVertices[i + 1].x - v.latticeVertices[i].x) * 0.5f;
        EXPECT_GE(half, 0.0f);
        EXPECT_LE(half, 1.5f + 1e-5f);
        EXPECT_EQ(v.latticeVertices[i].color, 0x80FFFFFFu);
        sized += half > 0.01f ? 1 : 0;
    }
    EXPECT_GT(sized, 0);
}

TEST_F(LettersPart, WithoutTheMeshOnlyTheLatticeIsLeft) {
    UseFolder(nullptr, nullptr);
    letters::LoadPart(d_.device);
    const letters::PartState& v = letters::test::State();
    EXPECT_EQ(v.outlineCount, 0);
    for (float t : {7.5f, 9.0f, 9.3f, 15.0f, 29.5f}) {
        d_.ClearAll(0x00FF00FF);
        Frame(t);
        EXPECT_EQ(v.raySet.count1, 0) << t;
        EXPECT_EQ(v.raySet.count3, 0) << t;
    }
    // The frame was drawn: cleared to black and faded towards white.
    const uint32_t p = d_.ReadPixel(5, 5) & 0x00FFFFFFu;
    EXPECT_GE(p & 0xFF, 62u);
    EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
}

TEST_F(LettersPart, AShortMeshGivesRaysAndBurstOfItsOwnTriangles) {
    const std::vector<Vector3> points = {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 5, 0}};
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    UseFolder(&points, &indices);
    letters::LoadPart(d_.device);
    const letters::PartState& v = letters::test::State();
    EXPECT_EQ(v.outlineCount, 8);
    Frame(9.3f);  // f = 465: rays and burst
    EXPECT_EQ(letters::test::State().explodeActive, 1);
    EXPECT_EQ(v.raySet.count1, 4 * 6);
    EXPECT_EQ(v.raySet.count3, 2 * 120);
    Frame(15.0f);
    EXPECT_EQ(v.raySet.count3, 2 * 120);
}

// The fade adds white weighted by its alpha on top of everything: each channel of
// every pixel becomes min(255, what was there + alpha).
void ExpectFadedBy(const std::vector<uint32_t>& base, const std::vector<uint32_t>& faded,
                   int alpha) {
    ASSERT_EQ(base.size(), 640u * 480u);
    ASSERT_EQ(faded.size(), base.size());
    int wrong = 0;
    for (size_t i = 0; i < base.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int before = static_cast<int>((base[i] >> shift) & 0xFF);
            const int after = static_cast<int>((faded[i] >> shift) & 0xFF);
            const int expected = std::min(255, before + alpha);
            if (std::abs(after - expected) > 2 && wrong++ < 5)
                ADD_FAILURE() << "pixel " << i % 640 << "," << i / 640 << ": " << before << " -> "
                              << after << ", expected " << expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(LettersPart, WhiteFadeBrightensTheWholeFrameInStepWithItsAlpha) {
    letters::LoadPart(d_.device);
    for (const auto& [t, alpha] : {std::pair{29.5f, 63}, std::pair{30.9f, 242}}) {
        Update(t);
        letters::test::ResetFade();
        letters::RenderPart(d_.device);
        const std::vector<uint32_t> base = d_.ReadBackBuffer();
        Frame(t);
        EXPECT_EQ(letters::test::State().fadeActive, 1);
        EXPECT_EQ(letters::test::State().fadeQuad[0].color,
                  (static_cast<uint32_t>(alpha) << 24) | 0xFFFFFF);
        const std::vector<uint32_t> faded = d_.ReadBackBuffer();
        SCOPED_TRACE(t);
        ExpectFadedBy(base, faded, alpha);
        // Not a frame that was white already.
        int dark = 0;
        for (uint32_t p : base)
            dark += (p & 0xFF) < 128 ? 1 : 0;
        EXPECT_GT(dark, 1000);
    }
}

TEST_F(LettersPart, FadeStaysOnOnceStarted) {
    letters::LoadPart(d_.device);
    Update(30.0f);
    Update(20.0f);
    EXPECT_EQ(letters::test::State().fadeActive, 1);
}

}  // namespace
