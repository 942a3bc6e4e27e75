#include "tools/writers/tds_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tds_walk.h"

namespace {

using namespace writers::tds;
using Bytes = std::vector<std::uint8_t>;

tdswalk::Node WalkOne(const Bytes& bytes) {
    std::vector<tdswalk::Node> nodes;
    std::string why;
    EXPECT_TRUE(tdswalk::Walk(bytes, 0, bytes.size(), nodes, why)) << why;
    EXPECT_EQ(nodes.size(), 1u);
    return nodes.empty() ? tdswalk::Node{} : nodes.front();
}

TEST(TdsChunk, EmptyChunkIsItsSixByteHeader) {
    EXPECT_EQ(Chunk(0x1234).Serialize(), (Bytes{0x34, 0x12, 6, 0, 0, 0}));
}

TEST(TdsChunk, VersionHoldsOneU32) {
    EXPECT_EQ(Version(3).Serialize(), (Bytes{0x02, 0x00, 10, 0, 0, 0, 3, 0, 0, 0}));
}

TEST(TdsChunk, LengthCountsDataAndNestedChunks) {
    Chunk inner(0xB010);
    inner.String("ab");  // 3 bytes
    Chunk middle(0xB002);
    middle.Add(inner).Add(Chunk(0xB030).U16(7));
    Chunk outer(0xB000);
    outer.Add(middle);
    EXPECT_EQ(inner.Length(), 9u);
    EXPECT_EQ(middle.Length(), 6u + 9u + 8u);
    EXPECT_EQ(outer.Length(), 6u + 23u);
    const Bytes bytes = outer.Serialize();
    ASSERT_EQ(bytes.size(), 29u);
    EXPECT_EQ(tdswalk::U32(bytes, 2), 29u);
    EXPECT_EQ(tdswalk::U16(bytes, 6), 0xB002);
    EXPECT_EQ(tdswalk::U32(bytes, 8), 23u);
    EXPECT_EQ(tdswalk::U16(bytes, 12), 0xB010);
    EXPECT_EQ(tdswalk::U16(bytes, 21), 0xB030);
    EXPECT_EQ(tdswalk::U16(bytes, 27), 7u);
}

TEST(TdsChunk, DataPrecedesSubChunksWhateverTheCallOrder) {
    Chunk c(0x4000);
    c.Add(Chunk(0x4100)).String("X");
    const Bytes bytes = c.Serialize();
    ASSERT_EQ(bytes.size(), 6u + 2u + 6u);
    EXPECT_EQ(bytes[6], 'X');
    EXPECT_EQ(bytes[7], 0);
    EXPECT_EQ(tdswalk::U16(bytes, 8), 0x4100);
}

TEST(TdsWriter, PointArrayIsCountThenXyzTriples) {
    const std::vector<Vec3> points{{1, 2, 3}, {4, 5, 6}};
    const Bytes bytes = PointArray(points).Serialize();
    ASSERT_EQ(bytes.size(), 6u + 2u + 24u);
    EXPECT_EQ(tdswalk::U16(bytes, 0), 0x4110);
    EXPECT_EQ(tdswalk::U16(bytes, 6), 2u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tdswalk::F32(bytes, 8 + 4 * i), static_cast<float>(i + 1));
    }
}

TEST(TdsWriter, FaceArrayCarriesFlagsAndMaterialGroups) {
    TriMesh mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    mesh.faces = {{0, 1, 2, 7}, {2, 1, 3, 3}};
    mesh.groups = {{"MAT", {1}}};
    mesh.smoothing = {1, 2};
    const tdswalk::Node faces = WalkOne(FaceArray(mesh.faces)
                                            .Add(MatGroup("MAT", mesh.groups[0].faces))
                                            .Add(SmoothGroups(mesh.smoothing))
                                            .Serialize());
    EXPECT_EQ(faces.dataEnd - faces.dataBegin, 2u + 16u);
    ASSERT_EQ(tdswalk::ChildIds(faces), (std::vector<std::uint16_t>{0x4130, 0x4150}));
    const tdswalk::Node& group = faces.children[0];
    EXPECT_EQ(group.end - group.begin, 6u + 4u + 2u + 2u);
    EXPECT_EQ(faces.children[1].end - faces.children[1].begin, 6u + 8u);
}

