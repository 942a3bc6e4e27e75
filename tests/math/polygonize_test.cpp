#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "math/metaball.h"
#include "surface_check.h"

namespace {

constexpr float kSentinel = 777.0f;

// A grid filled from balls and the output of one Polygonize call, with a buffer
// that is larger than required so that writes past the limit would show.
struct Surface {
    std::unique_ptr<MetaballGrid> grid = std::make_unique<MetaballGrid>();
    std::vector<D3DVERTEX> out;
    int count = 0;

    Surface() {
        InitGrid(grid.get(), 0.0f, 0.0f, 0.0f, 25.0f);
        D3DVERTEX sentinel;
        sentinel.x = sentinel.y = sentinel.z = kSentinel;
        sentinel.nx = sentinel.ny = sentinel.nz = kSentinel;
        sentinel.tu = sentinel.tv = kSentinel;
        out.assign(kMaxPolygonizeVertices + 64, sentinel);
    }
    void Fill(const std::vector<Metaball>& balls) {
        FillGrid(grid.get(), balls.data(), static_cast<int>(balls.size()));
    }
    void Run(const std::vector<Metaball>& balls, int selector) {
        count =
            Polygonize(*grid, balls.data(), static_cast<int>(balls.size()), out.data(), selector);
    }
    void FillAndRun(const std::vector<Metaball>& balls, int selector) {
        Fill(balls);
        Run(balls, selector);
    }
    // Nothing past count was written, and tu, tv of the written vertices neither.
    void ExpectUntouchedBeyondPositionsAndNormals() const {
        for (size_t v = 0; v < out.size(); ++v) {
            const D3DVERTEX& d = out[v];
            ASSERT_EQ(d.tu, kSentinel) << "vertex " << v;
            ASSERT_EQ(d.tv, kSentinel) << "vertex " << v;
            if (static_cast<int>(v) >= count) {
                ASSERT_EQ(d.x, kSentinel) << "vertex " << v;
                ASSERT_EQ(d.nx, kSentinel) << "vertex " << v;
            }
        }
    }
    float SampleX(int i) const { return SurfaceAxes(*grid).x[i]; }
    float SampleY(int j) const { return SurfaceAxes(*grid).y[j]; }
    float SampleZ(int k) const { return SurfaceAxes(*grid).z[k]; }
};

void ExpectClosed(const Surface& s) {
    const MeshEdges mesh = WeldAndCountEdges(s.out.data(), s.count);
    EXPECT_EQ(mesh.degenerate, 0);
    EXPECT_TRUE(mesh.boundary.empty()) << mesh.boundary.size() << " open edges";
    EXPECT_TRUE(mesh.other.empty()) << mesh.other.size() << " edges not shared by two triangles";
    EXPECT_EQ(mesh.sharedByTwoOpposite * 2, mesh.triangles * 3);
}

double Distance(const D3DVERTEX& v, const Metaball& b) {
    const double dx = v.x - b.x, dy = v.y - b.y, dz = v.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(Polygonize, AnEmptyOrWeakFieldGivesNoTriangles) {
    Surface s;
    s.FillAndRun({}, 0);
    EXPECT_EQ(s.count, 0);
    s.ExpectUntouchedBeyondPositionsAndNormals();
    // A weak ball in the middle of a cell: the nearest samples are 0.72 away, so
    // the field is at most 0.1 / 0.52 < 0.5 everywhere.
    const float half = 0.5f * s.grid->step;
    s.FillAndRun({{s.SampleX(10) + half, s.SampleY(10) - half, s.SampleZ(10) + half, 0.1f, 0}}, 0);
    EXPECT_EQ(s.count, 0);
    s.FillAndRun({{0, 0, 0, 2.0f, 0}}, 1);  // the selector-1 field is negative everywhere
    EXPECT_EQ(s.count, 0);
    s.ExpectUntouchedBeyondPositionsAndNormals();
}

TEST(Polygonize, OneBallGivesAClosedSphereAtTheIsoRadius) {
    const Metaball ball{0, 0, 0, 2.0f, 0};
    Surface s;
    s.FillAndRun({ball}, 0);
    ASSERT_GT(s.count, 100);
    EXPECT_EQ(s.count % 3, 0);
    ExpectClosed(s);
    const MeshEdges mesh = WeldAndCountEdges(s.out.data(), s.count);
    const int edges = mesh.triangles * 3 / 2;
    EXPECT_EQ(mesh.vertices - edges + mesh.triangles, 2) << "Euler characteristic of a sphere";
    ExpectOnGridEdgesAtIsoLevel(*s.grid, 0, s.out.data(), s.count);
    for (int v = 0; v < s.count; ++v) {
        const D3DVERTEX& d = s.out[v];
        const double r = Distance(d, ball);
        // 2 / r^2 = 0.5 at r = 2; the linear blend along a grid edge of 0.83 puts
        // the point up to about 0.13 outside that radius (1 / r^2 is convex).
        ASSERT_NEAR(r, 2.0, 0.15);
        // Outward unit normal: (P - B) / |P - B|^2, normalised.
        EXPECT_NEAR(d.nx, d.x / r, 1e-5);
        EXPECT_NEAR(d.ny, d.y / r, 1e-5);
        EXPECT_NEAR(d.nz, d.z / r, 1e-5);
    }
    s.ExpectUntouchedBeyondPositionsAndNormals();
}

TEST(Polygonize, TrianglesFaceTheInside) {
    // (P1 - P0) x (P2 - P0) points towards the ball: counter-clockwise from outside
    // in the left-handed convention.
    const Metaball ball{1.3f, -0.4f, 2.2f, 3.0f, 0};
    Surface s;
    s.FillAndRun({ball}, 0);
    ASSERT_GT(s.count, 0);
    for (int t = 0; t < s.count; t += 3) {
        const D3DVERTEX& p0 = s.out[t];
        const D3DVERTEX& p1 = s.out[t + 1];
        const D3DVERTEX& p2 = s.out[t + 2];
        const double u[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        const double w[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                             u[0] * w[1] - u[1] * w[0]};
        const double in[3] = {ball.x - p0.x, ball.y - p0.y, ball.z - p0.z};
        ASSERT_GT(n[0] * in[0] + n[1] * in[1] + n[2] * in[2], 0.0) << "triangle " << t / 3;
        // The vertex normals point the other way, out of the surface.
        ASSERT_LT(n[0] * p0.nx + n[1] * p0.ny + n[2] * p0.nz, 0.0) << "triangle " << t / 3;
    }
}

struct FieldCase {
    std::string name;
    std::vector<Metaball> balls;
    int selector;
};

class PolygonizeFields : public testing::TestWithParam<FieldCase> {};

TEST_P(PolygonizeFields, SurfaceIsClosedMatchesThePlainPassAndLiesAtTheIsoLevel) {
    const FieldCase& c = GetParam();
    Surface s;
    s.FillAndRun(c.balls, c.selector);
    ASSERT_GT(s.count, 0);
    ExpectClosed(s);
    ExpectMatchesReference(s.out.data(), s.count, ReferenceSurface(*s.grid, c.selector));
    EXPECT_EQ(static_cast<size_t>(s.count), ReferenceSurface(*s.grid, c.selector).size());
    ExpectOnGridEdgesAtIsoLevel(*s.grid, c.selector, s.out.data(), s.count);
    for (int v = 0; v < s.count; ++v) {
        const D3DVERTEX& d = s.out[v];
        ASSERT_NEAR(d.nx * d.nx + d.ny * d.ny + d.nz * d.nz, 1.0f, 1e-5f) << "vertex " << v;
    }
}

// The five balls of the metaballs part at their strength caps, at t = 12 s: each
// base position turned by RotationMatrix(a, a, 0), a = 12 * spin factor.
std::vector<Metaball> FiveBallsAtTwelveSeconds() {
    return {{-1.7919f, 1.7399f, -0.0529f, 3.5f, 0},
            {-0.0000f, 2.2634f, -1.0903f, 3.0f, 1},
            {1.6097f, 2.5331f, 0.4316f, 4.0f, 0},
            {-2.2634f, -1.0183f, 1.5710f, 5.5f, 1},
            {1.1806f, 1.8203f, -0.6018f, 4.5f, 0}};
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PolygonizeFields,
    testing::Values(FieldCase{"CentredBall", {{0, 0, 0, 2.0f, 0}}, 0},
                    FieldCase{"OffCentreBall", {{3.1f, -2.7f, 4.4f, 3.0f, 0}}, 0},
                    FieldCase{"MergingPair", {{-1.5f, 0, 0, 2.0f, 0}, {1.5f, 0.3f, 0, 2.0f, 0}}, 0},
                    FieldCase{"NegativeBall", {{0.4f, 0.2f, -0.3f, 4.0f, 1}}, 1},
                    FieldCase{"OtherNegativeGroup", {{0.4f, 0.2f, -0.3f, 4.0f, 3}}, 3},
                    FieldCase{"DentedPair", {{-1, 0, 0, 3.0f, 0}, {1.2f, 0, 0, 2.0f, 1}}, 0},
                    FieldCase{"FiveBallsGroup0", FiveBallsAtTwelveSeconds(), 0},
                    FieldCase{"FiveBallsGroup1", FiveBallsAtTwelveSeconds(), 1}),
    [](const testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

TEST(Polygonize, TheSelectorPicksTheSurfaceAndTheGroupOfTheNormals) {
    Surface positive, negative, otherGroup;
    positive.FillAndRun({{0.4f, 0.2f, -0.3f, 4.0f, 0}}, 0);
    negative.FillAndRun({{0.4f, 0.2f, -0.3f, 4.0f, 1}}, 0);
    EXPECT_EQ(negative.count, 0) << "a subtracting ball gives no selector-0 surface";
    negative.Run({{0.4f, 0.2f, -0.3f, 4.0f, 1}}, 1);
    // A group-2 ball subtracts too, so selector 1 sees its surface, but its normals
    // come from group-1 balls only: there are none, and every normal is zero.
    otherGroup.FillAndRun({{0.4f, 0.2f, -0.3f, 4.0f, 2}}, 1);
    ASSERT_GT(positive.count, 0);
    ASSERT_EQ(negative.count, positive.count);
    ASSERT_EQ(otherGroup.count, positive.count);
    for (int v = 0; v < positive.count; ++v) {
        ASSERT_EQ(0, std::memcmp(&negative.out[v], &positive.out[v], 6 * sizeof(float)));
        ASSERT_EQ(otherGroup.out[v].x, positive.out[v].x);
        ASSERT_EQ(otherGroup.out[v].nx, 0.0f);
        ASSERT_EQ(otherGroup.out[v].ny, 0.0f);
        ASSERT_EQ(otherGroup.out[v].nz, 0.0f);
    }
}

TEST(Polygonize, NormalsIgnoreTheBallsOfTheOtherGroup) {
    const std::vector<Metaball> balls = {{-2.0f, 0.5f, 0, 3.0f, 0}, {2.0f, -0.5f, 0, 3.0f, 1}};
    for (int selector : {0, 1}) {
        Surface s;
        s.FillAndRun(balls, selector);
        ASSERT_GT(s.count, 0);
        const Metaball& own = balls[selector];
        for (int v = 0; v < s.count; ++v) {
            const D3DVERTEX& d = s.out[v];
            const double r = Distance(d, own);
            ASSERT_NEAR(d.nx, (d.x - own.x) / r, 1e-5) << "selector " << selector;
            ASSERT_NEAR(d.ny, (d.y - own.y) / r, 1e-5) << "selector " << selector;
            ASSERT_NEAR(d.nz, (d.z - own.z) / r, 1e-5) << "selector " << selector;
        }
    }
}

// Samples alternating 1 and 0 (every cell holds four triangles) in the slices
// i < slices and rows j < rows; the others are 0.
void FillCheckerboard(MetaballGrid* grid, int slices, int rows) {
    for (int i = 0; i < kGridSamples; ++i) {
        for (int j = 0; j < kGridSamples; ++j) {
            for (int k = 0; k < kGridSamples; ++k) {
                grid->samples[i][j][k] = i < slices && j < rows && ((i + j + k) & 1) ? 1.0f : 0.0f;
            }
        }
    }
}

TEST(Polygonize, StopsAfterTheCellThatCrossesTheVertexLimit) {
    Surface s;
    FillCheckerboard(s.grid.get(), kGridSamples, kGridSamples);
    const std::vector<Metaball> balls = {{0, 0, 0, 1.0f, 0}};
    s.Run(balls, 0);

    std::vector<int> perCell;
    const std::vector<Point> reference = ReferenceSurface(*s.grid, 0, &perCell);
    int expected = 0;
    for (size_t c = 0; c < perCell.size() && expected <= MaxSurfaceVertices; ++c) {
        expected += perCell[c];
    }
    EXPECT_EQ(s.count, expected);
    EXPECT_GT(s.count, MaxSurfaceVertices);
    EXPECT_LE(s.count, MaxSurfaceVertices + 15);
    ExpectMatchesReference(s.out.data(), s.count, reference);
    s.ExpectUntouchedBeyondPositionsAndNormals();
    for (int v = 0; v < s.count; ++v) {
        const double r = Distance(s.out[v], balls[0]);
        ASSERT_NEAR(s.out[v].nx, s.out[v].x / r, 1e-5) << "vertex " << v;
    }
}

TEST(Polygonize, TheLimitLeavesTheEarlierTrianglesAsTheyWouldBe) {
    // A checkerboard in slices i <= 1, rows j <= 20 stays below the limit; a full one crosses
    // it. The first slice's cells with j < 20 see the same samples in both and
    // come first in visiting order, so their triangles must agree bit for bit.
    Surface below, crossing;
    FillCheckerboard(below.grid.get(), 2, 21);
    FillCheckerboard(crossing.grid.get(), kGridSamples, kGridSamples);
    below.Run({}, 0);
    crossing.Run({}, 0);
    ASSERT_LT(below.count, MaxSurfaceVertices);
    ASSERT_GT(crossing.count, MaxSurfaceVertices);
    const int sameCells = 20 * kGridCells * 12;
    for (int v = 0; v < sameCells; ++v) {
        ASSERT_EQ(0, std::memcmp(&below.out[v], &crossing.out[v], sizeof(D3DVERTEX))) << v;
    }
}

struct CornerCase {
    std::string name;
    int i, j, k;  // the sample the ball sits on
};

class PolygonizeCorners : public testing::TestWithParam<CornerCase> {};

// A surface that reaches the outer sample planes is cut open exactly along them:
// all its points are still right, and every other edge is shared by two triangles.
TEST_P(PolygonizeCorners, ASurfaceReachingTheOuterPlanesIsOpenOnlyAlongThem) {
    const CornerCase& c = GetParam();
    Surface s;
    const float x = s.SampleX(c.i), y = s.SampleY(c.j), z = s.SampleZ(c.k);
    s.FillAndRun({{x, y, z, 2.0f, 0}}, 0);
    ASSERT_GT(s.count, 0);
    ExpectMatchesReference(s.out.data(), s.count, ReferenceSurface(*s.grid, 0));
    ExpectOnGridEdgesAtIsoLevel(*s.grid, 0, s.out.data(), s.count);
    const MeshEdges mesh = WeldAndCountEdges(s.out.data(), s.count);
    EXPECT_EQ(mesh.degenerate, 0);
    EXPECT_TRUE(mesh.other.empty());
    EXPECT_FALSE(mesh.boundary.empty());
    for (const auto& edge : mesh.boundary) {
        const bool inPlane = (edge[0].x == x && edge[1].x == x) ||
                             (edge[0].y == y && edge[1].y == y) ||
                             (edge[0].z == z && edge[1].z == z);
        EXPECT_TRUE(inPlane) << "open edge away from the outer planes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corners, PolygonizeCorners,
    testing::Values(CornerCase{"Lowest", 0, 0, 0}, CornerCase{"Highest", 30, 30, 30},
                    CornerCase{"LowIHighJK", 0, 30, 30}, CornerCase{"LowJ", 15, 0, 15}),
    [](const testing::TestParamInfo<CornerCase>& info) { return info.param.name; });

TEST(Polygonize, ASurfaceInTheLowestCellsIsClosed) {
    // A small sphere whose cells lie in the planes i, j, k = 0 to 2, touching none
    // of the outer samples: the first cells compute the edges no earlier cell owns.
    Surface s;
    const float step = s.grid->step;
    const float r = 1.3f * step;
    const Metaball ball{s.SampleX(0) + 1.4f * step, s.SampleY(0) - 1.45f * step,
                        s.SampleZ(0) + 1.35f * step, 0.5f * r * r, 0};
    s.FillAndRun({ball}, 0);
    ASSERT_GT(s.count, 0);
    ExpectClosed(s);
    ExpectOnGridEdgesAtIsoLevel(*s.grid, 0, s.out.data(), s.count);
    ExpectMatchesReference(s.out.data(), s.count, ReferenceSurface(*s.grid, 0));
}

}  // namespace
