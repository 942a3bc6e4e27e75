#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/content/meshes_scenes_reading.h"

namespace {

using meshtest::Bytes;
using meshtest::Mesh;
using meshtest::P3;

Mesh LoadMesh(const std::string& name) {
    const auto mesh = meshtest::ParseO3d(meshtest::ReadData("objects/" + name));
    EXPECT_TRUE(mesh.has_value()) << name << " does not parse as .o3d";
    return mesh.value_or(Mesh{});
}

P3 Minus(P3 a, P3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
P3 CrossP(P3 a, P3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float DotP(P3 a, P3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Len(P3 a) {
    return std::sqrt(DotP(a, a));
}

P3 Mean(const std::vector<P3>& points) {
    P3 m;
    for (const P3& p : points) {
        m = {m.x + p.x, m.y + p.y, m.z + p.z};
    }
    const float n = points.empty() ? 1.0f : static_cast<float>(points.size());
    return {m.x / n, m.y / n, m.z / n};
}

std::vector<P3> Positions(const Mesh& m) {
    std::vector<P3> out;
    for (const auto& v : m.vertices) {
        out.push_back(v.p);
    }
    return out;
}

// ---- meshes ----

class EveryMesh : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryMesh, ParsesWithCountsThatFillTheFile) {
    const Mesh m = LoadMesh(GetParam());
    EXPECT_FALSE(m.vertices.empty());
    for (const auto& v : m.vertices) {
        for (float f : {v.p.x, v.p.y, v.p.z, v.n.x, v.n.y, v.n.z, v.tu, v.tv}) {
            ASSERT_TRUE(std::isfinite(f));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, EveryMesh,
                         ::testing::Values("letti.o3d", "tor00.o3d", "tor01.o3d", "tor02.o3d",
                                           "tor03.o3d", "tor04.o3d", "disco.o3d", "blob01.o3d",
                                           "blob02.o3d"));

TEST(Letters, AreNinetyEightFlatTrianglesFacingTheCamera) {
    const Mesh m = LoadMesh("letti.o3d");
    EXPECT_EQ(m.triangles.size(), 98u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& v : m.vertices) {
        EXPECT_EQ(v.p.z, 0.0f);
        EXPECT_EQ(v.n.x, 0.0f);
        EXPECT_EQ(v.n.y, 0.0f);
        EXPECT_EQ(v.n.z, -1.0f);
        EXPECT_GE(v.tu, 0.0f);
        EXPECT_LE(v.tu, 1.0f);
        EXPECT_GE(v.tv, 0.0f);
        EXPECT_LE(v.tv, 1.0f);
        minX = std::min(minX, v.p.x), maxX = std::max(maxX, v.p.x);
        minY = std::min(minY, v.p.y), maxY = std::max(maxY, v.p.y);
    }
    // After 0.4 p + (10, 2, 0) the word must fill the middle of a view about
    // +-14.8 wide and +-10.4 high at its distance.
    EXPECT_NEAR(minX, -55.0f, 3.0f);
    EXPECT_NEAR(maxX, 5.0f, 3.0f);
    EXPECT_NEAR(minY, -12.5f, 2.0f);
    EXPECT_NEAR(maxY, 2.5f, 2.0f);
}

TEST(Letters, NoTriangleIsDegenerate) {
    const Mesh m = LoadMesh("letti.o3d");
    for (const auto& t : m.triangles) {
        const P3 n = CrossP(Minus(m.vertices[t[1]].p, m.vertices[t[0]].p),
                            Minus(m.vertices[t[2]].p, m.vertices[t[0]].p));
        EXPECT_GT(Len(n), 0.1f);
    }
}

using PosEdge = std::pair<P3, P3>;

std::map<PosEdge, int> EdgeUses(const Mesh& m) {
    std::map<PosEdge, int> uses;
    for (const auto& t : m.triangles) {
        for (int e = 0; e < 3; ++e) {
            P3 a = m.vertices[t[e]].p, b = m.vertices[t[(e + 1) % 3]].p;
            if (b < a) {
                std::swap(a, b);
            }
            ++uses[{a, b}];
        }
    }
    return uses;
}

TEST(Letters, EveryEdgeIsSharedByTwoTrianglesOrIsBoundary) {
    const auto uses = EdgeUses(LoadMesh("letti.o3d"));
    int boundary = 0;
    for (const auto& [edge, count] : uses) {
        EXPECT_LE(count, 2);
        boundary += count == 1;
    }
    // The part's outline holds 1000 vertices and its ribbons 2268 / 6.
    EXPECT_GT(boundary, 0);
    EXPECT_LE(2 * boundary, 1000);
    EXPECT_LE(6 * boundary, 2268);
}

TEST(Letters, NoCornerLiesInsideAnotherEdge) {
    const Mesh m = LoadMesh("letti.o3d");
    const auto uses = EdgeUses(m);
    std::set<P3> corners;
    for (const auto& v : m.vertices) {
        corners.insert(v.p);
    }
    for (const auto& [edge, count] : uses) {
        const P3 d = Minus(edge.second, edge.first);
        const float len2 = DotP(d, d);
        for (const P3& c : corners) {
            const P3 w = Minus(c, edge.first);
            const float s = DotP(w, d) / len2;
            const float off = Len(CrossP(w, d)) / std::sqrt(len2);
            EXPECT_FALSE(s > 1e-4f && s < 1 - 1e-4f && off < 1e-4f)
                << "T-junction at (" << c.x << ", " << c.y << ")";
        }
    }
}

TEST(Profiles, AreRingsOfFortyEightPointsInTheXEqualsZeroPlane) {
    // Every profile runs round the same way, so morphing them does not twist.
    float way = 0;
    for (int n = 0; n < 5; ++n) {
        const Mesh m = LoadMesh("tor0" + std::to_string(n) + ".o3d");
        ASSERT_EQ(m.vertices.size(), 48u) << n;
        const P3 c = Mean(Positions(m));
        for (std::size_t i = 0; i < 48; ++i) {
            const P3 p = m.vertices[i].p;
            EXPECT_EQ(p.x, 0.0f);
            const float r = Len(Minus(p, c));
            EXPECT_GT(r, 5.0f) << n;
            EXPECT_LT(r, 13.0f) << n;
            // In order around the ring: each step turns the same way.
            const P3 q = Minus(m.vertices[(i + 1) % 48].p, c);
            const float turn = CrossP(Minus(p, c), q).x;
            way = way == 0 ? turn : way;
            EXPECT_GT(turn * way, 0.0f) << "profile " << n << " point " << i;
        }
    }
}

TEST(Profiles, BandProfileCarriesUnitNormalsAndTvAroundTheRing) {
    const Mesh m = LoadMesh("tor00.o3d");
    ASSERT_EQ(m.vertices.size(), 48u);
    for (std::size_t i = 0; i < 48; ++i) {
        EXPECT_NEAR(Len(m.vertices[i].n), 1.0f, 1e-4f);
        EXPECT_GE(m.vertices[i].tv, 0.0f);
        EXPECT_LE(m.vertices[i].tv, 1.0f);
        if (i > 0) {
            EXPECT_GT(m.vertices[i].tv, m.vertices[i - 1].tv);
        }
    }
}

TEST(Profiles, FourOutlinesAreDistinct) {
    std::vector<Mesh> meshes;
    for (int n = 1; n <= 4; ++n) {
        meshes.push_back(LoadMesh("tor0" + std::to_string(n) + ".o3d"));
        ASSERT_EQ(meshes.back().vertices.size(), 48u);
    }
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            float far = 0;
            for (int i = 0; i < 48; ++i) {
                far = std::max(far, Len(Minus(meshes[a].vertices[i].p, meshes[b].vertices[i].p)));
            }
            EXPECT_GT(far, 1.0f) << "profiles " << a + 1 << " and " << b + 1;
        }
    }
}

TEST(Disco, IsAFacetedBallOfRadiusAboutFive) {
    const Mesh m = LoadMesh("disco.o3d");
    ASSERT_GT(m.triangles.size(), 50u);
    const P3 c = Mean(Positions(m));
    for (const auto& t : m.triangles) {
        const P3 face = CrossP(Minus(m.vertices[t[1]].p, m.vertices[t[0]].p),
                               Minus(m.vertices[t[2]].p, m.vertices[t[0]].p));
        for (int k = 0; k < 3; ++k) {
            const auto& v = m.vertices[t[k]];
            EXPECT_NEAR(Len(Minus(v.p, c)), 5.0f, 1.0f);
            // Flat: every corner carries the facet's own outward normal.
            EXPECT_NEAR(DotP(v.n, face) / Len(face), 1.0f, 1e-3f);
            EXPECT_GT(DotP(v.n, Minus(v.p, c)), 0.0f);
        }
    }
}

TEST(Blobs, ShareVertexCountAndTrianglesAndDiffer) {
    const Mesh a = LoadMesh("blob01.o3d"), b = LoadMesh("blob02.o3d");
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(a.triangles, b.triangles);
    float diff = 0;
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        diff = std::max(diff, Len(Minus(a.vertices[i].p, b.vertices[i].p)));
        // The same vertex order: each vertex keeps its direction from the centre.
        EXPECT_GT(DotP(a.vertices[i].p, b.vertices[i].p), 0.0f);
    }
    EXPECT_GT(diff, 0.3f);
    for (const Mesh* m : {&a, &b}) {
        for (const auto& v : m->vertices) {
            EXPECT_GE(Len(v.p), 3.9f);
            EXPECT_LE(Len(v.p), 6.1f);
        }
    }
}

// ---- scenes ----

struct SceneFile {
    Bytes bytes;
    tdswalk::Node root;
    std::map<std::string, tdswalk::Node> objects;
    std::vector<meshtest::KfNode> nodes;
};

SceneFile LoadScene(const std::string& name) {
    SceneFile s;
    s.bytes = meshtest::ReadData("scenes/" + name);
    std::string why;
    s.root = meshtest::WalkScene(s.bytes, why);
    EXPECT_TRUE(why.empty()) << name << ": " << why;
    s.objects = meshtest::NamedObjects(s.bytes, s.root);
    s.nodes = meshtest::Nodes(s.bytes, s.root);
    return s;
}

bool HasNode(const SceneFile& s, std::uint16_t tag, const std::string& name) {
    return std::any_of(s.nodes.begin(), s.nodes.end(),
                       [&](const auto& n) { return n.tag == tag && n.name == name; });
}

struct SceneCase {
    const char* file;
    std::uint32_t lastFrame;
    const char* camera;
};

class EveryScene : public ::testing::TestWithParam<SceneCase> {};

TEST_P(EveryScene, WalksAsOneTreeInModellerOrder) {
    const SceneFile s = LoadScene(GetParam().file);
    EXPECT_EQ(s.root.end, s.bytes.size());
    const auto ids = tdswalk::ChildIds(s.root);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0x0002, 0x3D3D, 0xB000}));
}

