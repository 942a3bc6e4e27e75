// The letters part's building blocks and its state, for the part itself and for
// its tests; its frame schedule is letters_schedule.h.
//
// Frame numbers are f = trunc(PartTime * 50). The letters lie 15 units in front of
// the world origin (the WORLD translation the render sets); the rays point away
// from a centre 50 units deep, behind the letters, so they open towards the viewer.
#pragma once

#include <cstdint>

#include "display/draw_helpers.h"
#include "math/matrix.h"
#include "math/metaball.h"
#include "math/vector.h"
#include "parts/letters_schedule.h"
#include "platform/d3d7.h"
#include "scene/o3d_mesh.h"

namespace letters {

// Fixed storage of the part.
constexpr int kOutlineCapacity = 1000;     // OutlineVertices
constexpr int kRibbonCapacity = 2268;      // RaySet.first, six per ribbon
constexpr int kShellCapacity = 15120;      // RaySet.second
constexpr int kDirectionCapacity = 500;    // corner directions of one BuildRays
constexpr int kShellLayers = 40;           // trail layers, the first is the letters
constexpr int kBurstTriangles = 98;        // triangles the burst and the rays use
constexpr int kLatticeSide = 10;           // sprites per lattice edge
constexpr int kLatticeVertexCount = 6000;  // six per sprite

constexpr D3DCOLOR kRibbonInner = 0x80FFFFFF;  // at the letter's edge
constexpr D3DCOLOR kRibbonOuter = 0x00FFFFFF;  // at the ribbon's far edge
constexpr D3DCOLOR kShellColour = 0x02FFFFFF;  // every trail layer but the first
constexpr D3DCOLOR kLetterShell = 0xFFFFFFFF;  // the first layer: the letters themselves
constexpr D3DCOLOR kSpriteColour = 0x80FFFFFF;

// ---------------------------------------------------------------- geometry

// The boundary edges of triangles [firstTriangle, endTriangle) as a line list
// (all triangles when endTriangle is negative): each edge appended as two
// vertices of the colour, an edge met again (either way round) removed, so shared
// edges cancel. Nothing is built for a negative firstTriangle, an endTriangle past
// the mesh or an empty range. Never writes more than capacity vertices: an edge
// that does not fit is left out. Returns the number of vertices written.
int BuildOutline(const O3DMesh* mesh, D3DLVERTEX* vertices, int firstTriangle, int endTriangle,
                 D3DCOLOR colour, int capacity = kOutlineCapacity);

// The first index m (a multiple of stride, below count) whose vertices m and m + 1
// hold p and q in either order, by exact position; -1 when there is none.
int FindEdge(const D3DLVERTEX* vertices, int count, const Vector3& p, const Vector3& q, int stride);

// Appends to set the ribbons of the boundary edges of triangles firstTriangle to
// lastTriangle (set->first, count1) and the 40-layer trail of those triangles
// pushed out from centre by up to width (set->second, count3). A lastTriangle past
// the mesh stops at its last triangle; ribbons and layers that would not fit their
// arrays are left out.
void BuildRays(const O3DMesh* mesh, VertexSet* set, int firstTriangle, int lastTriangle,
               float width, const Vector3& centre);

// Two triangles from edge a-b outwards by width, away from centre, half
// transparent at the edge and clear at the far side. Writes position and colour.
void BuildRayQuad(D3DLVERTEX* out, const Vector3& a, const Vector3& b, float width,
                  const Vector3& centre);

// Every ribbon and shell vertex in use keeps its alpha and takes rgb (0xRRGGBB).
void TintRays(VertexSet* set, uint32_t rgb);

void DrawRays(VertexSet* set, IDirect3DDevice7* device);

// The 10 x 10 x 10 sprites between the eight corners, sized by the field of the
// balls at the matching samples of grid, placed through LatticeMatrix.
void DrawLattice(const Vector3* corners, const MetaballGrid& grid, const Metaball* balls,
                 int ballCount, IDirect3DDevice7* device);

// ---------------------------------------------------------------- state

// Everything the part keeps between its operations; filled between LoadPart
// and ReleasePart.
struct PartState {
    O3DMesh letterMesh;
    D3DLVERTEX outlineVertices[kOutlineCapacity];
    int32_t outlineCount;
    VertexSet raySet;
    MetaballGrid latticeGrid;
    Metaball letterBalls[kBallCount];
    D3DLVERTEX latticeVertices[kLatticeVertexCount];
    Matrix4 latticeMatrix;
    Vector3 flyDirections[5];
    D3DTLVERTEX fadeQuad[4];
    int32_t outlineVisible;
    int32_t explodeActive;
    int32_t fadeActive;
    float explodeDistance;

    // Corner directions of one BuildRays.
    Vector3 cornerDirections[kDirectionCapacity];
};

namespace test {
const PartState& State();
// Turns the white fade off again, as it is at program start, so that a test can
// draw the same frame with and without it.
void ResetFade();
}  // namespace test

}  // namespace letters
