// Shadow volumes: adjacency by shared indices, silhouettes of a closed cube and
// open edges, the cut at a full buffer, casters without vertices, and a floor
// shadowed by a box through the real device.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "math/matrix.h"
#include "parts/shadow_volumes.h"
#include "tests/support/real_device.h"

namespace {

using test_support::RealDevice;

D3DVERTEX At(float x, float y, float z) {
    return D3DVERTEX(D3DVECTOR{x, y, z}, D3DVECTOR{0, 1, 0}, 0.0f, 0.0f);
}

// A mesh over vectors the test owns.
struct TestMesh {
    std::vector<D3DVERTEX> vertices;
    std::vector<std::uint16_t> indices;

    O3DMesh View() {
        O3DMesh mesh;
        mesh.vertices = vertices.data();
        mesh.indices = indices.data();
        mesh.vertexCount = static_cast<std::uint32_t>(vertices.size());
        mesh.indexCount = static_cast<std::uint16_t>(indices.size());
        return mesh;
    }
};

// The eight corners of a box, shared by its twelve triangles, wound as the scene
// winds its meshes: seen from outside the corners run clockwise (left-handed, y
// up), so Cross(b - a, c - a) points outwards.
TestMesh Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    TestMesh box;
    for (int i = 0; i < 8; ++i)
        box.vertices.push_back(At(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0));
    // Corner i has x from bit 0, y from bit 1, z from bit 2.
    const std::uint16_t faces[12][3] = {
        {1, 3, 7}, {1, 7, 5},  // +x
        {0, 4, 6}, {0, 6, 2},  // -x
        {2, 6, 7}, {2, 7, 3},  // +y
        {0, 1, 5}, {0, 5, 4},  // -y
        {4, 5, 7}, {4, 7, 6},  // +z
        {0, 2, 3}, {0, 3, 1},  // -z
    };
    for (const auto& f : faces)
        box.indices.insert(box.indices.end(), {f[0], f[1], f[2]});
    return box;
}

Vector3 Position(const D3DVERTEX& v) {
    return Vector3(v.x, v.y, v.z);
}

TEST(ShadowVolumeBox, IsWoundOutwardsAsTheSceneWindsItsMeshes) {
    // The cube the silhouette tests rely on: every triangle's normal leaves the box.
    TestMesh box = Box(-1, -1, -1, 1, 1, 1);
    for (std::size_t t = 0; t < box.indices.size(); t += 3) {
        const Vector3 a = Position(box.vertices[box.indices[t]]);
        const Vector3 b = Position(box.vertices[box.indices[t + 1]]);
        const Vector3 c = Position(box.vertices[box.indices[t + 2]]);
        const Vector3 n = Cross(Subtract(b, a), Subtract(c, a));
        const Vector3 mid = Scale(1.0f / 3.0f, Add(Add(a, b), c));
        EXPECT_GT(Dot(n, mid), 0.0f) << "triangle " << t / 3;
    }
}

TEST(BuildAdjacency, EveryEdgeOfAClosedCubeHasTheTriangleAcrossIt) {
    TestMesh box = Box(-1, -1, -1, 1, 1, 1);
    O3DMesh mesh = box.View();
    std::vector<std::uint16_t> adjacency(mesh.indexCount, 0x1234);
    BuildAdjacency(&mesh, adjacency.data());
    for (int t = 0; t < 12; ++t) {
        for (int e = 0; e < 3; ++e) {
            const std::uint16_t a = box.indices[3 * t + e];
            const std::uint16_t b = box.indices[3 * t + (e + 1) % 3];
            const std::uint16_t k = adjacency[3 * t + e];
            ASSERT_LT(k, 12) << "triangle " << t << " edge " << e;
            EXPECT_NE(k, t);
            const std::uint16_t* other = &box.indices[3 * k];
            EXPECT_TRUE(std::count(other, other + 3, a) == 1 &&
                        std::count(other, other + 3, b) == 1)
                << "triangle " << t << " edge " << e << " neighbour " << k;
            // A closed surface: the neighbour names t across the same edge.
            int back = 0;
            for (int f = 0; f < 3; ++f)
                back += adjacency[3 * k + f] == t;
            EXPECT_EQ(back, 1) << "triangle " << t << " edge " << e;
        }
    }
    // Two triangles of one face share its diagonal: triangle 0 (1, 3, 7) meets
    // triangle 1 (1, 7, 5) across its edge 2 (7 to 1).
    EXPECT_EQ(adjacency[2], 1);
    // Edge 0 of triangle 0 (1 to 3) is shared with the -z face's triangle (0, 3, 1).
    EXPECT_EQ(adjacency[0], 11);
}