TEST(TdsWriter, FaceRecordsAreFourU16) {
    const std::vector<Face> faces{{3, 4, 5, 6}};
    const Bytes bytes = FaceArray(faces).Serialize();
    EXPECT_EQ(Bytes(bytes.begin() + 6, bytes.end()), (Bytes{1, 0, 3, 0, 4, 0, 5, 0, 6, 0}));
}

TEST(TdsWriter, TriObjectNestsItsChunksInModellerOrder) {
    TriMesh mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces = {{0, 1, 2}};
    mesh.uvs = {{0, 0}, {1, 0}, {0, 1}};
    mesh.axes.origin = {5, 6, 7};
    const Bytes bytes = NamedObject("Box", TriObject(mesh)).Serialize();
    const tdswalk::Node named = WalkOne(bytes);
    EXPECT_EQ(named.id, 0x4000);
    EXPECT_EQ(tdswalk::String(bytes, named.dataBegin, named.end), "Box");
    ASSERT_EQ(named.children.size(), 1u);
    const tdswalk::Node& tri = named.children[0];
    EXPECT_EQ(tri.id, 0x4100);
    EXPECT_EQ(tdswalk::ChildIds(tri), (std::vector<std::uint16_t>{0x4110, 0x4140, 0x4160, 0x4120}));
    const tdswalk::Node* matrix = tdswalk::Child(tri, 0x4160);
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->end - matrix->begin, 6u + 48u);
    const float expected[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(tdswalk::F32(bytes, matrix->dataBegin + 4 * i), expected[i]) << i;
    }
    const tdswalk::Node* uvs = tdswalk::Child(tri, 0x4140);
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->end - uvs->begin, 6u + 2u + 24u);
}

TEST(TdsWriter, CameraIsPositionTargetRollLens) {
    const Bytes bytes = Camera({1, 2, 3}, {4, 5, 6}, 7, 50).Serialize();
    ASSERT_EQ(bytes.size(), 6u + 32u);
    EXPECT_EQ(tdswalk::U16(bytes, 0), 0x4700);
    const float expected[8] = {1, 2, 3, 4, 5, 6, 7, 50};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(tdswalk::F32(bytes, 6 + 4 * i), expected[i]) << i;
    }
}

TEST(TdsWriter, LightCarriesColourThenOptionalSpotlight) {
    const tdswalk::Node omni = WalkOne(Light({1, 2, 3}, {1, 0.5f, 0}).Serialize());
    EXPECT_EQ(tdswalk::ChildIds(omni), (std::vector<std::uint16_t>{0x0010}));
    EXPECT_EQ(omni.children[0].end - omni.children[0].begin, 6u + 12u);
    const tdswalk::Node spot =
        WalkOne(Light({1, 2, 3}, {1, 1, 1}, Spot{{0, 0, 0}, 20, 40}).Serialize());
    EXPECT_EQ(tdswalk::ChildIds(spot), (std::vector<std::uint16_t>{0x0010, 0x4610}));
    EXPECT_EQ(spot.children[1].end - spot.children[1].begin, 6u + 20u);
}

TEST(TdsWriter, MaterialEntryNamesItsMaps) {
    const Bytes bytes = MatEntry("MAR", {1, 0, 0.5f}, "mar.jpg", "env.jpg").Serialize();
    const tdswalk::Node entry = WalkOne(bytes);
    ASSERT_EQ(tdswalk::ChildIds(entry),
              (std::vector<std::uint16_t>{0xA000, 0xA020, 0xA200, 0xA33A}));
    EXPECT_EQ(tdswalk::String(bytes, entry.children[0].dataBegin, entry.children[0].end), "MAR");
    const tdswalk::Node& diffuse = entry.children[1];
    ASSERT_EQ(tdswalk::ChildIds(diffuse), (std::vector<std::uint16_t>{0x0011}));
    const tdswalk::Node& rgb = diffuse.children[0];
    EXPECT_EQ(Bytes(bytes.begin() + rgb.dataBegin, bytes.begin() + rgb.end), (Bytes{255, 0, 128}));
    for (int map = 2; map < 4; ++map) {
        const tdswalk::Node& m = entry.children[map];
        ASSERT_EQ(tdswalk::ChildIds(m), (std::vector<std::uint16_t>{0x0030, 0xA300}));
        EXPECT_EQ(tdswalk::String(bytes, m.children[1].dataBegin, m.children[1].end),
                  map == 2 ? "mar.jpg" : "env.jpg");
    }
}

