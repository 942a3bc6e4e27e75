// The 3D Studio reader on small files made by the project's chunk writers: the
// axis swap and winding, normals, face groups, materials, cameras and lights, and
// the mended refusals of malformed files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/chunk_reader.h"
#include "scene/scene.h"
#include "scene_test_support.h"

namespace {

using namespace scenetest;

MeshObject* Mesh(const Scene& scene, const char* name) {
    SceneObject* object = scene.FindObject(name);
    return object != nullptr && object->Kind() == kMeshKind ? static_cast<MeshObject*>(object)
                                                            : nullptr;
}

std::vector<std::uint16_t> Indices(const FaceGroup* group) {
    return std::vector<std::uint16_t>(group->indices, group->indices + group->indexCount);
}

int GroupCount(const MeshObject* mesh) {
    int n = 0;
    for (const FaceGroup* g = mesh->faceGroups; g != nullptr; g = g->next)
        ++n;
    return n;
}

TEST(TdsReader, FirstWordNotMain3dsGivesOneAndAnEmptyScene) {
    Bytes bytes = SceneFile({MeshChunk("Tri", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))});
    bytes[0] = 0x4C;
    Scene scene;
    EXPECT_EQ(LoadBytes(&scene, bytes), 1);
    EXPECT_EQ(scene.objects.Count(), 0u);
}

TEST(TdsReader, MissingFileGivesOne) {
    Scene scene;
    EXPECT_EQ(scene.Load("no/such/scene.3ds"), 1);
    EXPECT_EQ(scene.objects.Count(), 0u);
}

TEST(TdsReader, PointsSwapYAndZAndFacesReverseTheirWinding) {
    Scene scene;
    ASSERT_EQ(
        LoadBytes(&scene, SceneFile({MeshChunk("Tri", Triangle({1, 2, 3}, {4, 5, 6}, {7, 8, 9}))})),
        0);
    EXPECT_EQ(scene.version, 3u);
    MeshObject* mesh = Mesh(scene, "tri");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertexCount, 3u);
    EXPECT_EQ(mesh->baseVertices[0].x, 1.0f);
    EXPECT_EQ(mesh->baseVertices[0].y, 3.0f);
    EXPECT_EQ(mesh->baseVertices[0].z, 2.0f);
    EXPECT_EQ(mesh->baseVertices[2].y, 9.0f);
    ASSERT_EQ(GroupCount(mesh), 1);
    EXPECT_EQ(mesh->faceGroups->material, nullptr);
    EXPECT_EQ(Indices(mesh->faceGroups), (std::vector<std::uint16_t>{0, 2, 1}));
}

TEST(TdsReader, FlatFaceGivesEveryCornerTheNormalZeroOneZero) {
    Scene scene;
    ASSERT_EQ(LoadBytes(&scene,
                        SceneFile({MeshChunk("Flat", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))})),
              0);
    MeshObject* mesh = Mesh(scene, "Flat");
    ASSERT_NE(mesh, nullptr);
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(mesh->baseVertices[i].nx, 0.0f);
        EXPECT_FLOAT_EQ(mesh->baseVertices[i].ny, 1.0f);
        EXPECT_FLOAT_EQ(mesh->baseVertices[i].nz, 0.0f);
    }
}

// Two faces of different areas meeting at vertex 0: the normal there weighs each
// face by its area (twice the area is the cross product's length).
TEST(TdsReader, SharedVertexNormalIsAreaWeighted) {
    tds::TriMesh m;
    // Face 0 in the file's xy plane (area 2, normal +z in the file), face 1 in the
    // file's xz plane (area 0.5, normal -y in the file).
    m.points = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 0, 0}, {0, 0, 1}};
    m.faces = {tds::Face{0, 1, 2}, tds::Face{0, 3, 4}};
    Scene scene;
    ASSERT_EQ(LoadBytes(&scene, SceneFile({MeshChunk("Two", m)})), 0);
    MeshObject* mesh = Mesh(scene, "Two");
    ASSERT_NE(mesh, nullptr);
    // In the renderer's space file +z is +y and file -y is -z; weights 4 and 1 of
    // the doubled areas, normalised.
    const float len = std::sqrt(4.0f * 4.0f + 1.0f);
    EXPECT_NEAR(mesh->baseVertices[0].nx, 0.0f, 1e-6);
    EXPECT_NEAR(mesh->baseVertices[0].ny, 4.0f / len, 1e-6);
    EXPECT_NEAR(mesh->baseVertices[0].nz, -1.0f / len, 1e-6);
    EXPECT_NEAR(mesh->baseVertices[1].ny, 1.0f, 1e-6);
    EXPECT_NEAR(mesh->baseVertices[4].nz, -1.0f, 1e-6);
}

