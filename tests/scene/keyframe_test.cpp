// Keyframe tracks and nodes checked against values worked out here from the
// definitions: the Hermite form with Kochanek-Bartels tangents, the ease curve,
// rotations composed from axis-angle matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/matrix.h"
#include "math/quaternion.h"
#include "scene/keyframe_nodes.h"
#include "scene/keyframe_tracks.h"
#include "scene/scene.h"
#include "scene_test_support.h"

namespace {

using namespace scenetest;

// Reads a track chunk made by the writers through the given track's Read, which
// starts right after the chunk id.
template <typename T>
int ReadChunk(T* track, const tds::Chunk& chunk) {
    MemoryFile file(chunk.Serialize());
    std::fgetc(file.get());
    std::fgetc(file.get());
    return track->Read(file.get());
}

// The platform's rotation by angle about a unit axis, row-vector convention.
Matrix4 AxisRotation(double ax, double ay, double az, double angle) {
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    Matrix4 m = IdentityMatrix();
    m.At(1, 1) = float(t * ax * ax + c);
    m.At(1, 2) = float(t * ax * ay + s * az);
    m.At(1, 3) = float(t * ax * az - s * ay);
    m.At(2, 1) = float(t * ax * ay - s * az);
    m.At(2, 2) = float(t * ay * ay + c);
    m.At(2, 3) = float(t * ay * az + s * ax);
    m.At(3, 1) = float(t * ax * az + s * ay);
    m.At(3, 2) = float(t * ay * az - s * ax);
    m.At(3, 3) = float(t * az * az + c);
    return m;
}

double MaxDifference(const Matrix4& a, const Matrix4& b) {
    double d = 0;
    for (int i = 0; i < 16; ++i)
        d = std::max(d, std::fabs(double(a.m[i]) - double(b.m[i])));
    return d;
}

// ------------------------------------------------------------ ease

TEST(Ease, Values) {
    EXPECT_EQ(Ease(0.3f, 0.0f, 0.0f), 0.3f);
    EXPECT_FLOAT_EQ(Ease(0.25f, 0.5f, 0.5f), 0.125f);
    // Amounts adding up to more than one are scaled to a sum of one first.
    EXPECT_FLOAT_EQ(Ease(0.25f, 0.8f, 0.8f), 0.125f);
    EXPECT_FLOAT_EQ(Ease(0.75f, 0.5f, 0.5f), 0.875f);
    // The linear middle part: k (2u - a) with k = 1 / (2 - a - b).
    EXPECT_FLOAT_EQ(Ease(0.5f, 0.25f, 0.25f), 0.5f);
    EXPECT_FLOAT_EQ(Ease(0.5f, 0.2f, 0.0f), (2 * 0.5f - 0.2f) / 1.8f);
    // Ease-from only: a quadratic start u^2 k / a.
    EXPECT_FLOAT_EQ(Ease(0.1f, 0.5f, 0.0f), 0.01f * (1 / 1.5f) / 0.5f);
}

// ------------------------------------------------------------ vector tracks

struct Hermite {
    double h1, h2, h3, h4;
    explicit Hermite(double u)
        : h1(2 * u * u * u - 3 * u * u + 1),
          h2(-2 * u * u * u + 3 * u * u),
          h3(u * u * u - 2 * u * u + u),
          h4(u * u * u - u * u) {}
};

TEST(VectorTrack, ThreeKeyTcbTrackFollowsTheHermiteForm) {
    const double t = 0.5, c = 0.25, b = -0.5;
    std::vector<tds::VectorKey> keys = {
        {0, {0, 0, 0}, {}},
        {10, {10, 2, -4}, {float(t), float(c), float(b), 0, 0}},
        {30, {0, 0, 0}, {}},
    };
    VectorTrack track;
    ASSERT_EQ(ReadChunk(&track, tds::PosTrack(keys)), 0);
    track.Prepare();
    // Tangents of the middle key, for the file's x component (10).
    auto tangents = [&](double p0, double p1, double p2, double* in, double* out) {
        const double g1 = (p1 - p0) * (1 + b), g2 = (p2 - p1) * (1 - b), g3 = (g2 - g1) * 0.5;
        const double half = (30 - 0) * 0.5;
        *in = (g1 + g3 * (1 + c)) * (1 - t) * (10 / half);
        *out = (g1 + g3 * (1 - c)) * (1 - t) * (20 / half);
    };
    double inX, outX, inZ, outZ;
    tangents(0, 10, 0, &inX, &outX);
    tangents(0, -4, 0, &inZ, &outZ);  // file z is the renderer's y
    struct Probe {
        float frame;
        double x, y;
    };
    const Hermite a(0.25), m(0.5), d(0.75);
    const Probe probes[] = {
        {2.5f, a.h2 * 10 + a.h4 * inX, a.h2 * -4 + a.h4 * inZ},
        {5.0f, m.h2 * 10 + m.h4 * inX, m.h2 * -4 + m.h4 * inZ},
        {10.0f, 10, -4},
        {20.0f, m.h1 * 10 + m.h3 * outX, m.h1 * -4 + m.h3 * outZ},
        {25.0f, d.h1 * 10 + d.h3 * outX, d.h1 * -4 + d.h3 * outZ},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.frame);
        const Vector3 v = track.Evaluate(p.frame);
        EXPECT_NEAR(v.x, p.x, 1e-4);
        EXPECT_NEAR(v.y, p.y, 1e-4);
    }
}

