// .o3d meshes: loading from files written by the project's writer, the mended
// refusals of bad files, and the mesh operations.
#include "scene/o3d_mesh.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "math/matrix.h"
#include "scene_test_support.h"
#include "tools/writers/o3d_writer.h"

namespace {

using scenetest::Bytes;
using scenetest::MemoryFile;
using scenetest::RecordingDevice;

D3DVERTEX Vertex(float x, float y, float z, float nx, float ny, float nz, float tu, float tv) {
    D3DVERTEX v;
    v.x = x, v.y = y, v.z = z, v.nx = nx, v.ny = ny, v.nz = nz, v.tu = tu, v.tv = tv;
    return v;
}

const std::vector<D3DVERTEX> kTriangle = {
    Vertex(0, 0, 0, 0, 0, -1, 0, 0),
    Vertex(1, 0, 0, 0, 0, -1, 1, 0),
    Vertex(0, 1, 0, 0, 0, -1, 0, 1),
};
const std::vector<std::uint16_t> kTriangleIndices = {0, 1, 2};

HRESULT LoadBytes(const Bytes& bytes, O3DMesh* mesh) {
    MemoryFile file(bytes);
    return LoadO3D(file.get(), mesh);
}

void ExpectEmpty(const O3DMesh& mesh) {
    EXPECT_EQ(mesh.vertices, nullptr);
    EXPECT_EQ(mesh.indices, nullptr);
    EXPECT_EQ(mesh.vertexCount, 0u);
    EXPECT_EQ(mesh.indexCount, 0u);
}

TEST(O3DMesh, EightByteFileLoadsAsEmptyMesh) {
    const Bytes bytes = writers::EncodeO3D({}, {});
    ASSERT_EQ(bytes.size(), 8u);
    O3DMesh mesh;
    EXPECT_EQ(LoadBytes(bytes, &mesh), D3D_OK);
    EXPECT_EQ(mesh.vertexCount, 0u);
    EXPECT_EQ(mesh.indexCount, 0u);
    FreeMesh(&mesh);
}

TEST(O3DMesh, OneTriangleFileFromDiskHoldsItsVerticesAndIndices) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "lockstep_scene_one_triangle.o3d";
    writers::WriteO3D(path, kTriangle, kTriangleIndices);
    ASSERT_EQ(std::filesystem::file_size(path), 110u);
    O3DMesh mesh;
    ASSERT_EQ(LoadO3D(path.string().c_str(), &mesh), D3D_OK);
    std::filesystem::remove(path);
    ASSERT_EQ(mesh.vertexCount, 3u);
    ASSERT_EQ(mesh.indexCount, 3u);
    EXPECT_EQ(mesh.vertices[1].x, 1.0f);
    EXPECT_EQ(mesh.vertices[2].y, 1.0f);
    EXPECT_EQ(mesh.vertices[2].nz, -1.0f);
    EXPECT_EQ(mesh.vertices[2].tv, 1.0f);
    EXPECT_EQ(mesh.indices[0], 0);
    EXPECT_EQ(mesh.indices[1], 1);
    EXPECT_EQ(mesh.indices[2], 2);
    FreeMesh(&mesh);
}

TEST(O3DMesh, MissingFileFailsAndLeavesTheMeshAsItWas) {
    O3DMesh mesh;
    ASSERT_EQ(LoadBytes(writers::EncodeO3D(kTriangle, kTriangleIndices), &mesh), D3D_OK);
    EXPECT_EQ(LoadO3D("no/such/folder/mesh.o3d", &mesh), E_FAIL);
    EXPECT_EQ(mesh.vertexCount, 3u);
    EXPECT_NE(mesh.vertices, nullptr);
    FreeMesh(&mesh);
}

// The refusals: each bad file gives E_FAIL and an empty mesh, even over a mesh
// that was loaded before.
struct BadO3D {
    const char* what;
    Bytes bytes;
};

std::vector<BadO3D> BadFiles() {
    const Bytes good = writers::EncodeO3D(kTriangle, kTriangleIndices);
    std::vector<BadO3D> bad;
    for (std::size_t size : {0u, 2u, 4u, 50u, 100u, 103u, 104u, 106u, 109u}) {
        bad.push_back({"truncated", Bytes(good.begin(), good.begin() + size)});
    }
    {
        // 21846 triangles need 65538 indices: more than a 16-bit count holds.
        Bytes b;
        scenetest::Put32(b, 3);
        for (const D3DVERTEX& v : kTriangle) {
            for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.tu, v.tv})
                scenetest::PutF(b, f);
        }
        scenetest::Put32(b, 21846);
        for (int i = 0; i < 21846 * 3; ++i)
            scenetest::Put16(b, 0);
        bad.push_back({"triangle count over 16-bit indices", b});
    }
    {
        Bytes b = good;
        b[b.size() - 2] = 3;  // last index = vertexCount
        bad.push_back({"index equal to the vertex count", b});
    }
    {
        Bytes b = good;
        b[b.size() - 1] = 0xFF;  // last index far past the vertices
        bad.push_back({"index past the vertices", b});
    }
    {
        Bytes b = good;
        b[0] = 0xFF, b[1] = 0xFF, b[2] = 0xFF, b[3] = 0xFF;  // four billion vertices
        bad.push_back({"vertex count past the file", b});
    }
    {
        Bytes b = good;
        b[100] = 0xFF, b[101] = 0xFF, b[102] = 0xFF, b[103] = 0x7F;
        bad.push_back({"huge triangle count", b});
    }
    return bad;
}

