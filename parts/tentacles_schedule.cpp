#include "parts/tentacles_schedule.h"

#include <cmath>

namespace tentacles {

float BundleRise(float t) {
    return t < 4.0f ? 20.0f * t - 80.0f : 0.0f;
}

float PumpScale(float d) {
    if (d < 0.25f)
        return 1.0f + 4.0f * d;
    if (d < 0.5f)
        return 3.0f - 4.0f * d;
    return 1.0f;
}

Edges StretchedEdges(float d, float size) {
    if (d < 0.25f)
        return Edges{-(1600.0f * d), size + 1600.0f * d};
    if (d < 0.5f)
        return Edges{1600.0f * (d - 0.25f) - 400.0f, (size + 400.0f) - 1600.0f * (d - 0.25f)};
    return Edges{0.0f, size};
}

uint32_t TrailAlpha(float t) {
    return t < 4.0f ? static_cast<uint32_t>(static_cast<int32_t>(48.0f * t)) : 0xC0u;
}

uint32_t SparkAlpha(float d) {
    const auto a = static_cast<int32_t>(d * 255.0f);
    return static_cast<uint32_t>(255 - a);
}

float IrisRadius(float t) {
    return 120.0f * (t - 31.0f) + 10.0f;
}

Caption FirstCaption(float t) {
    if (!(t > 10.0f && t < 20.0f))
        return Caption{false, 0.0f, 0};
    return Caption{true, 18.0f * (t - 10.0f),
                   static_cast<int32_t>(std::sin((t - 10.0f) * 0.31415f) * 100.0f)};
}

Caption SecondCaption(float t) {
    if (!(t > 17.0f && t < 26.0f))
        return Caption{false, 0.0f, 0};
    return Caption{true, 10.0f * (t - 17.0f),
                   static_cast<int32_t>(std::sin((t - 17.0f) * 0.3487065f) * 150.0f)};
}

}  // namespace tentacles
