// MeshObject::Read: one N_TRI_OBJECT of a 3D Studio file. POINT_ARRAY must come
// before the chunks that work on its vertices (FACE_ARRAY, TEX_VERTS,
// MESH_MATRIX); face corners are checked against the vertices it made, so chunks
// out of that order fail the read instead of indexing outside the arrays.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "math/matrix.h"
#include "math/vector.h"
#include "scene/chunk_reader.h"
#include "scene/scene.h"
#include "scene/scene_objects.h"

namespace {

constexpr std::uint16_t kPointArray = 0x4110;
constexpr std::uint16_t kFaceArray = 0x4120;
constexpr std::uint16_t kMshMatGroup = 0x4130;
constexpr std::uint16_t kTexVerts = 0x4140;
constexpr std::uint16_t kMeshMatrix = 0x4160;

// A face with its corners in stored order (the file's a, c, b: winding reversed for
// the left-handed space) and whether a material group has claimed it.
struct StoredFace {
    std::uint16_t corner[3];
    bool used;
};

int Skip(std::FILE* file) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    return EndChunk(file, span);
}

Vector3 PositionOf(const D3DVERTEX& v) {
    return Vector3(v.x, v.y, v.z);
}

// Area-weighted vertex normals: every face adds the cross product of its edges (not
// normalised per face) to each distinct corner; the sums are then normalised.
void ComputeNormals(D3DVERTEX* vertices, std::uint32_t vertexCount,
                    const std::vector<StoredFace>& faces) {
    std::vector<Vector3> sums(vertexCount, Vector3(0.0f));
    for (const StoredFace& face : faces) {
        const Vector3 p0 = PositionOf(vertices[face.corner[0]]);
        const Vector3 p1 = PositionOf(vertices[face.corner[1]]);
        const Vector3 p2 = PositionOf(vertices[face.corner[2]]);
        const Vector3 n = Cross(Subtract(p1, p0), Subtract(p2, p0));
        // A corner listed twice in one face still counts the face once.
        for (int k = 0; k < 3; ++k) {
            const std::uint16_t v = face.corner[k];
            if ((k > 0 && face.corner[0] == v) || (k > 1 && face.corner[1] == v))
                continue;
            sums[v] = Add(sums[v], n);
        }
    }
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        const Vector3 n = Normalize(sums[v]);
        vertices[v].nx = n.x;
        vertices[v].ny = n.y;
        vertices[v].nz = n.z;
    }
}

// MSH_MAT_GROUP: a material name and the faces drawn with it.
int ReadMaterialGroup(std::FILE* file, MeshObject* mesh, std::vector<StoredFace>* faces) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    char name[kNameSize];
    ReadString(file, name, sizeof(name));
    const std::uint16_t count = ReadU16(file);
    if (std::feof(file) || BytesLeft(file, span) < 2L * count)
        return ReadFailure("a material group lists more faces than its chunk holds");
    FaceGroup* group = new FaceGroup;
    group->material = mesh->scene->FindMaterial(name);
    group->indexCount = 3 * count;
    group->indices = new std::uint16_t[group->indexCount > 0 ? group->indexCount : 1]();
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t face = ReadU16(file);
        // A face number past the face list names nothing: the file is bad.
        if (face >= faces->size()) {
            delete[] group->indices;
            delete group;
            return ReadFailure("a material group names a face past the face list");
        }
        std::memcpy(group->indices + 3 * i, (*faces)[face].corner, 3 * sizeof(std::uint16_t));
        (*faces)[face].used = true;
    }
    mesh->AddFaceGroup(group);
    return EndChunk(file, span);
}

}  // namespace

int MeshObject::ReadPointArray(std::FILE* file) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    // A second point list would leave earlier faces pointing into the wrong vertices.
    if (baseVertices != nullptr)
        return ReadFailure("a mesh has a second point list");
    const std::uint16_t count = ReadU16(file);
    if (std::feof(file) || BytesLeft(file, span) < 12L * count)
        return ReadFailure("a point count is more than its chunk holds");
    vertexCount = count;
    baseVertices = new D3DVERTEX[count > 0 ? count : 1]();
    vertices = new D3DVERTEX[count > 0 ? count : 1]();
    for (std::uint16_t i = 0; i < count; ++i) {
        const float x = ReadFloat(file), y = ReadFloat(file), z = ReadFloat(file);
        baseVertices[i].x = x;
        baseVertices[i].y = z;
        baseVertices[i].z = y;
    }
    return EndChunk(file, span);
}

