// The metaballs part's state record and its mirror geometry, for the part itself
// and for its tests.
//
// The box of mirror walls is built around the origin and placed by a translation
// of (-7, 0, 20), 30 units in front of the camera at (0, 0, -10), left of the
// screen centre. Screen positions are render-target pixels, y down.
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "math/metaball.h"
#include "math/vector.h"
#include "platform/d3d7.h"

namespace metaballs {

constexpr int kBallCount = 5;
constexpr int kSurfaceCapacity = 20000;  // vertices per surface buffer
constexpr int kWallCount = 4;
constexpr int kTunnelSquares = 7;
constexpr int kStripCount = 8;
constexpr int kBarCount = 10;
constexpr int kEchoCount = 5;

// The camera's eye, from which the mirror windows are cut.
inline const Vector3 kEye(0.0f, 0.0f, -10.0f);

// The matrix that reflects points across the plane of a mirror whose strip-order
// corners are c0 to c3 (the plane passes at distance |mean| along -n, n the
// normalised (c1 - c0) x (c3 - c0)).
Matrix4 MirrorMatrix(const Vector3& c0, const Vector3& c1, const Vector3& c2, const Vector3& c3);
// The four planes (a, b, c, d) of the pyramid from eye through the world-space
// corners c0 to c3 (strip order), kept where a x + b y + c z + d >= 0.
void MirrorClipPlanes(const Vector3& eye, const Vector3& c0, const Vector3& c1, const Vector3& c2,
                      const Vector3& c3, float planes[4][4]);

// Everything the part keeps between its operations.
struct PartState {
    Metaball balls[kBallCount];
    Vector3 basePositions[kBallCount];
    MetaballGrid grid;
    D3DVERTEX surface0[kSurfaceCapacity];  // group 0, the adding balls
    D3DVERTEX surface1[kSurfaceCapacity];  // group 1, the subtracting balls
    int32_t count0;
    int32_t count1;
    D3DTLVERTEX screenQuad[4];  // the dark pattern, its coordinates drift
    D3DTLVERTEX overlayQuad[4];
    D3DTLVERTEX flashQuad[4];
    D3DTLVERTEX verticalBar[4];
    D3DTLVERTEX horizontalBar[4];
    D3DLVERTEX tunnelSquare[4];
    D3DLVERTEX strip[4];
    D3DLVERTEX outerWalls[kWallCount][4];  // at rest
    D3DLVERTEX innerWalls[kWallCount][4];
    D3DLVERTEX currentOuter[kWallCount][4];  // this frame
    D3DLVERTEX currentInner[kWallCount][4];
    Vector3 pushDirections[kWallCount];
    Matrix4 clusterMatrix;
    Matrix4 tunnelMatrices[kTunnelSquares];
    Matrix4 stripMatrices[kStripCount];
    Matrix4 wallRotation;
    float pushOut;  // e
    float fadeIn;   // f
    float barX[kBarCount];
    float barY[kBarCount];
    int32_t captionAlpha;     // A
    float captionZoomHeight;  // P
    float echoWidths[kEchoCount];
    float echoAlphas[kEchoCount];
    float secondGrow;
    int32_t secondAlpha;
    uint32_t flashAlpha;
    int32_t pushActive;
    float pushStart;
    int32_t swellActive;
    float swellStart;
    int32_t flashOn;
    int32_t captionOn;
    int32_t captionZoomOn;
    int32_t echoesOn;
    int32_t secondCaptionOn;
    IDirectDrawSurface7* patternTexture;  // owned by the part
};

namespace test {
const PartState& State();
// Every field back to zero, as at program start; for use after ReleasePart.
void ResetState();
}  // namespace test

}  // namespace metaballs