tds::TriMesh FourFaces() {
    tds::TriMesh m;
    m.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}};
    m.faces = {tds::Face{0, 1, 2}, tds::Face{1, 3, 2}, tds::Face{1, 4, 3}, tds::Face{0, 4, 1}};
    return m;
}

TEST(TdsReader, GroupsDrawUnlistedFacesFirstThenMaterialGroupsInReverseFileOrder) {
    tds::TriMesh m = FourFaces();
    m.groups = {{"Red", {2}}, {"Blue", {0, 3}}};
    Scene scene;
    scene.SetFlags(kSceneDefaultFlags | kSceneReadMaterials);
    ASSERT_EQ(LoadBytes(&scene, SceneFile({tds::MatEntry("Red", {1, 0, 0}, "red.jpg"),
                                           tds::MatEntry("Blue", {0, 0, 1}, "blue.jpg", "env.jpg"),
                                           MeshChunk("Quad", m)})),
              0);
    MeshObject* mesh = Mesh(scene, "Quad");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(GroupCount(mesh), 3);
    const FaceGroup* unlisted = mesh->faceGroups;
    const FaceGroup* blue = unlisted->next;
    const FaceGroup* red = blue->next;
    EXPECT_EQ(unlisted->material, nullptr);
    EXPECT_EQ(Indices(unlisted), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(blue->material, scene.FindMaterial("blue"));
    EXPECT_EQ(Indices(blue), (std::vector<std::uint16_t>{0, 2, 1, 0, 1, 4}));
    EXPECT_EQ(red->material, scene.FindMaterial("RED"));
    EXPECT_EQ(Indices(red), (std::vector<std::uint16_t>{1, 3, 4}));
    EXPECT_EQ(red->previous, blue);
    ASSERT_NE(scene.FindMaterial("Blue"), nullptr);
    EXPECT_STREQ(scene.FindMaterial("Blue")->mapName, "blue.jpg");
    EXPECT_STREQ(scene.FindMaterial("Blue")->map2Name, "env.jpg");
    EXPECT_EQ(scene.FindMaterial("Red")->map2Name, nullptr);
    EXPECT_EQ(scene.FindMaterial("Red")->scene, &scene);
}

TEST(TdsReader, AllFacesInGroupsMakeNoExtraGroup) {
    tds::TriMesh m = FourFaces();
    m.groups = {{"Red", {0, 1}}, {"Red", {2, 3}}};
    Scene scene;
    ASSERT_EQ(LoadBytes(&scene, SceneFile({MeshChunk("Quad", m)})), 0);
    MeshObject* mesh = Mesh(scene, "Quad");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(GroupCount(mesh), 2);
    EXPECT_EQ(Indices(mesh->faceGroups), (std::vector<std::uint16_t>{1, 3, 4, 0, 1, 4}));
}

TEST(TdsReader, WithoutMaterialFlagMaterialsAreSkippedAndGroupsHaveNone) {
    tds::TriMesh m = FourFaces();
    m.groups = {{"Red", {0, 1, 2, 3}}};
    Scene scene;
    ASSERT_EQ(LoadBytes(&scene, SceneFile({tds::MatEntry("Red", {1, 0, 0}, "red.jpg"),
                                           MeshChunk("Quad", m)})),
              0);
    EXPECT_EQ(scene.materials.Count(), 0u);
    MeshObject* mesh = Mesh(scene, "Quad");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(GroupCount(mesh), 1);
    EXPECT_EQ(mesh->faceGroups->material, nullptr);
    EXPECT_EQ(mesh->faceGroups->indexCount, 12);
}

TEST(TdsReader, TextureCoordinatesAreKeptWithoutFlip) {
    tds::TriMesh m = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    m.uvs = {{0.25f, 0.75f}, {1, 0}, {0, 1}};
    Scene scene;
    ASSERT_EQ(LoadBytes(&scene, SceneFile({MeshChunk("Uv", m)})), 0);
    MeshObject* mesh = Mesh(scene, "Uv");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->baseVertices[0].tu, 0.25f);
    EXPECT_EQ(mesh->baseVertices[0].tv, 0.75f);
    EXPECT_EQ(mesh->baseVertices[2].tv, 1.0f);
}