TEST_P(EveryScene, SegmentCoversTheFramesThePartPlays) {
    const SceneFile s = LoadScene(GetParam().file);
    const tdswalk::Node* kf = tdswalk::Child(s.root, 0xB000);
    ASSERT_NE(kf, nullptr);
    const tdswalk::Node* seg = tdswalk::Child(*kf, 0xB008);
    ASSERT_NE(seg, nullptr);
    ASSERT_EQ(seg->end - seg->dataBegin, 8u);
    EXPECT_EQ(tdswalk::U32(s.bytes, seg->dataBegin), 0u);
    EXPECT_EQ(tdswalk::U32(s.bytes, seg->dataBegin + 4), GetParam().lastFrame);
}

TEST_P(EveryScene, CameraHasCameraAndTargetNodesWithAllTracks) {
    const SceneFile s = LoadScene(GetParam().file);
    const std::string camera = GetParam().camera;
    ASSERT_TRUE(s.objects.count(camera));
    EXPECT_EQ(s.objects.at(camera).id, 0x4700);
    ASSERT_TRUE(HasNode(s, 0xB003, camera));
    EXPECT_TRUE(HasNode(s, 0xB004, camera));
    for (const auto& n : s.nodes) {
        if (n.tag == 0xB003 && n.name == camera) {
            EXPECT_EQ(tdswalk::ChildIds(*n.chunk),
                      (std::vector<std::uint16_t>{0xB030, 0xB010, 0xB020, 0xB023, 0xB024}));
            const auto keys = meshtest::TrackKeys(s.bytes, *tdswalk::Child(*n.chunk, 0xB020));
            ASSERT_TRUE(keys.has_value());
            EXPECT_GE(keys->size(), 4u);  // a flight, not a still
            EXPECT_EQ(keys->front().frame, 0u);
            EXPECT_EQ(keys->back().frame, GetParam().lastFrame);
        }
    }
}

