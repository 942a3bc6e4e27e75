/*
 * Turns the part's time, or the frame number cut from it, into the values UpdatePart needs for a
 * frame. No function keeps state, so the same input gives the same result and frames can be asked
 * for in any order. Negative results from the burst, outline, ray width and fade functions mean
 * that the effect is idle.
 */
#include "parts/letters_schedule.h"

#include <cmath>

namespace letters {

int FrameNumber(float partTime) {
    return static_cast<int>(partTime * 50.0f);
}

float BurstDistance(int f) {
    if (f >= 451 && f <= 499)
        return static_cast<float>(f - 450) * 0.5f;
    return -1.0f;
}

int OutlineAlpha(int f) {
    if (f >= 350 && f <= 449)
        return static_cast<int>(static_cast<float>(f - 350) * 0.008f * 255.0f);
    return -1;
}

float RayWidth(int f) {
    if (f >= 450 && f <= 479)
        return f < 455 ? 0.1f : static_cast<float>(f - 455) + 0.1f;
    // Narrows from 25.1 at frame 550 to 0.15 at frame 1049.
    if (f >= 550 && f <= 1049)
        return 25.1f - static_cast<float>(f - 550) * 0.05f;
    return -1.0f;
}

uint32_t RayTint(int f) {
    if (f >= 950 && f <= 1049) {
        const float h = static_cast<float>(1050 - f) * 0.01f;
        const auto red = static_cast<uint32_t>(h * 178.5f);
        const auto green = static_cast<uint32_t>(h * 204.0f);
        const auto blue = static_cast<uint32_t>(h * 255.0f);
        return (red << 16) | (green << 8) | blue;
    }
    return kRayTint;
}

bool RaysCleared(int f) {
    return f >= 1050;
}

float BallStrength(int ball, float t) {
    return t < kBalls[ball].cap ? t : kBalls[ball].cap;
}

Vector3 BallPosition(int ball, float t) {
    const BallRow& row = kBalls[ball];
    const float angle = row.turnRate * t;
    return TransformPoint(Vector3(row.x, row.y, row.z), RotationMatrix(angle, angle, 0.0f));
}

float LatticeDepth(float t) {
    if (t < 21.0f)
        return 20.0f;
    // Passes the camera's z of -10 about 9 s in: 20 - 9 * 3.333 = -9.997 at t = 30.
    if (t < 35.0f)
        return 20.0f - (t - 21.0f) * 3.333f;
    return -20.0f;
}

Matrix4 LatticeTransform(float t) {
    const double time = t;
    return Multiply(RotationMatrix(static_cast<float>(0.25 * time), static_cast<float>(-0.4 * time),
                                   static_cast<float>(-0.35 * time)),
                    TranslationMatrix(0.0f, 0.0f, LatticeDepth(t)));
}

int FadeAlpha(float t) {
    // Written as a negation so that a NaN time also returns -1.
    if (!(t > 29.0f))
        return -1;
    const int alpha = static_cast<int>(static_cast<double>(t - 29.0f) * 127.5);
    return alpha > 255 ? 255 : alpha;
}

}  // namespace letters