TEST(VectorTrack, EaseFromOfTheFirstKeyBendsItsSegment) {
    std::vector<tds::VectorKey> keys = {
        {0, {0, 0, 0}, {0, 0, 0, 0, 0.5f}},
        {10, {8, 0, 0}, {}},
    };
    VectorTrack track;
    ASSERT_EQ(ReadChunk(&track, tds::PosTrack(keys)), 0);
    track.Prepare();
    // u = 0.25 eases to 0.0625 k / a with k = 1 / 1.5; two keys move as h2.
    const double eased = 0.0625 * (1 / 1.5) / 0.5;
    EXPECT_NEAR(track.Evaluate(2.5f).x, Hermite(eased).h2 * 8, 1e-5);
}

TEST(VectorTrack, OneKeyHoldsEverywhereAndOutsideTheKeysTheLastHolds) {
    VectorTrack one;
    std::vector<tds::VectorKey> single = {{50, {1, 2, 3}, {}}};
    ASSERT_EQ(ReadChunk(&one, tds::PosTrack(single)), 0);
    one.Prepare();
    for (float f : {-10.0f, 0.0f, 50.0f, 1000.0f}) {
        EXPECT_EQ(one.Evaluate(f).x, 1.0f);
        EXPECT_EQ(one.Evaluate(f).y, 3.0f);
        EXPECT_EQ(one.Evaluate(f).z, 2.0f);
    }
    VectorTrack two;
    std::vector<tds::VectorKey> keys = {{0, {1, 0, 0}, {}}, {100, {7, 0, 0}, {}}};
    ASSERT_EQ(ReadChunk(&two, tds::PosTrack(keys)), 0);
    two.Prepare();
    EXPECT_EQ(two.Evaluate(150.0f).x, 7.0f);
    EXPECT_EQ(two.Evaluate(-5.0f).x, 7.0f);
    EXPECT_EQ(two.Evaluate(0.0f).x, 1.0f);
    EXPECT_NEAR(two.Evaluate(50.0f).x, 4.0f, 1e-5);  // a smooth step: half way at the middle
}

TEST(FloatTrack, ThreeKeysFollowTheHermiteForm) {
    std::vector<tds::FloatKey> keys = {{0, 48, {}}, {20, 30, {}}, {40, 60, {}}};
    FloatTrack track;
    ASSERT_EQ(ReadChunk(&track, tds::FovTrack(keys)), 0);
    track.Prepare();
    // Plain Catmull-Rom middle tangent: g1 = -18, g2 = 30, g3 = 24, half = 20.
    const double in = (-18 + 24) * 1.0 * (20 / 20.0), out = in;
    EXPECT_NEAR(track.Evaluate(10.0f),
                Hermite(0.5).h2 * 30 + Hermite(0.5).h4 * in + Hermite(0.5).h1 * 48, 1e-4);
    EXPECT_NEAR(track.Evaluate(30.0f),
                Hermite(0.5).h1 * 30 + Hermite(0.5).h3 * out + Hermite(0.5).h2 * 60, 1e-4);
}

// ------------------------------------------------------------ rotation tracks