TEST_P(EveryScene, EveryObjectHasItsNodeAndEveryTrackParses) {
    const SceneFile s = LoadScene(GetParam().file);
    for (const auto& [name, object] : s.objects) {
        const std::uint16_t tag = object.id == 0x4100   ? 0xB002
                                  : object.id == 0x4600 ? 0xB005
                                                        : 0xB003;
        EXPECT_TRUE(HasNode(s, tag, name)) << name;
    }
    for (const auto& n : s.nodes) {
        for (const auto& c : n.chunk->children) {
            if (c.id >= 0xB020 && c.id <= 0xB029) {
                EXPECT_TRUE(meshtest::TrackKeys(s.bytes, c).has_value())
                    << n.name << " track " << std::hex << c.id;
            }
        }
        if (n.tag == 0xB002 && n.name != "$$$DUMMY") {
            for (std::uint16_t track : {0xB020, 0xB021, 0xB022}) {
                EXPECT_NE(tdswalk::Child(*n.chunk, track), nullptr) << n.name;
            }
        }
    }
}

TEST_P(EveryScene, MeshesAreWellFormed) {
    const SceneFile s = LoadScene(GetParam().file);
    for (const auto& [name, object] : s.objects) {
        if (object.id != 0x4100) {
            continue;
        }
        const auto points = meshtest::Points(s.bytes, object);
        ASSERT_FALSE(points.empty()) << name;
        ASSERT_EQ(tdswalk::ChildIds(object).front(), 0x4110) << name;
        for (const auto& f : meshtest::Faces(s.bytes, object)) {
            for (std::uint16_t i : f) {
                ASSERT_LT(i, points.size()) << name;
            }
        }
        const tdswalk::Node* uv = tdswalk::Child(object, 0x4140);
        if (uv) {
            EXPECT_EQ(tdswalk::U16(s.bytes, uv->dataBegin), points.size()) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, EveryScene,
                         ::testing::Values(SceneCase{"ov.3ds", 700, "Camera01"},
                                           SceneCase{"psycho.3ds", 1800, "Camera02"}));

std::string Numbered(const char* stem, int n) {
    return stem + std::string("0") + std::to_string(n);
}

TEST(PsychoScene, HoldsTheObjectsThePartNames) {
    const SceneFile s = LoadScene("psycho.3ds");
    std::vector<std::pair<std::string, std::uint16_t>> wanted{{"FADDO", 0x4100}};
    for (int i = 1; i <= 8; ++i) {
        wanted.push_back({Numbered("Object", i), 0x4100});
    }
    for (int i = 1; i <= 4; ++i) {
        wanted.push_back({Numbered("Plate", i), 0x4100});
    }
    for (int i = 1; i <= 3; ++i) {
        wanted.push_back({Numbered("Light", i), 0x4600});
        wanted.push_back({Numbered("Emiter", i), 0x4600});
    }
    for (const auto& [name, id] : wanted) {
        ASSERT_TRUE(s.objects.count(name)) << name;
        EXPECT_EQ(s.objects.at(name).id, id) << name;
    }
}

// Every edge of a closed mesh joins exactly two triangles by index, once in
// each direction (consistent winding).
TEST(PsychoScene, CastersAreClosedWithFewEdges) {
    const SceneFile s = LoadScene("psycho.3ds");
    for (int i = 2; i <= 7; ++i) {
        const std::string name = Numbered("Object", i);
        ASSERT_TRUE(s.objects.count(name));
        const auto faces = meshtest::Faces(s.bytes, s.objects.at(name));
        ASSERT_FALSE(faces.empty());
        std::map<std::pair<int, int>, int> directed;
        for (const auto& f : faces) {
            for (int e = 0; e < 3; ++e) {
                ++directed[{f[e], f[(e + 1) % 3]}];
            }
        }
        for (const auto& [edge, count] : directed) {
            EXPECT_EQ(count, 1) << name;
            EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << name << " open edge";
        }
        EXPECT_LT(directed.size() / 2, 800u) << name;
        // One material group holding every face: the reader makes one face group.
        const tdswalk::Node* fa = tdswalk::Child(s.objects.at(name), 0x4120);
        const tdswalk::Node* group = tdswalk::Child(*fa, 0x4130);
        ASSERT_NE(group, nullptr);
        const std::size_t at = group->dataBegin + meshtest::NameAt(s.bytes, *group).size() + 1;
        EXPECT_EQ(tdswalk::U16(s.bytes, at), faces.size());
    }
}

TEST(PsychoScene, FacesPointOutOfTheCasters) {
    const SceneFile s = LoadScene("psycho.3ds");
    for (int i = 2; i <= 7; ++i) {
        const auto& object = s.objects.at(Numbered("Object", i));
        const auto points = meshtest::Points(s.bytes, object);
        const P3 c = Mean(points);
        float outward = 0;
        for (const auto& f : meshtest::Faces(s.bytes, object)) {
            const P3 n =
                CrossP(Minus(points[f[1]], points[f[0]]), Minus(points[f[2]], points[f[0]]));
            outward += DotP(n, Minus(points[f[0]], c));
        }
        EXPECT_GT(outward, 0.0f) << i;
    }
}

TEST(PsychoScene, EverythingLiesWithinAHundredUnitsAndLightsNearFaddo) {
    const SceneFile s = LoadScene("psycho.3ds");
    for (const auto& [name, object] : s.objects) {
        for (const P3& p :
             object.id == 0x4100 ? meshtest::Points(s.bytes, object) : std::vector<P3>{}) {
            EXPECT_LE(std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}), 100.0f) << name;
        }
    }
    const P3 centre = Mean(meshtest::Points(s.bytes, s.objects.at("FADDO")));
    for (int i = 1; i <= 3; ++i) {
        const auto& light = s.objects.at(Numbered("Light", i));
        const P3 p{tdswalk::F32(s.bytes, light.dataBegin),
                   tdswalk::F32(s.bytes, light.dataBegin + 4),
                   tdswalk::F32(s.bytes, light.dataBegin + 8)};
        EXPECT_LT(Len(Minus(p, centre)), 30.0f) << i;
    }
}

