// The tunnel flight's building blocks and its state record, for the part itself
// and for its tests.
//
// Space: the show's left-handed, y-up world; the tunnel's centre line runs along
// +z through (PathX(c), PathY(c), c). The tunnel is 15 band slots of two rows of
// 48 vertices each (row 2s at the band's near depth, row 2s + 1 45 units further);
// slots 0 to 13 are drawn and rebuilt one by one ahead of the camera.
// Times are part seconds (0 at 168 s of the show). Screen positions are pixels.
#pragma once

#include <cstdint>

#include "display/draw_helpers.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "parts/storm.h"
#include "parts/tunnel_schedule.h"
#include "platform/d3d7.h"
#include "scene/o3d_mesh.h"

namespace tunnel {

inline constexpr int kRingPoints = 48;
inline constexpr int kBandSlots = 15;
inline constexpr int kTunnelRows = 2 * kBandSlots;
inline constexpr int kTunnelVertices = kTunnelRows * kRingPoints;     // 1440
inline constexpr int kDrawnBands = kBandSlots - 1;                    // the ring of 14
inline constexpr int kTunnelIndices = kDrawnBands * kRingPoints * 6;  // 4032
inline constexpr float kBandLength = 45.0f;
inline constexpr int kProfileCount = 5;
inline constexpr int kBeamRingPoints = 10;
inline constexpr int kBeamLayers = 100;
inline constexpr int kBeamCount = 6;

// 6 indices per quad, 48 quads per band, for the first bandCount - 1 slots (the
// last slot's rows are kept in the vertices but never drawn): band s, column j < 47,
// a = 2 pointsPerRing s + j: (a, a + 49, a + 1), (a, a + 48, a + 49); column 47
// closes the ring onto column 0 of the same rows. Returns the number written.
int BuildTunnelIndices(uint16_t* indices, int bandCount, int pointsPerRing);

// bandCount bands from slot firstSlot on, at depths z0, z0 + bandLength, ...: row
// 2s takes the profile's vertices at depth z with tu = (s mod 5) 0.2, row 2s + 1
// the same at z + bandLength with tu 0.2 more. Normals, tv, x and y are the
// profile's (FitTunnelRows places x and y).
void BuildTunnelBands(D3DVERTEX* tunnel, const D3DVERTEX* profile, int pointsPerRing, float z0,
                      int bandCount, int firstSlot, float bandLength);

// For each of the 2 bandCount rows, with c the depth of the row's first vertex:
// vertex i gets x = PathX(c) + shape[i].x and y = PathY(c) + shape[i].y.
void FitTunnelRows(D3DVERTEX* tunnel, const D3DVERTEX* shape, int bandCount, int pointsPerRing);

// The slot the camera at depth z is in: floor(z / 45) mod 14.
int BandSlot(float z);
// The band bookkeeping: the slot the camera was in and the depth where the next
// rebuilt band starts (630 and 0 before the first frame).
struct BandRing {
    float nextBandZ = 630.0f;
    uint16_t slot = 0;
};
// When the camera at depth z has entered another slot, the slot it left is rebuilt
// from profile 0 at nextBandZ, which moves on by one band. Returns whether a band
// was rebuilt.
bool AdvanceBands(D3DVERTEX* tunnel, const D3DVERTEX* profile0, float z, BandRing* ring);

// A profile taken from a mesh: its first 48 vertices with x and z exchanged, moved
// so that the mean of the 48 positions is the origin. false, and out untouched,
// for a mesh with fewer than 48 vertices.
bool TakeProfile(const O3DMesh& mesh, D3DVERTEX* out);

// shape[i] = LerpVertex(from[i], to[i], f) with x times 1.65 and y times 1.15.
void MorphShape(const D3DVERTEX* from, const D3DVERTEX* to, float f, D3DVERTEX* shape);

// The beam: a cone of 2n vertices (first) with its 6n indices (third) and 100
// stacked discs of n vertices each (second), from the ring p with apex q. The
// set's arrays must hold at least that many; they are allocated by AllocateBeam.
void BuildBeam(const Vector3* ring, int n, const Vector3& apex, VertexSet* beam, float length,
               D3DCOLOR colour);
// The beam's three arrays for a ring of n points (std::malloc, as FreeVertexSet
// frees them); counts 0 until BuildBeam runs.
bool AllocateBeam(VertexSet* beam, int n);
void DrawBeam(VertexSet* beam, IDirectDrawSurface7* texture, IDirect3DDevice7* device);

// Whether the four blob meshes can be morphed into each other's buffers: all
// non-empty and of one vertex count.
bool BlobsMatch(const O3DMesh& sourceA, const O3DMesh& sourceB, const O3DMesh& bufferA,
                const O3DMesh& bufferB);
// One line naming both blob files when the two were read but do not match.
void SayWhyBlobsAreLeftOut(const O3DMesh& a, const O3DMesh& b);

// Everything the part keeps between its operations.
struct PartState {
    IDirectDrawSurface7* wipeTexture;

    O3DMesh profileMeshes[kProfileCount];
    D3DVERTEX profiles[kProfileCount][kRingPoints];
    int32_t profileOk[kProfileCount];
    int32_t tunnelOk;  // all five profiles are usable
    D3DVERTEX shape[kRingPoints];
    D3DVERTEX tunnel[kTunnelVertices];
    uint16_t tunnelIndices[kTunnelIndices];
    BandRing bands;
    float tunnelZ;

    O3DMesh ball;
    Vector3 beamRing[kBeamRingPoints];
    Vector3 beamApex;
    VertexSet beam;
    int32_t beamBuilt;
    float beamLength;

    O3DMesh blobSourceA;
    O3DMesh blobSourceB;
    O3DMesh blobBufferA;
    O3DMesh blobBufferB;
    uint16_t* edges;
    int32_t edgeCount;
    int32_t blobsOk;

    D3DLVERTEX sprite[4];
    D3DLVERTEX storm[storm::kVertexCount];
    uint16_t stormIndices[storm::kIndexCount];
    D3DTLVERTEX overlayQuad[4];
    D3DTLVERTEX fadeQuad[4];
    D3DTLVERTEX wipeQuad[4];
    float screenWidth;
    float screenHeight;

    D3DLIGHT7 light;
    D3DMATERIAL7 mainMaterial;
    D3DMATERIAL7 echoMaterial;

    Vector3 eye;
    Vector3 target;
    Vector3 anchor;
    float fov;
    float ballOffset;
    Matrix4 mainView;
    Matrix4 ballWorld;
    Matrix4 blobAWorld;
    Matrix4 blobBWorld;
    Matrix4 zoomProjection;
    Matrix4 blobProjection;

    Kick fovKick;
    Kick ballKick;
    int32_t strobe[kBeamCount];
    float strobeStart[kBeamCount];
    Echo echoA;
    Echo echoB;

    int32_t caption1;
    int32_t caption2;
    int32_t stormOn;
    int32_t fadeOn;
    int32_t wipeOn;
    float x1;
    float x2;
    uint32_t alpha1;
    uint32_t alpha2;
};

namespace test {
const PartState& State();
// Back to the schedules' state before the first frame: events off, band
// bookkeeping at 630 and slot 0 (the bands themselves are rebuilt as at load),
// full-strength overlay, no fade.
void ResetSchedules();
}  // namespace test

}  // namespace tunnel