// MESH_MATRIX takes world points into the object's frame: with an origin at file
// (10, 20, 30) and unit axes, a point at the origin ends at (0, 0, 0); with the
// file's x and y axes exchanged (a turn about the file's z axis), a point one
// unit along the file's new x axis lands on x = 1.
TEST(TdsReader, MeshMatrixMovesPointsIntoTheObjectFrame) {
    tds::TriMesh m = Triangle({10, 20, 30}, {11, 20, 30}, {10, 21, 30});
    m.axes.origin = {10, 20, 30};
    tds::TriMesh turned = Triangle({0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    turned.axes.x = {0, 1, 0};
    turned.axes.y = {-1, 0, 0};
    Scene scene;
    ASSERT_EQ(LoadBytes(&scene, SceneFile({MeshChunk("Moved", m), MeshChunk("Turned", turned)})),
              0);
    MeshObject* moved = Mesh(scene, "Moved");
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->baseVertices[0].x, 0.0f, 1e-5);
    EXPECT_NEAR(moved->baseVertices[0].y, 0.0f, 1e-5);
    EXPECT_NEAR(moved->baseVertices[0].z, 0.0f, 1e-5);
    EXPECT_NEAR(moved->baseVertices[2].z, 1.0f, 1e-5);  // file y is z
    MeshObject* t = Mesh(scene, "Turned");
    ASSERT_NE(t, nullptr);
    // File point (0, 1, 0) is one unit along the object's x axis.
    EXPECT_NEAR(t->baseVertices[0].x, 1.0f, 1e-5);
    EXPECT_NEAR(t->baseVertices[0].y, 0.0f, 1e-5);
    EXPECT_NEAR(t->baseVertices[0].z, 0.0f, 1e-5);
    // File point (1, 0, 0) is minus one along its y axis, which is the renderer's z.
    EXPECT_NEAR(t->baseVertices[1].z, -1.0f, 1e-5);
    // File point (0, 0, 1) stays on the up axis, the renderer's y.
    EXPECT_NEAR(t->baseVertices[2].y, 1.0f, 1e-5);
}

TEST(TdsReader, CameraLensesBecomeFieldsOfView) {
    struct Lens {
        float lens, fov;
    };
    const Lens lenses[] = {{50, 48},  {40, 60},  {20, 94.28571f}, {15, 115},
                           {135, 18}, {200, 12}, {100, 24}};
    for (const Lens& l : lenses) {
        SCOPED_TRACE(l.lens);
        Scene scene;
        ASSERT_EQ(LoadBytes(&scene, SceneFile({tds::NamedObject(
                                        "Cam", tds::Camera({1, 2, 3}, {4, 5, 6}, 7, l.lens))})),
                  0);
        SceneObject* object = scene.FindObject("cam");
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->Kind(), kCameraKind);
        const auto* camera = static_cast<CameraObject*>(object);
        EXPECT_FLOAT_EQ(camera->fov, l.fov);
        EXPECT_EQ(camera->roll, 7.0f);
        EXPECT_EQ(camera->position.y, 3.0f);
        EXPECT_EQ(camera->position.z, 2.0f);
        EXPECT_EQ(camera->target.x, 4.0f);
        EXPECT_EQ(camera->target.y, 6.0f);
        EXPECT_EQ(camera->target.z, 5.0f);
    }
}