struct AdjacencyCase {
    const char* name;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint16_t> expected;
};

void PrintTo(const AdjacencyCase& c, std::ostream* os) {
    *os << c.name;
}

class BuildAdjacencyCases : public ::testing::TestWithParam<AdjacencyCase> {};

TEST_P(BuildAdjacencyCases, NamesTheLastOtherTriangleWithBothEnds) {
    const AdjacencyCase& c = GetParam();
    TestMesh mesh;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back(At(static_cast<float>(i % 3), static_cast<float>(i / 3), 0));
    mesh.indices = c.indices;
    O3DMesh view = mesh.View();
    std::vector<std::uint16_t> adjacency(view.indexCount, 0x1234);
    BuildAdjacency(&view, adjacency.data());
    EXPECT_EQ(adjacency, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, BuildAdjacencyCases,
    ::testing::Values(AdjacencyCase{"LoneTriangle", {0, 1, 2}, {0xFFFF, 0xFFFF, 0xFFFF}},
                      // A quad of two triangles sharing 1-2: only that edge has a neighbour.
                      AdjacencyCase{
                          "Quad", {0, 1, 2, 2, 1, 3}, {0xFFFF, 1, 0xFFFF, 0, 0xFFFF, 0xFFFF}},
                      // Three triangles on the edge 0-1: the last match wins for each.
                      AdjacencyCase{"SharedByThree",
                                    {0, 1, 2, 1, 0, 3, 0, 1, 4},
                                    {2, 0xFFFF, 0xFFFF, 2, 0xFFFF, 0xFFFF, 1, 0xFFFF, 0xFFFF}},
                      // Triangle 1 repeats the positions of 1 and 2 through vertices 5 and 6:
                      // equal positions under other indices are not shared edges.
                      AdjacencyCase{"DuplicatedVertices",
                                    {0, 1, 2, 6, 5, 7},
                                    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}}),
    [](const ::testing::TestParamInfo<AdjacencyCase>& info) { return info.param.name; });

// The unordered pair of positions of an extruded edge, rounded to whole units.
using Edge = std::pair<std::array<int, 3>, std::array<int, 3>>;

std::array<int, 3> Rounded(const D3DVERTEX& v) {
    return {static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y)),
            static_cast<int>(std::lround(v.z))};
}

Edge MakeEdge(std::array<int, 3> a, std::array<int, 3> b) {
    return a < b ? Edge{a, b} : Edge{b, a};
}

std::uint32_t Prepare(TestMesh& mesh, const Vector3& light, std::vector<D3DVERTEX>* buffer,
                      std::vector<std::uint16_t>* adjacency) {
    O3DMesh source = mesh.View();
    adjacency->assign(source.indexCount, 0);
    BuildAdjacency(&source, adjacency->data());
    std::vector<D3DVERTEX> seen(source.vertexCount);
    O3DMesh lightSpace = source;
    lightSpace.vertices = seen.data();
    Vector3 centre(0.0f);
    for (const D3DVERTEX& v : mesh.vertices)
        centre = Add(centre, Scale(1.0f / static_cast<float>(mesh.vertices.size()), Position(v)));
    TransformMeshInto(&source, seen.data(), LookAtMatrix(light, centre, 0.0f));
    buffer->assign(kShadowVolumeCapacity, D3DVERTEX{});
    return BuildShadowVolume(&source, &lightSpace, adjacency->data(), light, buffer->data());
}

