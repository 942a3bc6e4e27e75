#include "scene/o3d_mesh.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/open_for_reading.h"
#include "platform/report.h"

// The file is little-endian and its vertex records are the platform's 32-byte
// D3DVERTEX, so on a little-endian host they are read as they stand.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(D3DVERTEX) == 32);

namespace {

bool ReadU32(std::FILE* file, std::uint32_t* value) {
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, file) != 4)
        return false;
    *value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
             (static_cast<std::uint32_t>(bytes[2]) << 16) |
             (static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

// Bytes from the current position to the end of the stream, or -1.
long BytesToEnd(std::FILE* file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    if (end < here || std::fseek(file, here, SEEK_SET) != 0)
        return -1;
    return end - here;
}

// The whole parse into fresh arrays; false on any bad count, index or short read.
bool ParseO3D(std::FILE* file, O3DMesh* out) {
    long left = BytesToEnd(file);
    std::uint32_t vertexCount = 0;
    if (left < 4 || !ReadU32(file, &vertexCount))
        return false;
    left -= 4;
    // Checked against the bytes present before anything is allocated, so that a
    // wild count cannot ask for gigabytes.
    if (vertexCount > static_cast<unsigned long>(left) / sizeof(D3DVERTEX))
        return false;
    out->vertices = new D3DVERTEX[vertexCount]();
    out->vertexCount = vertexCount;
    if (std::fread(out->vertices, sizeof(D3DVERTEX), vertexCount, file) != vertexCount)
        return false;
    left -= static_cast<long>(vertexCount * sizeof(D3DVERTEX));

    std::uint32_t triangleCount = 0;
    if (left < 4 || !ReadU32(file, &triangleCount))
        return false;
    left -= 4;
    if (triangleCount > kO3DMaxTriangles)
        return false;
    const std::uint32_t indexCount = triangleCount * 3;
    if (indexCount > static_cast<unsigned long>(left) / 2)
        return false;
    out->indices = new std::uint16_t[indexCount]();
    out->indexCount = static_cast<std::uint16_t>(indexCount);
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        unsigned char bytes[2];
        if (std::fread(bytes, 1, 2, file) != 2)
            return false;
        const std::uint16_t index = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
        // An index past the vertices would make every draw read outside the array.
        if (index >= vertexCount)
            return false;
        out->indices[i] = index;
    }
    return true;
}

}  // namespace

HRESULT LoadO3D(const char* path, O3DMesh* mesh) {
    const std::string subject = platform::FileSubject(path);
    platform::ReadableFile file = platform::OpenDataFileForReading(path);
    if (!file) {
        platform::Report(subject, "cannot open the mesh file: %s", file.Reason().c_str());
        return E_FAIL;
    }
    const HRESULT result = LoadO3D(file.get(), mesh);
    if (FAILED(result) && file.Size() == 0)
        platform::Report(subject, "empty (0 bytes); the mesh is left empty");
    else if (FAILED(result) && std::ferror(file.get()) != 0)
        platform::Report(subject, "read error: %s; the mesh is left empty", std::strerror(errno));
    else if (FAILED(result))
        platform::Report(subject, "not a valid .o3d mesh, left empty");
    return result;
}

HRESULT LoadO3D(std::FILE* file, O3DMesh* mesh) {
    O3DMesh loaded;
    const bool ok = ParseO3D(file, &loaded);
    FreeMesh(mesh);
    if (!ok) {
        FreeMesh(&loaded);
        return E_FAIL;
    }
    *mesh = loaded;
    return D3D_OK;
}

void TransformMesh(O3DMesh* mesh, const Matrix4& m) {
    for (std::uint32_t i = 0; i < mesh->vertexCount; ++i) {
        D3DVERTEX& v = mesh->vertices[i];
        const Vector3 p = TransformPoint(Vector3(v.x, v.y, v.z), m);
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
    }
}

void TransformMeshInto(const O3DMesh* mesh, D3DVERTEX* destination, const Matrix4& m) {
    for (std::uint32_t i = 0; i < mesh->vertexCount; ++i) {
        const D3DVERTEX& v = mesh->vertices[i];
        destination[i] = v;
        const Vector3 p = TransformPoint(Vector3(v.x, v.y, v.z), m);
        destination[i].x = p.x;
        destination[i].y = p.y;
        destination[i].z = p.z;
    }
}

void MorphMesh(const O3DMesh* a, const O3DMesh* b, float t, D3DVERTEX* destination) {
    for (std::uint32_t i = 0; i < a->vertexCount; ++i) {
        // A second mesh that failed to load (or is smaller) leaves the first as it is
        // instead of reading past its array.
        destination[i] =
            i < b->vertexCount ? LerpVertex(a->vertices[i], b->vertices[i], t) : a->vertices[i];
    }
}

HRESULT BuildEdgeList(const O3DMesh* mesh, std::int32_t* count, std::uint16_t** edges) {
    const std::int32_t room = 2 * static_cast<std::int32_t>(mesh->indexCount);
    std::uint16_t* out = new std::uint16_t[room > 0 ? room : 1]();
    std::int32_t n = 0;
    const auto addEdge = [&](std::uint16_t p, std::uint16_t q) {
        for (std::int32_t k = 0; k < n; k += 2) {
            if ((out[k] == p && out[k + 1] == q) || (out[k] == q && out[k + 1] == p))
                return;
        }
        out[n] = p;
        out[n + 1] = q;
        n += 2;
    };
    for (std::uint32_t k = 0; k + 2 < mesh->indexCount; k += 3) {
        const std::uint16_t a = mesh->indices[k];
        const std::uint16_t b = mesh->indices[k + 1];
        const std::uint16_t c = mesh->indices[k + 2];
        addEdge(a, b);
        addEdge(b, c);
        addEdge(c, a);
    }
    *count = n;
    *edges = out;
    return 0;
}

HRESULT DrawMesh(const O3DMesh* mesh, IDirect3DDevice7* device) {
    if (mesh->vertices == nullptr || mesh->indices == nullptr || mesh->indexCount == 0) {
        return D3D_OK;
    }
    return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, mesh->vertices,
                                        mesh->vertexCount, mesh->indices, mesh->indexCount, 0);
}

HRESULT DrawMeshTriangle(const O3DMesh* mesh, std::uint16_t triangle, IDirect3DDevice7* device) {
    // One shared three-entry array, as the triangle-by-triangle drawing of a part
    // needs nothing more and nothing is allocated per frame.
    static WORD corners[3];
    if (mesh->vertices == nullptr || mesh->indices == nullptr ||
        static_cast<std::uint32_t>(triangle) * 3 + 3 > mesh->indexCount) {
        return E_INVALIDARG;
    }
    std::memcpy(corners, mesh->indices + static_cast<std::uint32_t>(triangle) * 3, sizeof(corners));
    return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, mesh->vertices,
                                        mesh->vertexCount, corners, 3, 0);
}

void FreeMesh(O3DMesh* mesh) {
    delete[] mesh->vertices;
    delete[] mesh->indices;
    mesh->vertices = nullptr;
    mesh->indices = nullptr;
    mesh->vertexCount = 0;
    mesh->indexCount = 0;
}