TEST(RotationTrack, AtItsKeysGivesTheAbsoluteKeyRotations) {
    std::vector<tds::RotationKey> keys = {
        {0, 0.5f, {0, 0, 1}, {}},
        {10, 0.7f, {1, 0, 0}, {0.2f, 0.1f, 0.3f, 0, 0}},
        {20, 1.0f, {0, 0.6f, 0.8f}, {}},
    };
    RotationTrack track;
    ASSERT_EQ(ReadChunk(&track, tds::RotTrack(keys)), 0);
    track.Prepare();
    // File axes (x, y, z) are the renderer's (x, z, y); each key turns after the
    // ones before it.
    const Matrix4 r0 = AxisRotation(0, 1, 0, 0.5);
    const Matrix4 r1 = Multiply(r0, AxisRotation(1, 0, 0, 0.7));
    const Matrix4 r2 = Multiply(r1, AxisRotation(0, 0.8, 0.6, 1.0));
    EXPECT_LT(MaxDifference(ToMatrix(track.Evaluate(0.0f)), r0), 1e-5);
    EXPECT_LT(MaxDifference(ToMatrix(track.Evaluate(10.0f)), r1), 1e-5);
    EXPECT_LT(MaxDifference(ToMatrix(track.Evaluate(20.0f)), r2), 1e-5);
    EXPECT_LT(MaxDifference(ToMatrix(track.Evaluate(99.0f)), r2), 1e-5);
}

TEST(RotationTrack, TwoKeysOnOppositeSidesTakeTheShortArc) {
    const double degree = 3.14159265358979 / 180;
    std::vector<tds::RotationKey> keys = {
        {0, 0.0f, {0, 0, 1}, {}},
        {10, float(350 * degree), {0, 0, 1}, {}},
    };
    RotationTrack track;
    ASSERT_EQ(ReadChunk(&track, tds::RotTrack(keys)), 0);
    // 350 degrees is the quaternion with w = cos(175 degrees) < 0: opposite the
    // identity, so preparation negates it.
    EXPECT_LT(Dot(track.keys[0].rotation, track.keys[1].rotation), 0.0f);
    track.Prepare();
    EXPECT_GT(Dot(track.keys[0].rotation, track.keys[1].rotation), 0.0f);
    const Matrix4 half = ToMatrix(track.Evaluate(5.0f));
    EXPECT_LT(MaxDifference(half, AxisRotation(0, 1, 0, -5 * degree)), 1e-4);
    EXPECT_GT(MaxDifference(half, AxisRotation(0, 1, 0, 175 * degree)), 0.5);
}

// ------------------------------------------------------------ hide and morph tracks

TEST(HideTrack, AlternatesFromHiddenAndIsDrawnBeforeTheFirstKey) {
    std::vector<tds::HideKey> keys = {{10, {}}, {20, {}}, {30, {0.5f, 0, 0, 0, 0}}};
    HideTrack track;
    ASSERT_EQ(ReadChunk(&track, tds::HideTrack(keys)), 0);
    EXPECT_EQ(track.Evaluate(0.0f), 0);
    EXPECT_EQ(track.Evaluate(9.99f), 0);
    EXPECT_EQ(track.Evaluate(10.0f), 1);
    EXPECT_EQ(track.Evaluate(19.0f), 1);
    EXPECT_EQ(track.Evaluate(20.0f), 0);
    EXPECT_EQ(track.Evaluate(29.0f), 0);
    EXPECT_EQ(track.Evaluate(30.0f), 1);
    EXPECT_EQ(track.Evaluate(500.0f), 1);
}

// ------------------------------------------------------------ nodes in scenes

tds::TriMesh Tri(float dx) {
    return Triangle({dx, 0, 0}, {dx + 1, 0, 0}, {dx, 1, 0});
}

MeshObject* Mesh(const Scene& scene, const char* name) {
    SceneObject* object = scene.FindObject(name);
    return object != nullptr && object->Kind() == kMeshKind ? static_cast<MeshObject*>(object)
                                                            : nullptr;
}

TEST(ObjectNode, HideTrackHidesTheMeshBetweenItsKeys) {
    std::vector<tds::HideKey> keys = {{10, {}}, {20, {}}};
    Scene scene;
    ASSERT_EQ(LoadBytes(&scene, SceneFile({MeshChunk("Box", Tri(0))},
                                          {Node(tds::ObjectNodeTag(), 0, "Box", tds::kNoParent,
                                                {tds::HideTrack(keys)})})),
              0);
    MeshObject* mesh = Mesh(scene, "Box");
    ASSERT_NE(mesh, nullptr);
    const std::pair<float, int> expected[] = {{5, 0}, {10, 1}, {15, 1}, {20, 0}, {25, 0}};
    for (const auto& [frame, hidden] : expected) {
        SCOPED_TRACE(frame);
        scene.Animate(frame);
        EXPECT_EQ(mesh->hidden, hidden);
    }
}