TEST(O3DMesh, BadFilesFailAndLeaveAnEmptyMesh) {
    for (const BadO3D& bad : BadFiles()) {
        SCOPED_TRACE(bad.what);
        SCOPED_TRACE(bad.bytes.size());
        O3DMesh mesh;
        ASSERT_EQ(LoadBytes(writers::EncodeO3D(kTriangle, kTriangleIndices), &mesh), D3D_OK);
        EXPECT_EQ(LoadBytes(bad.bytes, &mesh), E_FAIL);
        ExpectEmpty(mesh);
        RecordingDevice device;
        EXPECT_EQ(DrawMesh(&mesh, &device), D3D_OK);
        EXPECT_EQ(DrawMeshTriangle(&mesh, 0, &device), E_INVALIDARG);
        EXPECT_TRUE(device.calls.empty());
    }
}

TEST(O3DMesh, LargestTriangleCountLoads) {
    std::vector<std::uint16_t> indices(kO3DMaxTriangles * 3, 1);
    O3DMesh mesh;
    ASSERT_EQ(LoadBytes(writers::EncodeO3D(kTriangle, indices), &mesh), D3D_OK);
    EXPECT_EQ(mesh.indexCount, 65535u);
    FreeMesh(&mesh);
}

TEST(O3DMesh, EdgeListOfTwoTrianglesSharingAnEdgeBackwards) {
    const std::vector<D3DVERTEX> four = {kTriangle[0], kTriangle[1], kTriangle[2], kTriangle[0]};
    O3DMesh mesh;
    ASSERT_EQ(
        LoadBytes(writers::EncodeO3D(four, std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}), &mesh),
        D3D_OK);
    std::int32_t count = -1;
    std::uint16_t* edges = nullptr;
    EXPECT_EQ(BuildEdgeList(&mesh, &count, &edges), 0);
    ASSERT_EQ(count, 10);
    const std::vector<std::uint16_t> expected = {0, 1, 1, 2, 2, 0, 1, 3, 3, 2};
    EXPECT_EQ(std::vector<std::uint16_t>(edges, edges + count), expected);
    delete[] edges;
    FreeMesh(&mesh);
}

TEST(O3DMesh, EdgeListOfAnEmptyMeshIsEmpty) {
    O3DMesh mesh;
    std::int32_t count = -1;
    std::uint16_t* edges = nullptr;
    EXPECT_EQ(BuildEdgeList(&mesh, &count, &edges), 0);
    EXPECT_EQ(count, 0);
    delete[] edges;
}

TEST(O3DMesh, TransformByIdentityAndByTranslation) {
    O3DMesh mesh;
    ASSERT_EQ(LoadBytes(writers::EncodeO3D(kTriangle, kTriangleIndices), &mesh), D3D_OK);
    TransformMesh(&mesh, IdentityMatrix());
    EXPECT_EQ(mesh.vertices[1].x, 1.0f);
    EXPECT_EQ(mesh.vertices[1].y, 0.0f);
    TransformMesh(&mesh, TranslationMatrix(10.0f, 20.0f, 30.0f));
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(mesh.vertices[i].x, kTriangle[i].x + 10.0f);
        EXPECT_FLOAT_EQ(mesh.vertices[i].y, kTriangle[i].y + 20.0f);
        EXPECT_FLOAT_EQ(mesh.vertices[i].z, kTriangle[i].z + 30.0f);
        EXPECT_EQ(mesh.vertices[i].nz, -1.0f);
        EXPECT_EQ(mesh.vertices[i].tu, kTriangle[i].tu);
    }
    FreeMesh(&mesh);
}

TEST(O3DMesh, TransformIntoCopiesAndLeavesTheSource) {
    O3DMesh mesh;
    ASSERT_EQ(LoadBytes(writers::EncodeO3D(kTriangle, kTriangleIndices), &mesh), D3D_OK);
    D3DVERTEX out[3];
    TransformMeshInto(&mesh, out, TranslationMatrix(0.0f, 0.0f, 5.0f));
    EXPECT_FLOAT_EQ(out[2].z, 5.0f);
    EXPECT_FLOAT_EQ(out[2].y, 1.0f);
    EXPECT_EQ(out[2].tv, 1.0f);
    EXPECT_EQ(mesh.vertices[2].z, 0.0f);
    FreeMesh(&mesh);
}