TEST(TdsReader, SpotlightReadsThePositionAndTheNextObjectStillReads) {
    Scene scene;
    ASSERT_EQ(LoadBytes(&scene,
                        SceneFile({tds::NamedObject("Spot", tds::Light({1, 2, 3}, {1, 1, 1},
                                                                       tds::Spot{{9, 9, 9}})),
                                   MeshChunk("After", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))})),
              0);
    SceneObject* light = scene.FindObject("Spot");
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(light->Kind(), kLightKind);
    EXPECT_EQ(static_cast<LightObject*>(light)->position.x, 1.0f);
    EXPECT_EQ(static_cast<LightObject*>(light)->position.y, 3.0f);
    EXPECT_EQ(static_cast<LightObject*>(light)->position.z, 2.0f);
    EXPECT_NE(Mesh(scene, "After"), nullptr);
    EXPECT_STREQ(scene.objects.NameAt(0), "Spot");
    EXPECT_STREQ(scene.objects.NameAt(1), "After");
}

TEST(TdsReader, KeyframerSegmentIsRead) {
    Scene scene;
    ASSERT_EQ(LoadBytes(&scene, SceneFile({}, {tds::KfHdr(5, "scene", 100), tds::KfSeg(10, 700),
                                               tds::KfCurTime(0)})),
              0);
    EXPECT_EQ(scene.FirstFrame(), 10u);
    EXPECT_EQ(scene.LastFrame(), 700u);
}

TEST(TdsReader, LoadingAgainReplacesTheScene) {
    Scene scene;
    const Bytes bytes = SceneFile({MeshChunk("Tri", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))});
    ASSERT_EQ(LoadBytes(&scene, bytes), 0);
    ASSERT_EQ(LoadBytes(&scene, bytes), 0);
    EXPECT_EQ(scene.objects.Count(), 1u);
}

TEST(TdsReader, NameOverSeventyNineCharactersIsCut) {
    const std::string longName(120, 'q');
    Scene scene;
    ASSERT_EQ(
        LoadBytes(&scene,
                  SceneFile({MeshChunk(longName, Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))})),
        0);
    ASSERT_EQ(scene.objects.Count(), 1u);
    EXPECT_EQ(std::string(scene.objects.NameAt(0)), std::string(79, 'q'));
    EXPECT_NE(Mesh(scene, std::string(79, 'q').c_str()), nullptr);
}

TEST(TdsReader, TexVertsBeyondTheVerticesAreLeftUnread) {
    tds::TriMesh m = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    m.uvs = {{0.5f, 0.5f}, {1, 0}, {0, 1}, {7, 7}, {8, 8}};
    Scene scene;
    ASSERT_EQ(LoadBytes(&scene, SceneFile({MeshChunk("Uv", m)})), 0);
    MeshObject* mesh = Mesh(scene, "Uv");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 3u);
    EXPECT_EQ(mesh->baseVertices[2].tu, 0.0f);
    EXPECT_EQ(mesh->baseVertices[2].tv, 1.0f);
}

// ------------------------------------------------------------ mended refusals

// A file assembled from raw chunks where the writer's typed builders would not
// produce the fault.
Bytes RawMeshFile(tds::Chunk triObject) {
    return SceneFile({tds::NamedObject("Bad", std::move(triObject))});
}

tds::Chunk PointsChunk(int count) {
    tds::Chunk points(tds::id::POINT_ARRAY);
    points.U16(static_cast<std::uint16_t>(count));
    for (int i = 0; i < count; ++i)
        points.Vector({float(i), 0, float(i % 2)});
    return points;
}

// The offset of the first chunk reached by following ids from the top of a file
// made by SceneFile; the walk knows how much data precedes the children of the
// few container chunks it passes.
std::size_t FindChunk(const Bytes& b, std::vector<std::uint16_t> path) {
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at)) |
               (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    };
    std::size_t at = 0;  // MAIN3DS
    for (std::uint16_t id : path) {
        std::size_t child = at + 6;
        if (u16(at) == tds::id::NAMED_OBJECT) {
            while (b[child] != 0)
                ++child;
            ++child;
        }
        const std::size_t end = at + u32(at + 2);
        while (child < end && u16(child) != id)
            child += u32(child + 2);
        if (child >= end) {
            ADD_FAILURE() << "no chunk " << id;
            return 0;
        }
        at = child;
    }
    return at;
}

void PatchLength(Bytes& bytes, std::vector<std::uint16_t> path, std::uint32_t length) {
    const std::size_t at = FindChunk(bytes, std::move(path));
    bytes[at + 2] = length & 0xFF;
    bytes[at + 3] = (length >> 8) & 0xFF;
    bytes[at + 4] = (length >> 16) & 0xFF;
    bytes[at + 5] = (length >> 24) & 0xFF;
}

