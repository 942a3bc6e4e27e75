// The cube frame finale's building blocks and its state record, for the part
// itself and for its tests; its schedule is finale_schedule.h.
//
// Space: the show's left-handed, y-up world, the camera at (0, 0, -10) looking
// along +z; the cube turns at (0, 0, 4) and the rippling surface lies at z = 1
// behind it, from -20 to 20 in x and y. Times are part seconds (0 at 241 s of the
// show); screen positions are pixels of the 640 x 480 target, y down.
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "math/vector.h"
#include "parts/finale_schedule.h"
#include "platform/d3d7.h"
#include "scene/box_mesh.h"

namespace finale {

inline constexpr int kBarCount = 23;
inline constexpr int kBarVertices = 6 * kBarCount;  // 138
inline constexpr int kEdgeCount = 12;
inline constexpr int kGridColumns = 50;
inline constexpr int kGridRows = 50;
inline constexpr int kGridVertexCount = (kGridColumns + 1) * (kGridRows + 1);  // 2601
inline constexpr int kGridIndexCount = 15606;                          // room for 51 x 51 x 6
inline constexpr int kGridCellIndices = 6 * kGridColumns * kGridRows;  // 15000
inline constexpr int kCubeCount = 20;
inline constexpr int kFlareCorners = 8;

// The cube of half-size 2, bar 0 and its 22 copies laid end to end along x, and
// the 12 matrices that put the bar strip on the cube's edges.
void BuildCubeFrame(D3DVERTEX* cube, D3DLVERTEX* bars, Matrix4* edges);
// Bar index becomes bar 0 moved by xOffset along x.
void CopyBar(D3DLVERTEX* bars, int index, float xOffset);
// A grid of columns x rows cells between the corners c[0] (top left), c[1] (top
// right), c[2] (bottom left) and c[3] (bottom right), positions and texture
// coordinates blended, every vertex in corner 0's colour; row i, column j is
// vertex i (columns + 1) + j. Two triangles a cell: 6 columns rows indices.
void BuildGrid(int columns, int rows, D3DLVERTEX* vertices, uint16_t* indices,
               const D3DLVERTEX* corners);

// ---------------------------------------------------------------- state

// Everything the part keeps between its operations.
struct PartState {
    D3DVERTEX cubeVertices[kBoxVertexCount];  // 36
    D3DLVERTEX barVertices[kBarVertices];     // 138
    Matrix4 edgeMatrices[kEdgeCount];         // 12
    D3DLVERTEX gridVertices[kGridVertexCount];
    uint16_t gridIndices[kGridIndexCount];
    D3DLVERTEX glowQuad[4];
    Vector3 flareCorners[kFlareCorners];
    D3DTLVERTEX screenQuad[4];
    D3DTLVERTEX irisQuad[4];
    D3DTLVERTEX endQuad[4];
    D3DTLVERTEX blackQuad[4];
    IDirectDrawSurface7* irisTexture;
    Matrix4 cubeMatrices[kCubeCount];
    Matrix4 trailMatrices[kCubeCount];
    int32_t irisOpening = 1;
    int32_t irisClosing;
    int32_t captionsVisible;
    int32_t endVisible;
    int32_t blackVisible;
    float captionShift;
    int32_t captionAlpha;
};

namespace test {
const PartState& State();
// Clears endVisible and BlackVisible, which the part itself never clears.
void ResetLayers();
}  // namespace test

}  // namespace finale
