// The tentacles part's building blocks and its state record, for the part itself
// and for its tests; its schedule is tentacles_schedule.h.
//
// Space: the show's left-handed, y-up world, the camera at (0, 0, -10) looking
// along +z; the bundle's root sits at (0, 0, 20) once it has risen. Times are
// part seconds (0 at 210 s of the show); screen positions are pixels of the
// 640 x 480 target, y down.
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "math/vector.h"
#include "parts/storm.h"
#include "parts/tentacles_schedule.h"
#include "platform/d3d7.h"

namespace tentacles {

inline constexpr int kTentacleCount = 22;
inline constexpr int kRingCount = 10;   // rings along a tentacle, u = 0.1 i
inline constexpr int kRingPoints = 10;  // points around a ring
inline constexpr int kBandCount = kRingCount - 1;
inline constexpr int kVerticesPerBand = 6 * kRingPoints;              // 60
inline constexpr int kTentacleVertices = 600;                         // the last 60 stay zero
inline constexpr int kBuiltVertices = kBandCount * kVerticesPerBand;  // 540
inline constexpr int kSparkPoints = kRingCount * kRingPoints;         // 100
inline constexpr int kIrisRimPoints = 100;
inline constexpr int kEventCount = 5;  // sync ids 0 to 4
inline constexpr float kNoEventTime = -50.0f;
inline constexpr int kTrailSize = 256;

// Sync ids: 0 pump, 1 trail stretch across, 2 trail stretch up and down, 3 tumble
// kick, 4 sparks.
enum EventId { kPumpEvent, kStretchXEvent, kStretchYEvent, kTumbleEvent, kSparkEvent };

// The cubic Bezier curve of the four control points p[0..3] at u, and its
// normalised derivative.
Vector3 BezierPoint(float u, const Vector3* p);
Vector3 BezierTangent(float u, const Vector3* p);
// One tentacle: 9 bands of 10 quads (540 vertices, two triangles a quad) between
// 10 rings around the curve of the control points p, ring i of radius
// radiusScale e^(-0.2 i); sparks receives the 100 ring points pushed out by 1.1.
// The 60 vertices after the bands are not touched.
void BuildTentacle(D3DVERTEX* vertices, Vector3* sparks, const Vector3* p, float radiusScale);

// The base point B3 of tentacle n, fixed at load.
Vector3 EndPoint(int n);

// ---------------------------------------------------------------- state

// Everything the part keeps between its operations.
struct PartState {
    Vector3 basePoints[kTentacleCount][4];     // B0..B3
    Vector3 controlPoints[kTentacleCount][4];  // P0..P3 of the last update
    D3DVERTEX tentacles[kTentacleCount][kTentacleVertices];
    Vector3 sparks[kTentacleCount][kSparkPoints];
    D3DLVERTEX stormVertices[storm::kVertexCount];
    uint16_t stormIndices[storm::kIndexCount];
    D3DLVERTEX sparkQuad[4];
    D3DTLVERTEX screenTrailQuad[4];
    D3DTLVERTEX offscreenTrailQuad[4];
    D3DTLVERTEX overlayQuad[4];
    D3DTLVERTEX irisFan[1 + kIrisRimPoints];  // the centre, then the rim

    IDirectDrawSurface7* trailTextures[2];
    IDirectDrawSurface7* trailDepths[2];
    // Both trail textures and both of their depth buffers exist and are joined;
    // without them the trail is left out.
    int32_t trailReady;
    int32_t parity;

    float eventTimes[kEventCount] = {kNoEventTime, kNoEventTime, kNoEventTime, kNoEventTime,
                                     kNoEventTime};
    float tumbleOffset;
    float bundleScale;  // E
    Matrix4 bundleWorld;
    Matrix4 sparkMatrix;

    int32_t sparksOn;
    int32_t caption1On;
    int32_t caption2On;
    int32_t irisOn;
    float caption1Grow;
    int32_t caption1Alpha;
    float caption2Grow;
    int32_t caption2Alpha;
};

namespace test {
const PartState& State();

// Puts the five event times and the tumble offset back to their start values.
void ResetEvents();
}  // namespace test

}  // namespace tentacles
