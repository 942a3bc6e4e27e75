#include "tools/content/picture_field.h"

#include <cmath>

namespace content {
namespace {

// One box blur along a line of n samples spaced stride apart; edges clamp to 0.
void BoxLine(const float* in, float* out, int n, int stride, int radius) {
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    float sum = 0;
    for (int i = 0; i <= radius && i < n; ++i)
        sum += in[i * stride];
    for (int i = 0; i < n; ++i) {
        out[i * stride] = sum * scale;
        const int add = i + radius + 1, drop = i - radius;
        if (add < n)
            sum += in[add * stride];
        if (drop >= 0)
            sum -= in[drop * stride];
    }
}

void BoxPass(Field& field, int radius) {
    std::vector<float> tmp(field.values.size());
    for (int y = 0; y < field.height; ++y)
        BoxLine(&field.values[static_cast<size_t>(y) * field.width],
                &tmp[static_cast<size_t>(y) * field.width], field.width, 1, radius);
    for (int x = 0; x < field.width; ++x)
        BoxLine(&tmp[x], &field.values[x], field.height, field.width, radius);
}

}  // namespace

float Field::At(float u, float v) const {
    const int x = static_cast<int>(std::floor(u * static_cast<float>(width)));
    const int y = static_cast<int>(std::floor(v * static_cast<float>(height)));
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return values[static_cast<size_t>(y) * width + x];
}

Field FieldFromAlpha(const writers::AlphaMap& map) {
    Field field{map.width, map.height, std::vector<float>(map.values.size())};
    for (size_t i = 0; i < map.values.size(); ++i)
        field.values[i] = static_cast<float>(map.values[i]) * (1.0f / 255.0f);
    return field;
}

Field Blurred(const Field& field, int radius) {
    Field out = field;
    for (int pass = 0; pass < 3; ++pass)
        BoxPass(out, radius);
    return out;
}

}  // namespace content
