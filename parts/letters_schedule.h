// The letters part's frame schedule as functions of the part time t (seconds
// from the part's start, which is the show's) or of the frame number f = trunc(t * 50): the burst,
// the outline, the rays and their tint, the metaballs' strengths and positions,
// the lattice's flight and the white fade. UpdatePart reads its values from
// here; tests read them too.
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "math/vector.h"

namespace letters {

constexpr int kBallCount = 5;
// The rays' tint until it starts to darken (0xRRGGBB).
constexpr uint32_t kRayTint = 0xB2CCFF;

// A metaball's home position, its turn about it and its strength's cap.
struct BallRow {
    float x, y, z;
    float turnRate;  // radians per second of PartTime
    float cap;       // strength cap
};
inline constexpr BallRow kBalls[kBallCount] = {
    {-2.5f, 0.0f, 0.0f, 1.75f, 3.5f},   {2.5f, 0.0f, 0.0f, -2.0f, 3.0f},
    {0.0f, 3.0f, 0.0f, -1.0f, 4.0f},    {0.0f, -3.0f, 0.0f, 1.5f, 5.5f},
    {-0.1f, 1.0f, -2.0f, -0.75f, 4.5f},
};

int FrameNumber(float partTime);
// Distance flown by the burst, or a negative value when the burst is not drawn.
float BurstDistance(int f);
// Outline alpha, or -1 when the outline is hidden.
int OutlineAlpha(int f);
// Width the rays are rebuilt with in frame f, or a negative value when they are
// not rebuilt (they hold, or are gone: see RaysCleared).
float RayWidth(int f);
// Colour the rays are tinted with after a rebuild in frame f (0xRRGGBB).
uint32_t RayTint(int f);
// True where no rays are drawn any more.
bool RaysCleared(int f);
float BallStrength(int ball, float t);
Vector3 BallPosition(int ball, float t);
// Depth of the lattice centre.
float LatticeDepth(float t);
Matrix4 LatticeTransform(float t);
// Alpha of the white fade, or -1 before it starts.
int FadeAlpha(float t);

}  // namespace letters
