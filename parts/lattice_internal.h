// The box lattice's building blocks and its state record, for the part itself
// and for its tests.
//
// Cells of the walkers' grid are integer triples; cell (x, y, z) lies at
// (3x - 4.5, 3y - 4.5, 3z - 4.5), the gaps between the boxes, which stand every
// 3 units from -6 to 6. Screen positions are render-target pixels, y down.
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "math/vector.h"
#include "parts/lattice_schedule.h"
#include "platform/d3d7.h"

namespace lattice {

constexpr int kBoxesPerSide = 5;
constexpr int kBoxCount = kBoxesPerSide * kBoxesPerSide * kBoxesPerSide;
constexpr int kBoxVertices = kBoxCount * 36;
constexpr int kOutlineVertexCount = 24;  // one box outline: 12 edges as a line list
constexpr int kOutlineVertices = kBoxCount * kOutlineVertexCount;
constexpr int kWalkerCount = 60;
constexpr int kWalkPoints = 30;
// Lowest and highest cell coordinate a walk may reach.
constexpr int32_t kLowestCell = -1;
constexpr int32_t kHighestCell = 4;

// The 12 edges of the box centre +- halfSize as 12 pairs of vertices, colour 0,
// specular 0.
void BuildBoxOutline(D3DLVERTEX* out, float halfSize, Vector3 centre);

// The position of a cell.
Vector3 CellPosition(int32_t x, int32_t y, int32_t z);
// The step a generator value r (0 to 32767) chooses: trunc(r / 32767 * 5), 0 to 4,
// and 5 only for 32767.
int32_t WalkStep(int r);
// count points from the start cell, each one step on from the last, drawing from
// StandardRandom. A step that leaves the cells -1 to 4 or goes straight back to the
// previous cell is drawn again.
void RandomWalk(Vector3* out, int32_t x, int32_t y, int32_t z, int32_t count);

// Everything the part keeps between its operations.
struct PartState {
    D3DVERTEX boxes[kBoxVertices];
    D3DVERTEX room[36];
    D3DLVERTEX outlines[kOutlineVertices];
    Vector3 paths[kWalkerCount][kWalkPoints];
    Vector3 heads[kWalkerCount];
    D3DLVERTEX sprite[4];
    D3DTLVERTEX overlayQuad[4];
    D3DTLVERTEX flashQuad[4];
    D3DTLVERTEX wipeQuad[4];
    D3DLIGHT7 lights[3];
    Vector3 lightBase[3];
    D3DVIEWPORT7 pipViewport;
    float screenWidth;
    float screenHeight;
    Vector3 eye;
    Vector3 target;
    Matrix4 mainView;
    Matrix4 mainSprite;
    Vector3 orbitEye;
    Matrix4 orbitView;
    Matrix4 orbitSprite;
    float frameCentreX;
    float frameCentreY;
    float frameWidth;
    float frameHeight;
    float zoomWidth;
    float zoomHeight;
    float captionX;
    int32_t captionAlpha;
    uint32_t outlineAlpha;
    uint32_t flashAlpha;
    int32_t zoomOn;
    int32_t pipOn;
    int32_t flashOn;
    int32_t captionOn;
    int32_t wipeOn;
    IDirectDrawSurface7* wipeTexture;  // owned by the part
};

namespace test {
const PartState& State();
// Every field back to zero, as at program start; for use after ReleasePart.
void ResetState();
}  // namespace test

}  // namespace lattice
