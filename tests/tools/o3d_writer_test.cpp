#include "tools/writers/o3d_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/tools/tds_walk.h"

namespace {

D3DVERTEX Vertex(float base) {
    D3DVERTEX v;
    v.x = base;
    v.y = base + 1;
    v.z = base + 2;
    v.nx = base + 3;
    v.ny = base + 4;
    v.nz = base + 5;
    v.tu = base + 6;
    v.tv = base + 7;
    return v;
}

struct SizeCase {
    std::size_t vertices, triangles, bytes;
};

class O3DSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(O3DSize, IsCountsPlusRecords) {
    const SizeCase c = GetParam();
    std::vector<D3DVERTEX> vertices(c.vertices, Vertex(0));
    std::vector<std::uint16_t> indices(3 * c.triangles, 0);
    const auto bytes = writers::EncodeO3D(vertices, indices);
    EXPECT_EQ(bytes.size(), c.bytes);
    EXPECT_EQ(tdswalk::U32(bytes, 0), c.vertices);
    EXPECT_EQ(tdswalk::U32(bytes, 4 + 32 * c.vertices), c.triangles);
}

INSTANTIATE_TEST_SUITE_P(Layouts, O3DSize,
                         ::testing::Values(SizeCase{0, 0, 8}, SizeCase{3, 1, 110},
                                           SizeCase{4, 2, 148}, SizeCase{48, 0, 1544},
                                           SizeCase{5, 0, 168}));

TEST(O3DWriter, StoresVertexFieldsInFileOrder) {
    const std::vector<D3DVERTEX> vertices{Vertex(10), Vertex(20)};
    const std::vector<std::uint16_t> indices{0, 1, 1};
    const auto bytes = writers::EncodeO3D(vertices, indices);
    for (int v = 0; v < 2; ++v) {
        for (int field = 0; field < 8; ++field) {
            EXPECT_EQ(tdswalk::F32(bytes, 4 + 32 * v + 4 * field), 10.0f * (v + 1) + field)
                << "vertex " << v << " field " << field;
        }
    }
}

TEST(O3DWriter, StoresIndicesLittleEndianAfterTheTriangleCount) {
    const std::vector<D3DVERTEX> vertices(3, Vertex(0));
    const std::vector<std::uint16_t> indices{0x0102, 0x0304, 0xA0B0};
    const auto bytes = writers::EncodeO3D(vertices, indices);
    ASSERT_EQ(bytes.size(), 110u);
    const std::vector<std::uint8_t> tail(bytes.begin() + 100, bytes.end());
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{1, 0, 0, 0, 0x02, 0x01, 0x04, 0x03, 0xB0, 0xA0}));
}

TEST(O3DWriter, WritesFloatsLittleEndian) {
    D3DVERTEX v{};
    v.x = 1.0f;  // 0x3F800000
    const auto bytes = writers::EncodeO3D(std::vector<D3DVERTEX>{v}, {});
    EXPECT_EQ(bytes[4], 0x00);
    EXPECT_EQ(bytes[5], 0x00);
    EXPECT_EQ(bytes[6], 0x80);
    EXPECT_EQ(bytes[7], 0x3F);
}

}  // namespace