TEST(BuildShadowVolume, ACubeLitFromOneCornerExtrudesOnlyItsSixOutlineEdges) {
    // Lit from +x, +y, +z: the faces towards the light and those away from it
    // meet along a hexagon of six edges; the edges between two faces on the same
    // side and the face diagonals cast nothing.
    TestMesh box = Box(-1, -1, -1, 1, 1, 1);
    const Vector3 light(10.0f, 3.0f, 2.0f);
    std::vector<D3DVERTEX> buffer;
    std::vector<std::uint16_t> adjacency;
    const std::uint32_t count = Prepare(box, light, &buffer, &adjacency);
    ASSERT_EQ(count, 36u);
    std::set<Edge> edges;
    for (std::uint32_t i = 0; i < count; i += 6) {
        // a, b, a', b, b', a'
        EXPECT_EQ(Rounded(buffer[i + 1]), Rounded(buffer[i + 3]));
        EXPECT_EQ(Rounded(buffer[i + 2]), Rounded(buffer[i + 5]));
        edges.insert(MakeEdge(Rounded(buffer[i]), Rounded(buffer[i + 1])));
    }
    const std::set<Edge> outline = {
        MakeEdge({1, -1, -1}, {1, -1, 1}), MakeEdge({1, -1, -1}, {1, 1, -1}),
        MakeEdge({-1, 1, -1}, {-1, 1, 1}), MakeEdge({-1, 1, -1}, {1, 1, -1}),
        MakeEdge({-1, -1, 1}, {-1, 1, 1}), MakeEdge({-1, -1, 1}, {1, -1, 1}),
    };
    EXPECT_EQ(edges, outline);
}

TEST(BuildShadowVolume, FarCornersLieFiftyUnitsAwayFromTheLight) {
    TestMesh box = Box(-1, -1, -1, 1, 1, 1);
    const Vector3 light(10.0f, 3.0f, 2.0f);
    std::vector<D3DVERTEX> buffer;
    std::vector<std::uint16_t> adjacency;
    const std::uint32_t count = Prepare(box, light, &buffer, &adjacency);
    ASSERT_GT(count, 0u);
    for (std::uint32_t i = 0; i < count; i += 6) {
        const Vector3 a = Position(buffer[i]);
        const Vector3 far = Position(buffer[i + 2]);
        const Vector3 ray = Normalize(Subtract(a, light));
        const Vector3 expected = Add(a, Scale(50.0f, ray));
        EXPECT_NEAR(far.x, expected.x, 1e-3f);
        EXPECT_NEAR(far.y, expected.y, 1e-3f);
        EXPECT_NEAR(far.z, expected.z, 1e-3f);
        EXPECT_NEAR(Length(Subtract(far, a)), 50.0f, 1e-3f);
        // Normal and texture coordinates travel unchanged.
        EXPECT_EQ(buffer[i + 2].ny, buffer[i].ny);
        EXPECT_EQ(buffer[i + 2].tu, buffer[i].tu);
    }
}

TEST(BuildShadowVolume, OpenEdgesOfAFacingTriangleAreAlwaysExtruded) {
    // One triangle with no neighbours: either all three edges or none, by the
    // side it turns to the light; a quad of two extrudes its four outer edges.
    const Vector3 light(0.0f, 0.0f, -10.0f);  // looking along +z at the triangle
    struct Case {
        std::vector<std::uint16_t> indices;
        std::uint32_t expected;
    } cases[] = {
        // Counter-clockwise in the light's view (x right, y up): extruded.
        {{0, 1, 2}, 18u},
        // The other way round: cast by its far side only, so nothing.
        {{0, 2, 1}, 0u},
        // The quad's shared diagonal is between two extruded triangles: four edges.
        {{0, 1, 2, 2, 1, 3}, 24u},
    };
    for (const Case& c : cases) {
        TestMesh mesh;
        mesh.vertices = {At(-1, -1, 0), At(1, -1, 0), At(-1, 1, 0), At(1, 1, 0)};
        mesh.indices = c.indices;
        std::vector<D3DVERTEX> buffer;
        std::vector<std::uint16_t> adjacency;
        EXPECT_EQ(Prepare(mesh, light, &buffer, &adjacency), c.expected) << c.indices.size();
    }
}

