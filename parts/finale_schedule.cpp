#include "parts/finale_schedule.h"

#include <algorithm>
#include <cmath>

namespace finale {

bool MaskOpening(float t) {
    return t < 4.0f;
}

bool MaskClosing(float t) {
    return t >= 13.0f && t < 15.0f;
}

float MaskHalfSize(float t) {
    if (MaskOpening(t))
        return 130.0f * t + 13.0f;
    if (MaskClosing(t))
        return (t - 13.0f) * 260.0f + 13.0f;
    return -1.0f;
}

Captions CaptionSchedule(float t) {
    if (!(t > 18.0f && t < 26.0f))
        return Captions{false, 0.0f, 0};
    return Captions{true, (t - 18.0f) * 10.0f,
                    static_cast<int32_t>(std::sin((t - 18.0f) * 0.3926875f) * 150.0f)};
}

uint32_t EndAlpha(float t) {
    if (!(t > 39.0f))
        return 0;
    return static_cast<uint32_t>(std::min(static_cast<int32_t>((t - 39.0f) * 64.0f), 255));
}

uint32_t BlackAlpha(float t) {
    if (!(t > 45.0f))
        return 0;
    return static_cast<uint32_t>(std::min(static_cast<int32_t>((t - 45.0f) * 90.0f), 255));
}

float BulgeHeight(float x, float y, float t) {
    const float s = std::sin(t);
    const float c = std::cos(t);
    const float dx = x - 6.0f * s;
    const float dy = y - 6.0f * c;
    if (!(dx * dx + dy * dy < 200.0f))
        return 1.0f;
    const double inside =
        1.0 - 0.005 * static_cast<double>(dx * dx) - 0.005 * static_cast<double>(dy * dy);
    return static_cast<float>(static_cast<double>(30.0f * (s + 2.0f)) * std::sqrt(inside));
}

float SurfaceHeight(float x, float y, float t) {
    const float s = std::sin(t);
    const float c = std::cos(t);
    const float z = BulgeHeight(x, y, t);
    return z - 6.0f * std::cos(std::sqrt(x * x * (1.0f + s) + y * y * (1.0f + c)));
}

}  // namespace finale