TEST(PsychoScene, FaddoAndPlatesCarryTextureCoordinates) {
    const SceneFile s = LoadScene("psycho.3ds");
    for (const char* name : {"FADDO", "Plate01", "Plate02", "Plate03", "Plate04"}) {
        EXPECT_NE(tdswalk::Child(s.objects.at(name), 0x4140), nullptr) << name;
    }
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(meshtest::Faces(s.bytes, s.objects.at(Numbered("Plate", i))).size(), 2u);
    }
}

// The tu of every vertex of a mesh (chunk 0x4140: a count, then tu, tv pairs).
std::vector<float> TextureUs(const SceneFile& s, const std::string& name) {
    std::vector<float> us;
    const tdswalk::Node* uv = tdswalk::Child(s.objects.at(name), 0x4140);
    if (uv == nullptr || uv->end - uv->dataBegin < 2)
        return us;
    const std::size_t count = tdswalk::U16(s.bytes, uv->dataBegin);
    if (2 + 8 * count != uv->end - uv->dataBegin)
        return us;
    for (std::size_t i = 0; i < count; ++i)
        us.push_back(tdswalk::F32(s.bytes, uv->dataBegin + 2 + 8 * i));
    return us;
}

// mar.jpg carries the casters' marble left of tu = 0.6 and the room's slabs
// right of it: every caster keeps to the left part and every room surface to
// the right, none wrapping into the other.
TEST(PsychoScene, CastersAndRoomKeepToTheirHalvesOfTheTexture) {
    const SceneFile s = LoadScene("psycho.3ds");
    for (int i = 2; i <= 7; ++i) {
        const std::vector<float> us = TextureUs(s, Numbered("Object", i));
        ASSERT_FALSE(us.empty()) << i;
        for (float u : us) {
            EXPECT_GT(u, 0.0f) << "Object0" << i;
            EXPECT_LT(u, 0.6f) << "Object0" << i;
        }
    }
    for (const char* name : {"Object01", "Object08", "Wall02", "Wall03", "Wall04", "Ceiling"}) {
        ASSERT_TRUE(s.objects.count(name)) << name;
        const std::vector<float> us = TextureUs(s, name);
        ASSERT_FALSE(us.empty()) << name;
        for (float u : us) {
            EXPECT_GT(u, 0.6f) << name;
            EXPECT_LT(u, 1.0f) << name;
        }
    }
}