int MeshObject::ReadFaceArray(std::FILE* file) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    const std::uint16_t count = ReadU16(file);
    if (std::feof(file) || BytesLeft(file, span) < 8L * count)
        return ReadFailure("a face count is more than its chunk holds");
    std::vector<StoredFace> faces(count);
    for (StoredFace& face : faces) {
        const std::uint16_t a = ReadU16(file), b = ReadU16(file), c = ReadU16(file);
        ReadU16(file);  // edge visibility flags
        // A corner past the vertices (or faces before any POINT_ARRAY) would make
        // every draw read outside the vertex array.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            return ReadFailure("a face corner is past the mesh's points");
        face.corner[0] = a;
        face.corner[1] = c;
        face.corner[2] = b;
        face.used = false;
    }
    ComputeNormals(baseVertices, vertexCount, faces);
    while (MoreInChunk(file, span)) {
        const std::uint16_t id = ReadU16(file);
        if (CheckSubChunk(file, span))
            return 1;
        if (id == kMshMatGroup) {
            if (ReadMaterialGroup(file, this, &faces))
                return 1;
        } else if (Skip(file)) {
            return 1;
        }
    }
    const auto unused = std::count_if(faces.begin(), faces.end(),
                                      [](const StoredFace& face) { return !face.used; });
    if (unused > 0) {
        FaceGroup* group = new FaceGroup;
        group->indexCount = static_cast<int>(3 * unused);
        group->indices = new std::uint16_t[group->indexCount]();
        int n = 0;
        for (const StoredFace& face : faces) {
            if (face.used)
                continue;
            std::memcpy(group->indices + n, face.corner, sizeof(face.corner));
            n += 3;
        }
        AddFaceGroup(group);
    }
    return EndChunk(file, span);
}

int MeshObject::ReadTexVerts(std::FILE* file) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    const std::uint16_t count = ReadU16(file);
    if (std::feof(file) || BytesLeft(file, span) < 8L * count)
        return ReadFailure("a texture coordinate count is more than its chunk holds");
    // Entries for vertices the mesh does not have are left unread.
    const std::uint32_t n = std::min<std::uint32_t>(count, vertexCount);
    for (std::uint32_t i = 0; i < n; ++i) {
        baseVertices[i].tu = ReadFloat(file);
        baseVertices[i].tv = ReadFloat(file);
    }
    return EndChunk(file, span);
}

int MeshObject::ReadMeshMatrix(std::FILE* file) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    if (BytesLeft(file, span) < 48)
        return ReadFailure("a mesh matrix chunk is too short");
    // The k-th axis vector fills column k: the matrix holds the transpose of the
    // axis rows, which takes world points into the object's frame.
    Matrix4 axes = IdentityMatrix();
    for (int k = 1; k <= 3; ++k) {
        for (int r = 1; r <= 3; ++r)
            axes.At(r, k) = ReadFloat(file);
    }
    SwapYZ(axes);
    const float ox = ReadFloat(file), oy = ReadFloat(file), oz = ReadFloat(file);
    const Matrix4 toObject = Multiply(TranslationMatrix(-ox, -oz, -oy), axes);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        baseVertices[i] = TransformVertex(baseVertices[i], toObject);
    }
    return EndChunk(file, span);
}

int MeshObject::Read(std::FILE* file) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    while (MoreInChunk(file, span)) {
        const std::uint16_t id = ReadU16(file);
        if (CheckSubChunk(file, span))
            return 1;
        int failed;
        switch (id) {
            case kPointArray:
                failed = ReadPointArray(file);
                break;
            case kFaceArray:
                failed = ReadFaceArray(file);
                break;
            case kTexVerts:
                failed = ReadTexVerts(file);
                break;
            case kMeshMatrix:
                failed = ReadMeshMatrix(file);
                break;
            default:
                failed = Skip(file);
                break;
        }
        if (failed)
            return 1;
    }
    // Until the keyframer writes them, the drawn vertices are the mesh as loaded,
    // so a scene without animation never draws uninitialised records.
    if (vertices != nullptr) {
        std::copy(baseVertices, baseVertices + vertexCount, vertices);
    }
    return EndChunk(file, span);
}