TEST(O3DMesh, MorphAtZeroOneAndHalf) {
    std::vector<D3DVERTEX> other = kTriangle;
    for (D3DVERTEX& v : other) {
        v.x += 2, v.y += 4, v.z += 6, v.nx += 1, v.ny += 1, v.nz += 3, v.tu += 1, v.tv += 1;
    }
    O3DMesh a, b;
    ASSERT_EQ(LoadBytes(writers::EncodeO3D(kTriangle, kTriangleIndices), &a), D3D_OK);
    ASSERT_EQ(LoadBytes(writers::EncodeO3D(other, kTriangleIndices), &b), D3D_OK);
    D3DVERTEX out[3];
    MorphMesh(&a, &b, 0.0f, out);
    EXPECT_EQ(out[1].x, 1.0f);
    MorphMesh(&a, &b, 1.0f, out);
    EXPECT_EQ(out[1].x, 3.0f);
    EXPECT_EQ(out[1].nz, 2.0f);
    MorphMesh(&a, &b, 0.5f, out);
    EXPECT_FLOAT_EQ(out[1].x, 2.0f);
    EXPECT_FLOAT_EQ(out[1].y, 2.0f);
    EXPECT_FLOAT_EQ(out[1].z, 3.0f);
    EXPECT_FLOAT_EQ(out[1].nx, 0.5f);
    EXPECT_FLOAT_EQ(out[1].ny, 0.5f);
    EXPECT_FLOAT_EQ(out[1].nz, 0.5f);
    EXPECT_FLOAT_EQ(out[1].tu, 1.5f);
    EXPECT_FLOAT_EQ(out[1].tv, 0.5f);
    FreeMesh(&a);
    FreeMesh(&b);
}

TEST(O3DMesh, MorphTowardsAnEmptyMeshKeepsTheFirst) {
    O3DMesh a, empty;
    ASSERT_EQ(LoadBytes(writers::EncodeO3D(kTriangle, kTriangleIndices), &a), D3D_OK);
    D3DVERTEX out[3];
    MorphMesh(&a, &empty, 0.5f, out);
    EXPECT_EQ(out[1].x, 1.0f);
    EXPECT_EQ(out[2].tv, 1.0f);
    FreeMesh(&a);
}

TEST(O3DMesh, FreeTwiceFreesOnce) {
    O3DMesh mesh;
    ASSERT_EQ(LoadBytes(writers::EncodeO3D(kTriangle, kTriangleIndices), &mesh), D3D_OK);
    FreeMesh(&mesh);
    ExpectEmpty(mesh);
    FreeMesh(&mesh);  // a second free of freed arrays would trip the sanitizers
    ExpectEmpty(mesh);
}

TEST(O3DMesh, DrawMeshIssuesOneIndexedTriangleList) {
    O3DMesh mesh;
    ASSERT_EQ(LoadBytes(writers::EncodeO3D(kTriangle, kTriangleIndices), &mesh), D3D_OK);
    RecordingDevice device;
    EXPECT_EQ(DrawMesh(&mesh, &device), D3D_OK);
    ASSERT_EQ(device.calls.size(), 1u);
    const scenetest::DeviceCall& call = device.calls[0];
    EXPECT_EQ(call.name, "DrawIndexedPrimitive");
    EXPECT_EQ(call.a, static_cast<DWORD>(D3DPT_TRIANGLELIST));
    EXPECT_EQ(call.b, 0x112u);
    EXPECT_EQ(call.pointer, mesh.vertices);
    EXPECT_EQ(call.count, 3u);
    EXPECT_EQ(call.indices, mesh.indices);
    EXPECT_EQ(call.indexCount, 3u);
    FreeMesh(&mesh);
}

TEST(O3DMesh, DrawTriangleCopiesThatTrianglesIndices) {
    const std::vector<D3DVERTEX> four = {kTriangle[0], kTriangle[1], kTriangle[2], kTriangle[0]};
    O3DMesh mesh;
    ASSERT_EQ(
        LoadBytes(writers::EncodeO3D(four, std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}), &mesh),
        D3D_OK);
    RecordingDevice device;
    EXPECT_EQ(DrawMeshTriangle(&mesh, 1, &device), D3D_OK);
    ASSERT_EQ(device.calls.size(), 1u);
    const scenetest::DeviceCall& call = device.calls[0];
    EXPECT_EQ(call.count, 4u);
    ASSERT_EQ(call.indexCount, 3u);
    EXPECT_NE(call.indices, mesh.indices + 3);
    EXPECT_EQ(call.indices[0], 2);
    EXPECT_EQ(call.indices[1], 1);
    EXPECT_EQ(call.indices[2], 3);
    EXPECT_EQ(DrawMeshTriangle(&mesh, 2, &device), E_INVALIDARG);
    EXPECT_EQ(device.calls.size(), 1u);
    FreeMesh(&mesh);
}

}  // namespace