const std::vector<std::uint16_t> kPointArrayPath = {tds::id::MDATA, tds::id::NAMED_OBJECT,
                                                    tds::id::N_TRI_OBJECT, tds::id::POINT_ARRAY};

struct Malformed {
    const char* what;
    Bytes bytes;
    const char* reason;  // part of the logged reason
};

std::vector<Malformed> MalformedFiles() {
    std::vector<Malformed> files;
    {
        tds::Chunk tri(tds::id::N_TRI_OBJECT);
        tri.Add(PointsChunk(3));
        tri.Add(tds::FaceArray(std::vector<tds::Face>{{0, 1, 3}}));
        files.push_back(
            {"face corner past the vertices", RawMeshFile(std::move(tri)), "face corner"});
    }
    {
        tds::Chunk tri(tds::id::N_TRI_OBJECT);
        tri.Add(tds::FaceArray(std::vector<tds::Face>{{0, 1, 2}}));
        tri.Add(PointsChunk(3));
        files.push_back({"faces before the points", RawMeshFile(std::move(tri)), "face corner"});
    }
    {
        tds::Chunk tri(tds::id::N_TRI_OBJECT);
        tri.Add(PointsChunk(3));
        tds::Chunk faces = tds::FaceArray(std::vector<tds::Face>{{0, 1, 2}});
        faces.Add(tds::MatGroup("Red", std::vector<std::uint16_t>{1}));
        tri.Add(std::move(faces));
        files.push_back({"material group face past the faces", RawMeshFile(std::move(tri)),
                         "names a face past"});
    }
    {
        tds::Chunk tri(tds::id::N_TRI_OBJECT);
        tri.Add(PointsChunk(3));
        tri.Add(PointsChunk(2));
        files.push_back({"second point array", RawMeshFile(std::move(tri)), "second point list"});
    }
    {
        tds::Chunk tri(tds::id::N_TRI_OBJECT);
        tds::Chunk points(tds::id::POINT_ARRAY);
        points.U16(60000);  // 720000 bytes of points claimed, 12 present
        points.Vector({0, 0, 0});
        tri.Add(std::move(points));
        files.push_back({"point count past the chunk", RawMeshFile(std::move(tri)), "point count"});
    }
    {
        tds::Chunk tri(tds::id::N_TRI_OBJECT);
        tri.Add(PointsChunk(3));
        tds::Chunk uv(tds::id::TEX_VERTS);
        uv.U16(3).Float(0).Float(0);  // three claimed, one present
        tri.Add(std::move(uv));
        files.push_back({"tex verts count past the chunk", RawMeshFile(std::move(tri)),
                         "texture coordinate count"});
    }
    {
        Bytes b = SceneFile({MeshChunk("Tri", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))});
        PatchLength(b, kPointArrayPath, 5);
        files.push_back({"chunk length shorter than its header", b, "shorter than its header"});
    }
    {
        Bytes b = SceneFile({MeshChunk("Tri", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))});
        PatchLength(b, kPointArrayPath, 0);
        files.push_back({"chunk length zero", b, "shorter than its header"});
    }
    {
        Bytes b = SceneFile({MeshChunk("Tri", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})),
                             MeshChunk("Two", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))});
        PatchLength(b, {tds::id::MDATA, tds::id::NAMED_OBJECT, tds::id::N_TRI_OBJECT},
                    400);  // past its NAMED_OBJECT
        files.push_back({"chunk reaching past its parent", b, "reaches past"});
    }
    {
        Bytes b = SceneFile({MeshChunk("Tri", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))});
        PatchLength(b, {tds::id::MDATA}, 0x7FFFFFF0);
        files.push_back({"chunk reaching past the file", b, "ends inside the model section"});
    }
    {
        Bytes b = SceneFile({MeshChunk("Tri", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))});
        b.resize(b.size() - 7);
        files.push_back({"truncated file", b, "reaches past"});
    }
    {
        tds::Chunk track(tds::id::POS_TRACK_TAG);
        track.U16(0).U32(0).U32(0).U32(0xFFFFFFF0u);  // four billion keys, none present
        tds::Chunk node = Node(tds::ObjectNodeTag(), 0, "Tri", tds::kNoParent, {});
        node.Add(std::move(track));
        files.push_back({"absurd key count", SceneFile({}, {std::move(node)}), "key count"});
    }
    {
        tds::Chunk track(tds::id::ROT_TRACK_TAG);
        track.U16(0).U32(0).U32(0).U32(2);
        track.U32(0).U16(0).Float(0).Vector({0, 0, 1});  // one key of two
        tds::Chunk node = Node(tds::ObjectNodeTag(), 0, "Tri", tds::kNoParent, {});
        node.Add(std::move(track));
        files.push_back(
            {"key count past the track", SceneFile({}, {std::move(node)}), "key count"});
    }
    {
        std::vector<tds::MorphKey> keys = {{0, "Nothing"}};
        tds::Chunk node =
            Node(tds::ObjectNodeTag(), 0, "Tri", tds::kNoParent, {tds::MorphTrack(keys)});
        files.push_back({"morph key naming no mesh",
                         SceneFile({MeshChunk("Tri", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))},
                                   {std::move(node)}),
                         "morph key"});
    }
    {
        std::vector<tds::MorphKey> keys = {{0, "Cam"}};
        tds::Chunk node =
            Node(tds::ObjectNodeTag(), 0, "Tri", tds::kNoParent, {tds::MorphTrack(keys)});
        files.push_back(
            {"morph key naming a camera",
             SceneFile({MeshChunk("Tri", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})),
                        tds::NamedObject("Cam", tds::Camera({0, 0, 0}, {0, 1, 0}, 0, 50))},
                       {std::move(node)}),
             "morph key"});
    }
    {
        tds::Chunk cam(tds::id::N_CAMERA);
        cam.Vector({0, 0, 0}).Vector({0, 1, 0});  // roll and lens missing
        files.push_back({"camera chunk too short for its floats",
                         SceneFile({tds::NamedObject("Cam", std::move(cam))}),
                         "camera chunk is too short"});
    }
    return files;
}

