// Stencil shadow volumes of scene meshes cast from point lights (depth-pass).
//
// Every frame, for each caster and light: PrepareShadowVolume views the caster from
// the light, finds the silhouette edges of the triangles that face it and extrudes
// each edge 50 units away from the light into two triangles of the caster's buffer
// for that light. RenderPart draws the buffers into the stencil with
// DrawShadowVolume, then ShadeShadows darkens every pixel whose stencil is 1 or more.
//
// Positions are world space (the scene transforms on the processor). The volumes
// have no caps; the depth-pass method needs none while the camera stays outside them.
#pragma once

#include <cstdint>

#include "math/vector.h"
#include "platform/d3d7.h"
#include "scene/o3d_mesh.h"

// Lights a caster casts from, each with its own buffer.
constexpr int kShadowLightCount = 3;
// Vertices of one volume buffer: 833 silhouette edges of six vertices each fit.
constexpr std::uint32_t kShadowVolumeCapacity = 5000;
// Adjacency entry of an edge that no other triangle shares.
constexpr std::uint16_t kNoNeighbour = 0xFFFF;
// How far the far side of a volume lies from its silhouette edge.
constexpr float kShadowExtrusion = 50.0f;

struct ShadowCaster {
    // Borrows the scene mesh's vertices and its first face group's indices.
    O3DMesh source;
    // Own vertex array (source.vertexCount entries), the source's indices.
    O3DMesh lightSpace;
    // source.indexCount entries: the triangle across each edge, or kNoNeighbour.
    std::uint16_t* adjacency = nullptr;
    // kShadowVolumeCapacity vertices each, and the count last built into each.
    D3DVERTEX* volumes[kShadowLightCount] = {};
    std::uint32_t volumeCounts[kShadowLightCount] = {};
};

// Fills adjacency (source.indexCount entries). For triangle t, entry 3t + e names
// the triangle across edge e (0: corners 0-1, 1: corners 1-2, 2: corners 2-0): the
// last other triangle, scanning upwards, with both end indices among its corners.
// Quadratic in the triangle count; runs once per caster at load.
void BuildAdjacency(const O3DMesh* source, std::uint16_t* adjacency);

// Appends the extruded silhouette edges of source as seen from lightPosition to
// buffer and returns the number of vertices written (a multiple of six).
// lightSpace holds source transformed into the light's view. An edge that would
// not fit in capacity vertices is left out, and so is everything after it.
std::uint32_t BuildShadowVolume(const O3DMesh* source, O3DMesh* lightSpace,
                                const std::uint16_t* adjacency, const Vector3& lightPosition,
                                D3DVERTEX* buffer, std::uint32_t capacity = kShadowVolumeCapacity);

// Takes the source mesh and allocates the light-space copy, the adjacency (built
// here) and the volume buffers. Whatever the caster held before is freed first.
void SetUpShadowCaster(ShadowCaster* caster, const O3DMesh& source);
// Frees what SetUpShadowCaster allocated and empties the record; safe twice.
void FreeShadowCaster(ShadowCaster* caster);

// Views the caster from the light, looking at the mean of its vertices, and builds
// the volume of light number light into its buffer. A caster without vertices
// casts nothing.
void PrepareShadowVolume(ShadowCaster* caster, int light, const Vector3& lightPosition);

// Counts the volume into the stencil: front faces add one, back faces take one
// away, where they pass the depth test. No colour and no depth are written.
void DrawShadowVolume(std::uint32_t count, D3DVERTEX* buffer, IDirect3DDevice7* device);

// Half-black over every pixel whose stencil value is 1 or more.
void ShadeShadows(IDirect3DDevice7* device);