// The picture plates are large enough to read as pictures from the camera's circle.
TEST(PsychoScene, PlatesAreAtLeastTwentyUnitsASide) {
    const SceneFile s = LoadScene("psycho.3ds");
    for (int i = 1; i <= 4; ++i) {
        const auto points = meshtest::Points(s.bytes, s.objects.at(Numbered("Plate", i)));
        ASSERT_EQ(points.size(), 4u) << i;
        float side = 0;
        for (const P3& p : points)
            side = std::max(side, Len(Minus(p, points[0])));
        EXPECT_GE(side, 20.0f * 1.41f) << "diagonal of Plate0" << i;
    }
}

TEST(PsychoScene, EmittersMoveByTheirLightNodes) {
    const SceneFile s = LoadScene("psycho.3ds");
    for (int i = 1; i <= 3; ++i) {
        const std::string name = Numbered("Emiter", i);
        bool moving = false;
        for (const auto& n : s.nodes) {
            if (n.tag == 0xB005 && n.name == name) {
                const tdswalk::Node* pos = tdswalk::Child(*n.chunk, 0xB020);
                ASSERT_NE(pos, nullptr);
                const auto keys = meshtest::TrackKeys(s.bytes, *pos);
                ASSERT_TRUE(keys.has_value());
                auto at = [&](const meshtest::Key& k) {
                    return P3{tdswalk::F32(s.bytes, k.value), tdswalk::F32(s.bytes, k.value + 4),
                              tdswalk::F32(s.bytes, k.value + 8)};
                };
                for (const auto& k : *keys) {
                    moving = moving || Len(Minus(at(k), at(keys->front()))) > 5.0f;
                }
            }
        }
        EXPECT_TRUE(moving) << name;
    }
}

