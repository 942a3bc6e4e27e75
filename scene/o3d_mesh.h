// The show's own mesh files (.o3d) and the few operations the show parts perform
// on such meshes.
//
// File layout, little-endian, no header and no padding:
//   u32 V, then V vertices of eight float32 (x, y, z, nx, ny, nz, tu, tv),
//   u32 T, then T triangles of three u16 vertex indices.
// Positions are in the renderer's space (left-handed, y up, row vectors); normals
// and texture coordinates are used as stored.
//
// A mesh owns its two arrays (allocated with new[]); FreeMesh releases them. A
// record that borrows another mesh's arrays simply never calls FreeMesh.
#pragma once

#include <cstdint>
#include <cstdio>

#include "math/matrix.h"
#include "platform/d3d7.h"

struct O3DMesh {
    D3DVERTEX* vertices = nullptr;     // vertexCount entries
    std::uint16_t* indices = nullptr;  // indexCount entries, three per triangle
    std::uint32_t vertexCount = 0;
    std::uint16_t indexCount = 0;
};

// 16-bit index counts hold at most this many triangles (65535 indices).
constexpr std::uint32_t kO3DMaxTriangles = 21845;

// Opens a show file name ("data\objects\disco.o3d") and reads it. E_FAIL when the
// file cannot be opened (the mesh is left as it was) or holds bad data (see below).
HRESULT LoadO3D(const char* path, O3DMesh* mesh);
// Reads a mesh from an open binary stream positioned at its first byte, up to the
// stream's end. Bad data (a short file, more triangles than 16-bit indices can
// count, an index not below the vertex count) gives E_FAIL and an empty mesh;
// on success any arrays the mesh held before are freed and replaced.
HRESULT LoadO3D(std::FILE* file, O3DMesh* mesh);

// Every position p becomes TransformPoint(p, m); normals and texture coordinates stay.
void TransformMesh(O3DMesh* mesh, const Matrix4& m);
// destination[i] = mesh vertex i with its position through TransformPoint(p, m).
// destination has room for vertexCount vertices; the mesh is not changed.
void TransformMeshInto(const O3DMesh* mesh, D3DVERTEX* destination, const Matrix4& m);
// destination[i] = LerpVertex(a[i], b[i], t) for every vertex of a; vertices that b
// does not have are copied from a.
void MorphMesh(const O3DMesh* a, const O3DMesh* b, float t, D3DVERTEX* destination);
// The unique edges of the mesh, two indices each, in the order of first use: for
// each triangle (a, b, c) the edges (a, b), (b, c), (c, a), an edge already listed
// in either direction skipped. *edges is allocated with new[] (free with delete[]);
// *count is the number of indices written. Returns 0.
HRESULT BuildEdgeList(const O3DMesh* mesh, std::int32_t* count, std::uint16_t** edges);
// One indexed triangle list of the whole mesh with D3DFVF_VERTEX. An empty mesh
// draws nothing and gives D3D_OK.
HRESULT DrawMesh(const O3DMesh* mesh, IDirect3DDevice7* device);
// Triangle number triangle alone; a number past the mesh's triangles draws
// nothing and gives E_INVALIDARG.
HRESULT DrawMeshTriangle(const O3DMesh* mesh, std::uint16_t triangle, IDirect3DDevice7* device);
// Frees both arrays and zeroes the record; a second call does nothing.
void FreeMesh(O3DMesh* mesh);
