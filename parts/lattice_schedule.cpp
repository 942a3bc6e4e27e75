#include "parts/lattice_schedule.h"

#include <cmath>

#include "math/matrix.h"

namespace lattice {

namespace {

// One straight flight of the main camera: eye and target move together by s * d.
struct Flight {
    Vector3 eye;
    Vector3 target;
    Vector3 direction;
};

// Flash windows; the first includes its start, the others do not.
struct FlashWindow {
    float start;
    float end;
};
constexpr FlashWindow kFlashWindows[] = {{0.0f, 1.0f},   {7.0f, 8.0f},   {10.5f, 11.5f},
                                         {20.5f, 21.5f}, {26.0f, 27.0f}, {31.0f, 32.0f}};

}  // namespace

bool MainCameraAt(float t, Vector3* eye, Vector3* target) {
    Flight flight;
    float s;
    if (t < 7.0f) {
        flight = {{-12.5f, -12.5f, -4.5f}, {5.5f, 5.5f, -4.5f}, {1.0f, 1.0f, 0.0f}};
        s = 2.5f * t;
    } else if (t >= 7.0f && t < 10.5f) {
        flight = {{-1.5f, 1.5f, -12.0f}, {-1.5f, 1.5f, 10.0f}, {0.0f, 0.0f, 1.0f}};
        s = 5.0f * (t - 7.0f);
    } else if (t >= 10.5f && t < 20.5f) {
        *eye = TransformPoint(Vector3(0.0f, 0.0f, 14.0f),
                              RotationMatrix(0.25f * t, 0.35f * t, -0.15f * t));
        *target = Vector3(0.0f);
        return true;
    } else if (t >= 20.5f && t < 26.0f) {
        flight = {{-1.5f, -12.5f, 0.0f}, {-1.5f, 10.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
        s = 3.0f * (t - 20.5f);
    } else if (t >= 26.0f && t < 31.0f) {
        flight = {{-12.5f, 1.5f, -12.5f}, {6.0f, 1.5f, 6.0f}, {1.0f, 0.0f, 1.0f}};
        s = 4.0f * (t - 26.0f);
    } else if (t > 31.0f) {
        flight = {{-12.5f, -12.5f, 1.5f}, {5.5f, 5.5f, 1.5f}, {1.0f, 1.0f, 0.0f}};
        s = 4.0f * (t - 31.0f);
    } else {
        return false;
    }
    const Matrix4 move = TranslationMatrix(Scale(s, flight.direction));
    *eye = TransformPoint(flight.eye, move);
    *target = TransformPoint(flight.target, move);
    return true;
}

bool FlashAt(float t, uint32_t* alpha) {
    for (int w = 0; w < static_cast<int>(sizeof kFlashWindows / sizeof kFlashWindows[0]); ++w) {
        const FlashWindow& window = kFlashWindows[w];
        const bool started = w == 0 ? t >= window.start : t > window.start;
        if (!started || !(t < window.end))
            continue;
        uint32_t a = static_cast<uint32_t>((window.end - t) * 255.0f);
        if (a > 255)
            a = 255;
        *alpha = a;
        return true;
    }
    return false;
}

WipeEdges WipeAt(float t, float w) {
    const float u = (t - 34.0f) * 0.333f;
    return WipeEdges{(w + 600.0f) * (u - 1.0f), (w + 600.0f) * u};
}

Caption CaptionAt(float t) {
    if (!(t > 13.0f && t < 18.0f))
        return Caption{false, 0.0f, 0};
    return Caption{true, 200.0f + 20.0f * (t - 13.0f),
                   static_cast<int32_t>(std::sin((t - 13.0f) * 0.6283f) * 200.0f)};
}

}  // namespace lattice