// The title's picture is built of value alone: thick tubes beside thin wires
// catch the light in broad and narrow bands, so that the crossing rings differ
// in weight instead of stacking into one flat grey.
TEST(OvScene, RingTubesDifferInWeight) {
    const SceneFile s = LoadScene("ov.3ds");
    float thinnest = 1e9f, thickest = 0;
    for (int i = 1; i <= 4; ++i) {
        const std::string name = Numbered("Ring", i);
        ASSERT_TRUE(s.objects.count(name)) << name;
        const auto points = meshtest::Points(s.bytes, s.objects.at(name));
        ASSERT_FALSE(points.empty()) << name;
        const P3 c = Mean(points);
        float nearest = 1e9f, farthest = 0;
        for (const P3& p : points) {
            const P3 d = Minus(p, c);
            const float r = std::sqrt(DotP(d, d));
            nearest = std::fmin(nearest, r);
            farthest = std::fmax(farthest, r);
        }
        const float tube = (farthest - nearest) / 2;
        thinnest = std::fmin(thinnest, tube);
        thickest = std::fmax(thickest, tube);
    }
    EXPECT_GE(thickest, 3 * thinnest);
}

TEST(OvScene, UsesTcbHideAndMorphTracks) {
    const SceneFile s = LoadScene("ov.3ds");
    std::set<std::uint16_t> splineTracks;
    bool hide = false;
    std::vector<std::string> morphTargets;
    for (const auto& n : s.nodes) {
        for (const auto& c : n.chunk->children) {
            const auto keys = meshtest::TrackKeys(s.bytes, c);
            if (!keys) {
                continue;
            }
            for (const auto& k : *keys) {
                if (k.flags & 0x1F) {
                    splineTracks.insert(c.id);
                }
                if (c.id == 0xB026) {
                    morphTargets.push_back(tdswalk::String(s.bytes, k.value, c.end).value_or("?"));
                }
            }
            hide = hide || c.id == 0xB029;
        }
    }
    for (std::uint16_t track : {0xB020, 0xB021, 0xB022}) {
        EXPECT_TRUE(splineTracks.count(track)) << std::hex << track;
    }
    EXPECT_TRUE(hide);
    ASSERT_GE(morphTargets.size(), 2u);
    std::set<std::size_t> counts;
    for (const std::string& target : morphTargets) {
        ASSERT_TRUE(s.objects.count(target)) << target;
        counts.insert(meshtest::Points(s.bytes, s.objects.at(target)).size());
    }
    EXPECT_EQ(counts.size(), 1u) << "morph targets differ in vertex count";
    EXPECT_GE(std::set<std::string>(morphTargets.begin(), morphTargets.end()).size(), 2u);
}

}  // namespace