TEST(ObjectNode, MorphAtAKeyIsThatKeysMeshAndHalfWayIsTheMean) {
    std::vector<tds::MorphKey> keys = {{0, "B", {}}, {10, "C", {}}};
    tds::TriMesh a = Tri(0);
    a.uvs = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    Scene scene;
    scene.SetFlags(0);
    ASSERT_EQ(LoadBytes(&scene, SceneFile({MeshChunk("A", a), MeshChunk("B", Tri(10)),
                                           MeshChunk("C", Tri(20))},
                                          {Node(tds::ObjectNodeTag(), 0, "A", tds::kNoParent,
                                                {tds::MorphTrack(keys)})})),
              0);
    MeshObject* mesh = Mesh(scene, "A");
    ASSERT_NE(mesh, nullptr);
    scene.Animate(0.0f);
    EXPECT_EQ(mesh->vertices[1].x, 11.0f);  // B's vertex, weight 0 towards C
    EXPECT_EQ(mesh->vertices[1].tu, 0.3f);  // texture coordinates stay A's
    EXPECT_EQ(mesh->vertices[1].tv, 0.4f);
    scene.Animate(5.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[1].x, 16.0f);
    scene.Animate(10.0f);
    EXPECT_EQ(mesh->vertices[1].x, 21.0f);
}

TEST(ObjectNode, ChildMatrixFollowsItsParentAndScaleIsReciprocal) {
    std::vector<tds::VectorKey> parentPos = {{0, {10, 0, 0}, {}}};
    std::vector<tds::VectorKey> childPos = {{0, {0, 0, 5}, {}}};
    std::vector<tds::VectorKey> scale = {{0, {2, 2, 2}, {}}};
    Scene scene;
    scene.SetFlags(0);
    ASSERT_EQ(
        LoadBytes(&scene,
                  SceneFile({MeshChunk("P", Tri(0)), MeshChunk("C", Tri(0))},
                            {Node(tds::ObjectNodeTag(), 0, "P", tds::kNoParent,
                                  {tds::PosTrack(parentPos), tds::SclTrack(scale)}),
                             Node(tds::ObjectNodeTag(), 1, "C", 0, {tds::PosTrack(childPos)})})),
        0);
    auto* parent = static_cast<ObjectNode*>(scene.FindNode("P"));
    auto* child = static_cast<ObjectNode*>(scene.FindNode("c"));
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, parent);
    EXPECT_EQ(parent->parent, nullptr);
    scene.Animate(0.0f);
    EXPECT_EQ(parent->matrix.At(1, 1), 0.5f);
    EXPECT_EQ(parent->matrix.At(2, 2), 0.5f);
    EXPECT_EQ(parent->matrix.At(3, 3), 0.5f);
    // The child's origin (0, 5, 0) goes through the parent: halved, then moved.
    const MeshObject* mesh = Mesh(scene, "C");
    EXPECT_FLOAT_EQ(mesh->matrix.At(4, 1), 10.0f);
    EXPECT_FLOAT_EQ(mesh->matrix.At(4, 2), 2.5f);
    EXPECT_FLOAT_EQ(mesh->matrix.At(4, 3), 0.0f);
}

TEST(ObjectNode, PivotMovesTheMeshAboutItself) {
    Scene scene;
    ASSERT_EQ(
        LoadBytes(&scene, SceneFile({MeshChunk("Piv", Triangle({1, 2, 3}, {2, 2, 3}, {1, 3, 3}))},
                                    {Node(tds::ObjectNodeTag(), 0, "Piv", tds::kNoParent,
                                          {tds::Pivot({1, 2, 3})})})),
        0);
    MeshObject* mesh = Mesh(scene, "Piv");
    ASSERT_NE(mesh, nullptr);
    EXPECT_FLOAT_EQ(mesh->baseVertices[0].x, 0.0f);
    EXPECT_FLOAT_EQ(mesh->baseVertices[0].y, 0.0f);
    EXPECT_FLOAT_EQ(mesh->baseVertices[0].z, 0.0f);
    EXPECT_FLOAT_EQ(mesh->baseVertices[2].z, 1.0f);  // file y + 1 is the renderer's z
}

