// The cube frame finale's building blocks, its schedule and its state record,
// for the part itself and for its tests.
//
// Space: the show's left-handed, y-up world, the camera at (0, 0, -10) looking
// along +z; the cube turns at (0, 0, 4) and the rippling surface lies at z = 1
// behind it, from -20 to 20 in x and y. Times are part seconds (0 at 241 s of the
// show); screen positions are pixels of the 640 x 480 target, y down.
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "math/vector.h"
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

// ---------------------------------------------------------------- schedule

// Half-size of the mask square at t, or a negative value when no mask shows:
// opening 130 t + 13 for t < 4, closing (t - 13) 260 + 13 for 13 <= t < 15.
float MaskHalfSize(float t);
bool MaskOpening(float t);
bool MaskClosing(float t);
// The captions: shown for 18 < t < 26, sliding 10 pixels a second.
struct Captions {
    bool on;
    float shift;
    int32_t alpha;
};
Captions CaptionSchedule(float t);
// Alpha of "the end" picture (shown for t > 39) and of the black quad (t > 45).
uint32_t EndAlpha(float t);
uint32_t BlackAlpha(float t);
// The surface's height at grid position (x, y) before the ripple: the bulge
// 30 (sin t + 2) sqrt(1 - 0.005 dx^2 - 0.005 dy^2) around (6 sin t, 6 cos t)
// within the radius sqrt(200), else 1.
float BulgeHeight(float x, float y, float t);
// The full height of an inner vertex: the bulge minus the ripple
// 6 cos(sqrt(x^2 (1 + sin t) + y^2 (1 + cos t))).
float SurfaceHeight(float x, float y, float t);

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