TEST(BuildShadowVolume, AFullBufferIsCutAtItsEndAndNeverWrittenPast) {
    // 300 loose triangles facing the light: 900 open edges, 5400 vertices wanted.
    TestMesh mesh;
    for (int i = 0; i < 300; ++i) {
        const float x = static_cast<float>(i % 20) * 3.0f, y = static_cast<float>(i / 20) * 3.0f;
        const auto base = static_cast<std::uint16_t>(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), {At(x, y, 0), At(x + 1, y, 0), At(x, y + 1, 0)});
        mesh.indices.insert(mesh.indices.end(), {base, static_cast<std::uint16_t>(base + 1),
                                                 static_cast<std::uint16_t>(base + 2)});
    }
    O3DMesh source = mesh.View();
    std::vector<std::uint16_t> adjacency(source.indexCount);
    BuildAdjacency(&source, adjacency.data());
    O3DMesh lightSpace = source;  // the light looks along +z: its view is the mesh itself
    const D3DVERTEX sentinel = At(-7, -7, -7);
    struct Case {
        std::uint32_t capacity;
        std::uint32_t expected;
    } cases[] = {{kShadowVolumeCapacity, 4998u}, {10u, 6u}, {5u, 0u}, {12u, 12u}};
    for (const Case& c : cases) {
        std::vector<D3DVERTEX> buffer(c.capacity + 8, sentinel);
        const std::uint32_t count = BuildShadowVolume(
            &source, &lightSpace, adjacency.data(), Vector3(0, 0, -10), buffer.data(), c.capacity);
        EXPECT_EQ(count, c.expected) << c.capacity;
        for (std::size_t i = count; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i].x, sentinel.x) << "capacity " << c.capacity << " vertex " << i;
    }
}

TEST(ShadowCaster, ACasterWithoutVerticesCastsNothing) {
    ShadowCaster caster;
    SetUpShadowCaster(&caster, O3DMesh{});
    for (int light = 0; light < kShadowLightCount; ++light) {
        caster.volumeCounts[light] = 99;
        PrepareShadowVolume(&caster, light, Vector3(1, 2, 3));
        EXPECT_EQ(caster.volumeCounts[light], 0u);
    }
    FreeShadowCaster(&caster);
    FreeShadowCaster(&caster);
    EXPECT_EQ(caster.adjacency, nullptr);
}

TEST(ShadowCaster, PreparesEachLightIntoItsOwnBuffer) {
    TestMesh box = Box(-1, -1, -1, 1, 1, 1);
    ShadowCaster caster;
    SetUpShadowCaster(&caster, box.View());
    ASSERT_NE(caster.adjacency, nullptr);
    EXPECT_EQ(caster.adjacency[2], 1);
    // A light beyond one face: that face's four edges are the outline.
    PrepareShadowVolume(&caster, 0, Vector3(10, 3, 2));
    PrepareShadowVolume(&caster, 2, Vector3(0, 0, -10));
    EXPECT_EQ(caster.volumeCounts[0], 36u);
    EXPECT_EQ(caster.volumeCounts[1], 0u);
    EXPECT_EQ(caster.volumeCounts[2], 24u);
    // Light 2's volume lies behind the box as seen from that light.
    for (std::uint32_t i = 0; i < caster.volumeCounts[2]; i += 6)
        EXPECT_NEAR(caster.volumes[2][i + 2].z, caster.volumes[2][i].z + 50.0f, 2.0f);
    FreeShadowCaster(&caster);
}

// ------------------------------------------------------------ on the real device

class ShadowOnDevice : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(d_.ok()) << d_.failure(); }

    // Screen pixel of a world point through VIEW x PROJECTION and the viewport.
    static std::pair<int, int> ScreenOf(const Vector3& p, const Matrix4& viewProjection) {
        const Vector3 s = TransformPoint(p, viewProjection);
        return {static_cast<int>((s.x + 1.0f) * 320.0f), static_cast<int>((1.0f - s.y) * 240.0f)};
    }

    RealDevice d_;
};