TEST(TdsKeyframer, SegmentHeaderAndNodeHeaderLayouts) {
    EXPECT_EQ(KfSeg(0, 700).Serialize(),
              (Bytes{0x08, 0xB0, 14, 0, 0, 0, 0, 0, 0, 0, 0xBC, 0x02, 0, 0}));
    EXPECT_EQ(KfCurTime(5).Serialize(), (Bytes{0x09, 0xB0, 10, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(KfHdr(5, "A", 700).Serialize(),
              (Bytes{0x0A, 0xB0, 14, 0, 0, 0, 5, 0, 'A', 0, 0xBC, 0x02, 0, 0}));
    EXPECT_EQ(NodeHdr("Ab", 0x4000, 0, kNoParent).Serialize(),
              (Bytes{0x10, 0xB0, 15, 0, 0, 0, 'A', 'b', 0, 0, 0x40, 0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(NodeId(9).Serialize(), (Bytes{0x30, 0xB0, 8, 0, 0, 0, 9, 0}));
    EXPECT_EQ(Pivot({1, 0, 0}).Serialize().size(), 18u);
}

struct SplineCase {
    Spline spline;
    std::uint16_t flags;
    std::vector<float> floats;  // in file order
};

class TrackKeys : public ::testing::TestWithParam<SplineCase> {};

// Header: u16 flags, two u32, u32 key count: 14 bytes after the chunk header.
constexpr std::size_t kKeys = 6 + 14;

TEST_P(TrackKeys, PositionKeyCarriesOnlyTheFlaggedFloats) {
    const SplineCase c = GetParam();
    EXPECT_EQ(SplineFlags(c.spline), c.flags);
    const std::vector<VectorKey> keys{{42, {1, 2, 3}, c.spline}};
    const Bytes bytes = PosTrack(keys).Serialize();
    ASSERT_EQ(bytes.size(), kKeys + 6 + 4 * c.floats.size() + 12);
    EXPECT_EQ(tdswalk::U16(bytes, 0), 0xB020);
    EXPECT_EQ(tdswalk::U32(bytes, 6 + 10), 1u);
    EXPECT_EQ(tdswalk::U32(bytes, kKeys), 42u);
    EXPECT_EQ(tdswalk::U16(bytes, kKeys + 4), c.flags);
    std::size_t at = kKeys + 6;
    for (float f : c.floats) {
        EXPECT_EQ(tdswalk::F32(bytes, at), f);
        at += 4;
    }
    EXPECT_EQ(tdswalk::F32(bytes, at), 1.0f);
    EXPECT_EQ(tdswalk::F32(bytes, at + 8), 3.0f);
}

TEST_P(TrackKeys, RotationKeyIsAngleThenAxisAfterTheFloats) {
    const SplineCase c = GetParam();
    const std::vector<RotationKey> keys{{0, 0.5f, {0, 0, 1}, c.spline}, {10, 1.5f, {1, 0, 0}, {}}};
    const Bytes bytes = RotTrack(keys).Serialize();
    const std::size_t first = 6 + 4 * c.floats.size() + 16;
    ASSERT_EQ(bytes.size(), kKeys + first + 6 + 16);
    EXPECT_EQ(tdswalk::U32(bytes, 6 + 10), 2u);
    EXPECT_EQ(tdswalk::F32(bytes, kKeys + first - 16), 0.5f);
    EXPECT_EQ(tdswalk::F32(bytes, kKeys + first - 4), 1.0f);
    EXPECT_EQ(tdswalk::U32(bytes, kKeys + first), 10u);
    EXPECT_EQ(tdswalk::U16(bytes, kKeys + first + 4), 0u);
    EXPECT_EQ(tdswalk::F32(bytes, kKeys + first + 6), 1.5f);
}

TEST_P(TrackKeys, HideKeyHasNoValue) {
    const SplineCase c = GetParam();
    const std::vector<HideKey> keys{{10, c.spline}, {20, {}}};
    const Bytes bytes = HideTrack(keys).Serialize();
    ASSERT_EQ(bytes.size(), kKeys + 6 + 4 * c.floats.size() + 6);
    EXPECT_EQ(tdswalk::U32(bytes, kKeys + 6 + 4 * c.floats.size()), 20u);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, TrackKeys,
    ::testing::Values(SplineCase{{}, 0, {}}, SplineCase{{0.25f, 0, 0, 0, 0}, 0x01, {0.25f}},
                      SplineCase{{0, -0.5f, 0, 0, 0}, 0x02, {-0.5f}},
                      SplineCase{{0, 0, 0.75f, 0, 0}, 0x04, {0.75f}},
                      SplineCase{{0, 0, 0, 0.5f, 0}, 0x08, {0.5f}},
                      SplineCase{{0, 0, 0, 0, 0.4f}, 0x10, {0.4f}},
                      SplineCase{{0.1f, 0, 0.3f, 0, 0.5f}, 0x15, {0.1f, 0.3f, 0.5f}},
                      SplineCase{
                          {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 0x1F, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}}));

TEST(TdsKeyframer, FloatTracksUseTheirOwnIds) {
    const std::vector<FloatKey> keys{{0, 45, {}}};
    const Bytes fov = FovTrack(keys).Serialize();
    const Bytes roll = RollTrack(keys).Serialize();
    EXPECT_EQ(tdswalk::U16(fov, 0), 0xB023);
    EXPECT_EQ(tdswalk::U16(roll, 0), 0xB024);
    ASSERT_EQ(fov.size(), kKeys + 6 + 4);
    EXPECT_EQ(tdswalk::F32(fov, kKeys + 6), 45.0f);
    const std::vector<VectorKey> scale{{0, {2, 2, 2}, {}}};
    EXPECT_EQ(tdswalk::U16(SclTrack(scale).Serialize(), 0), 0xB022);
}

TEST(TdsKeyframer, MorphKeyEndsWithTheTargetName) {
    const std::vector<MorphKey> keys{{0, "BlobA", {}}, {50, "BlobB", {0, 0, 0, 0.5f, 0}}};
    const Bytes bytes = MorphTrack(keys).Serialize();
    EXPECT_EQ(tdswalk::U16(bytes, 0), 0xB026);
    ASSERT_EQ(bytes.size(), kKeys + (6 + 6) + (6 + 4 + 6));
    EXPECT_EQ(tdswalk::String(bytes, kKeys + 6, bytes.size()), "BlobA");
    EXPECT_EQ(tdswalk::U16(bytes, kKeys + 12 + 4), 0x08);
    EXPECT_EQ(tdswalk::String(bytes, kKeys + 12 + 10, bytes.size()), "BlobB");
}

TEST(TdsKeyframer, WholeFileWalksAsOneTree) {
    TriMesh mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces = {{0, 1, 2}};
    Chunk mdata(id::MDATA);
    mdata.Add(MeshVersion(3)).Add(MatEntry("M", {1, 1, 1})).Add(MasterScale(1));
    mdata.Add(NamedObject("Tri", TriObject(mesh)));
    mdata.Add(NamedObject("Camera01", Camera({0, -10, 0}, {0, 0, 0}, 0, 50)));
    Chunk node = ObjectNodeTag();
    const std::vector<VectorKey> pos{{0, {0, 0, 0}, {}}};
    node.Add(NodeId(0)).Add(NodeHdr("Tri", 0, 0, kNoParent)).Add(Pivot({})).Add(PosTrack(pos));
    Chunk kf(id::KFDATA);
    kf.Add(KfHdr(5, "x", 100)).Add(KfSeg(0, 100)).Add(KfCurTime(0)).Add(node);
    Chunk main(id::MAIN3DS);
    main.Add(Version(3)).Add(mdata).Add(kf);
    const Bytes bytes = main.Serialize();
    const tdswalk::Node root = WalkOne(bytes);
    EXPECT_EQ(root.end, bytes.size());
    EXPECT_EQ(tdswalk::ChildIds(root), (std::vector<std::uint16_t>{0x0002, 0x3D3D, 0xB000}));
    EXPECT_EQ(tdswalk::ChildIds(root.children[1]),
              (std::vector<std::uint16_t>{0x3D3E, 0xAFFF, 0x0100, 0x4000, 0x4000}));
    const tdswalk::Node& kfNode = root.children[2];
    EXPECT_EQ(tdswalk::ChildIds(kfNode),
              (std::vector<std::uint16_t>{0xB00A, 0xB008, 0xB009, 0xB002}));
    EXPECT_EQ(tdswalk::ChildIds(kfNode.children[3]),
              (std::vector<std::uint16_t>{0xB030, 0xB010, 0xB013, 0xB020}));
}

}  // namespace