TEST(ObjectNode, DummyIsListedUnderItsInstanceNameAndOnlyMovesItsChildren) {
    std::vector<tds::VectorKey> dummyPos = {{0, {5, 0, 0}, {}}};
    tds::Chunk dummy = Node(tds::ObjectNodeTag(), 0, "$$$DUMMY", tds::kNoParent, {});
    dummy.Add(tds::InstanceName("Group01"));
    dummy.Add(tds::PosTrack(dummyPos));
    Scene scene;
    scene.SetFlags(0);
    ASSERT_EQ(LoadBytes(&scene,
                        SceneFile({MeshChunk("Tri", Tri(0))},
                                  {std::move(dummy), Node(tds::ObjectNodeTag(), 1, "Tri", 0, {})})),
              0);
    auto* node = static_cast<ObjectNode*>(scene.FindNode("group01"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->dummy, 1);
    EXPECT_EQ(node->object, nullptr);
    EXPECT_EQ(scene.FindNode("$$$DUMMY"), nullptr);
    scene.Animate(0.0f);
    const MeshObject* mesh = Mesh(scene, "Tri");
    EXPECT_FLOAT_EQ(mesh->matrix.At(4, 1), 5.0f);
    EXPECT_EQ(mesh->baseVertices[1].x, 1.0f);  // the mesh itself stays as loaded
}

TEST(ObjectNode, CpuTransformWritesWorldVertices) {
    std::vector<tds::VectorKey> pos = {{0, {0, 0, 7}, {}}};
    Scene scene;  // the default flags transform on the processor
    ASSERT_EQ(LoadBytes(&scene, SceneFile({MeshChunk("Tri", Tri(0))},
                                          {Node(tds::ObjectNodeTag(), 0, "Tri", tds::kNoParent,
                                                {tds::PosTrack(pos)})})),
              0);
    scene.Animate(0.0f);
    scene.Animate(0.0f);  // twice: the source is the base mesh, not last frame's result
    const MeshObject* mesh = Mesh(scene, "Tri");
    EXPECT_FLOAT_EQ(mesh->vertices[1].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[1].y, 7.0f);
    EXPECT_FLOAT_EQ(mesh->baseVertices[1].y, 0.0f);
}

TEST(CameraNodes, TracksMoveTheCameraItsTargetAndLights) {
    std::vector<tds::VectorKey> pos = {{0, {1, 2, 3}, {}}, {10, {11, 2, 3}, {}}};
    std::vector<tds::VectorKey> target = {{0, {0, 9, 0}, {}}};
    std::vector<tds::FloatKey> fov = {{0, 30, {}}};
    std::vector<tds::FloatKey> roll = {{0, 15, {}}};
    std::vector<tds::VectorKey> lightPos = {{0, {4, 5, 6}, {}}};
    Scene scene;
    ASSERT_EQ(
        LoadBytes(
            &scene,
            SceneFile(
                {tds::NamedObject("Cam", tds::Camera({0, 0, 0}, {0, 1, 0}, 0, 50)),
                 tds::NamedObject("Omni", tds::Light({0, 0, 0}, {1, 1, 1}))},
                {Node(tds::CameraNodeTag(), 0, "Cam", tds::kNoParent,
                      {tds::PosTrack(pos), tds::FovTrack(fov), tds::RollTrack(roll)}),
                 Node(tds::TargetNodeTag(), 1, "Cam", tds::kNoParent, {tds::PosTrack(target)}),
                 Node(tds::LightNodeTag(), 2, "Omni", tds::kNoParent, {tds::PosTrack(lightPos)})})),
        0);
    scene.Animate(5.0f);
    const auto* camera = static_cast<CameraObject*>(scene.FindObject("Cam"));
    EXPECT_NEAR(camera->position.x, 6.0f, 1e-5);
    EXPECT_EQ(camera->position.y, 3.0f);
    EXPECT_EQ(camera->position.z, 2.0f);
    EXPECT_EQ(camera->target.z, 9.0f);
    EXPECT_EQ(camera->fov, 30.0f);
    EXPECT_EQ(camera->roll, 15.0f);
    const auto* light = static_cast<LightObject*>(scene.FindObject("Omni"));
    EXPECT_EQ(light->position.x, 4.0f);
    EXPECT_EQ(light->position.y, 6.0f);
    EXPECT_EQ(light->position.z, 5.0f);
}

TEST(LinkNodes, LastNodeWithTheIdWinsAndNodesWithoutIdsTakeTheirPosition) {
    tds::Chunk noId = tds::ObjectNodeTag();
    noId.Add(tds::NodeHdr("Second", 0, 0, tds::kNoParent));
    Scene scene;
    ASSERT_EQ(
        LoadBytes(&scene, SceneFile({}, {Node(tds::ObjectNodeTag(), 7, "A", tds::kNoParent, {}),
                                         std::move(noId),
                                         Node(tds::ObjectNodeTag(), 7, "B", tds::kNoParent, {}),
                                         Node(tds::ObjectNodeTag(), 3, "Child", 7, {})})),
        0);
    EXPECT_EQ(scene.FindNode("Second")->id, 1);
    EXPECT_EQ(scene.FindNode("Child")->parent, scene.FindNode("B"));
    EXPECT_EQ(scene.FindNode("A")->parent, nullptr);
}

}  // namespace
