#include "tools/content/picture_paint.h"

#include <cmath>

namespace content {

float Triangle(float x) {
    const float f = x - std::floor(x);
    return f < 0.5f ? 2 * f : 2 - 2 * f;
}

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

float Falloff(float t) {
    if (t >= 1)
        return 0;
    const float s = 1 - (t < 0 ? 0 : t);
    return Square(Square(s));
}

uint8_t ToByte(float x) {
    return static_cast<uint8_t>(Clamp01(x) * 255.0f + 0.5f);
}

uint32_t ToPixel(Rgb c) {
    return writers::PackArgb(0, ToByte(c.r), ToByte(c.g), ToByte(c.b));
}

}  // namespace content