TEST(TdsReader, MalformedFilesEndTheLoadWithOne) {
    for (Malformed& bad : MalformedFiles()) {
        SCOPED_TRACE(bad.what);
        Scene scene;
        EXPECT_EQ(LoadBytes(&scene, bad.bytes), 1);
        EXPECT_NE(std::string(ReadFailureReason()).find(bad.reason), std::string::npos)
            << ReadFailureReason();
        // Whatever was listed must be whole: every index inside its mesh.
        for (auto* e = scene.objects.Head(); e != nullptr; e = e->next) {
            if (e->item->Kind() != kMeshKind)
                continue;
            const auto* mesh = static_cast<MeshObject*>(e->item);
            for (const FaceGroup* g = mesh->faceGroups; g != nullptr; g = g->next) {
                for (int i = 0; i < g->indexCount; ++i)
                    EXPECT_LT(g->indices[i], mesh->vertexCount);
            }
        }
    }
}

TEST(TdsReader, ObjectsReadBeforeAFailureStay) {
    Bytes b = SceneFile({MeshChunk("First", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})),
                         MeshChunk("Second", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))});
    b.resize(b.size() - 3);
    Scene scene;
    EXPECT_EQ(LoadBytes(&scene, b), 1);
    EXPECT_NE(Mesh(scene, "First"), nullptr);
    EXPECT_EQ(Mesh(scene, "Second"), nullptr);
}

TEST(ChunkReader, ReadStringCutsButConsumesTheWholeString) {
    Bytes b;
    for (int i = 0; i < 100; ++i)
        b.push_back('a');
    b.push_back(0);
    b.push_back('z');
    MemoryFile file(b);
    char name[kNameSize];
    EXPECT_EQ(ReadString(file.get(), name, sizeof(name)), 79);
    EXPECT_EQ(std::string(name), std::string(79, 'a'));
    EXPECT_EQ(std::fgetc(file.get()), 'z');
}

TEST(ChunkReader, SkipChunkMovesPastTheLength) {
    Bytes b;
    Put32(b, 10);
    Put32(b, 0xDEADBEEF);
    b.push_back(42);
    MemoryFile file(b);
    EXPECT_EQ(SkipChunk(file.get()), 0);
    EXPECT_EQ(std::fgetc(file.get()), 42);
}

}  // namespace