TEST_F(ShadowOnDevice, AFloorUnderABoxIsHalfBlackInsideTheShadowAndUnchangedOutside) {
    IDirect3DDevice7* device = d_.device;
    const Matrix4 view = LookAtMatrix(Vector3(0, 6, -20), Vector3(0, 0, 0), 0.0f);
    const Matrix4 projection = ProjectionMatrix(50.0f, 1.0f, 1000.0f, 0.75f);
    D3DMATRIX d3dView = ToD3DMatrix(view), d3dProjection = ToD3DMatrix(projection);
    D3DMATRIX identity = ToD3DMatrix(IdentityMatrix());
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &d3dView);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &d3dProjection);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
    d_.ClearAll(0x00000000);
    device->BeginScene();
    // The floor: white (unlit, untextured), in the depth buffer.
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, nullptr);
    D3DVERTEX floor[4] = {At(-10, 0, -10), At(-10, 0, 10), At(10, 0, -10), At(10, 0, 10)};
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_VERTEX, floor, 4, 0);
    // The box floats above the floor and is not drawn itself; the light is high
    // up and to the side.
    TestMesh box = Box(-1, 2, -1, 1, 4, 1);
    ShadowCaster caster;
    SetUpShadowCaster(&caster, box.View());
    const Vector3 light(3.0f, 20.0f, 2.0f);
    PrepareShadowVolume(&caster, 0, light);
    ASSERT_GT(caster.volumeCounts[0], 0u);
    DrawShadowVolume(caster.volumeCounts[0], caster.volumes[0], device);
    ShadeShadows(device);
    device->EndScene();
    FreeShadowCaster(&caster);

    const Matrix4 viewProjection = Multiply(view, projection);
    const std::vector<std::uint32_t> frame = d_.ReadBackBuffer();
    ASSERT_EQ(frame.size(), 640u * 480u);
    auto red = [&](const Vector3& p) {
        const auto [x, y] = ScreenOf(p, viewProjection);
        return static_cast<int>((frame[static_cast<std::size_t>(y) * 640 + x] >> 16) & 0xFF);
    };
    // Under the box, the light's rays cross the box: 255 weighted by 1 - 128/255.
    const Vector3 shaded[] = {{-0.4f, 0, -0.4f}, {0.3f, 0, 0.3f}, {-1.5f, 0, -1.2f}};
    for (const Vector3& p : shaded)
        EXPECT_NEAR(red(p), 127, 2) << p.x << ", " << p.z;
    // Beside it, in front of it, and behind it (where the view ray goes in and out
    // of the volume before it meets the floor), the floor stays white.
    const Vector3 lit[] = {{4, 0, 0}, {-4, 0, 2}, {0, 0, -4}, {0, 0, 4}, {3, 0, 3}};
    for (const Vector3& p : lit)
        EXPECT_EQ(red(p), 255) << p.x << ", " << p.z;
}

TEST_F(ShadowOnDevice, VolumesWriteNoColourAndLeaveTheirStatesAsTheyWere) {
    IDirect3DDevice7* device = d_.device;
    d_.ClearAll(0x00406080);
    device->BeginScene();
    // A volume face across the whole screen in front of the cleared depth.
    D3DMATRIX identity = ToD3DMatrix(IdentityMatrix());
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
    D3DMATRIX projection = ToD3DMatrix(ProjectionMatrix(90.0f, 1.0f, 100.0f, 0.75f));
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    D3DVERTEX wall[6] = {At(-50, -50, 10), At(-50, 50, 10), At(50, -50, 10),
                         At(50, -50, 10),  At(-50, 50, 10), At(50, 50, 10)};
    DrawShadowVolume(6, wall, device);
    device->EndScene();
    EXPECT_EQ(d_.ReadPixel(320, 240) & 0x00FFFFFF, 0x00406080u);
    struct State {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } after[] = {
        {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
        {D3DRENDERSTATE_ZWRITEENABLE, TRUE},
        {D3DRENDERSTATE_STENCILENABLE, FALSE},
        {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
        {D3DRENDERSTATE_LIGHTING, TRUE},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_DECRSAT},
    };
    for (const State& s : after) {
        DWORD value = 0xDEAD;
        device->GetRenderState(s.state, &value);
        EXPECT_EQ(value, s.value) << s.state;
    }
}

}  // namespace
