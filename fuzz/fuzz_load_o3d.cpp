// LoadO3D on arbitrary bytes through a memory stream, then every mesh operation on
// what it accepted. A loaded mesh must be whole: indices below vertexCount, counts
// matching the arrays; a refused one must be empty. Seeds: meshes from the
// project's writer, written into the corpus folder when it is empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "math/matrix.h"
#include "scene/o3d_mesh.h"
#include "tests/scene/scene_test_support.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/writers/o3d_writer.h"

namespace {

// Beyond this the quadratic edge search would dominate the run.
constexpr std::uint16_t kMaxEdgeListIndices = 3000;

D3DVERTEX SeedVertex(float i) {
    D3DVERTEX v;
    v.x = i, v.y = 2 * i, v.z = -i, v.nx = 0, v.ny = 1, v.nz = 0, v.tu = i / 4, v.tv = 1 - i / 4;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    std::vector<D3DVERTEX> four = {SeedVertex(0), SeedVertex(1), SeedVertex(2), SeedVertex(3)};
    fuzz::WriteSeeds(*argc, *argv,
                     {writers::EncodeO3D({}, {}),
                      writers::EncodeO3D(std::vector<D3DVERTEX>(four.begin(), four.begin() + 3),
                                         std::vector<std::uint16_t>{0, 1, 2}),
                      writers::EncodeO3D(four, std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3})});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr)
        return 0;
    O3DMesh mesh;
    const HRESULT result = LoadO3D(file, &mesh);
    std::fclose(file);
    if (FAILED(result)) {
        if (mesh.vertices != nullptr || mesh.indices != nullptr || mesh.vertexCount != 0 ||
            mesh.indexCount != 0)
            std::abort();
        return 0;
    }
    if (mesh.indexCount % 3 != 0)
        std::abort();
    for (std::uint32_t i = 0; i < mesh.indexCount; ++i)
        if (mesh.indices[i] >= mesh.vertexCount)
            std::abort();

    scenetest::RecordingDevice device;
    DrawMesh(&mesh, &device);
    for (std::uint16_t t = 0; t <= mesh.indexCount / 3; ++t)
        DrawMeshTriangle(&mesh, t, &device);
    // Every draw call reads the vertices its indices name, inside the sanitizers.
    volatile float sum = 0;
    for (const scenetest::DeviceCall& call : device.calls) {
        const auto* vertices = static_cast<const D3DVERTEX*>(call.pointer);
        for (DWORD i = 0; i < call.indexCount; ++i)
            sum = sum + vertices[call.indices[i]].x;
    }
    if (mesh.indexCount <= kMaxEdgeListIndices) {
        std::int32_t count = 0;
        std::uint16_t* edges = nullptr;
        BuildEdgeList(&mesh, &count, &edges);
        for (std::int32_t i = 0; i < count; ++i)
            if (edges[i] >= mesh.vertexCount)
                std::abort();
        delete[] edges;
    }
    std::vector<D3DVERTEX> out(mesh.vertexCount);
    TransformMeshInto(&mesh, out.data(), TranslationMatrix(1.0f, 2.0f, 3.0f));
    MorphMesh(&mesh, &mesh, 0.5f, out.data());
    O3DMesh empty;
    MorphMesh(&mesh, &empty, 0.5f, out.data());
    TransformMesh(&mesh, IdentityMatrix());
    FreeMesh(&mesh);
    FreeMesh(&mesh);
    return 0;
}
