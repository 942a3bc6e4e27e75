// A float field over a picture's pixels (0 to 1), for coverage that is blurred
// into glows before it is coloured. Sampled with the painters' u, v.
#pragma once

#include <vector>

#include "tools/writers/picture.h"

namespace content {

struct Field {
    int width = 0;
    int height = 0;
    std::vector<float> values;
    // The value of the pixel whose centre is nearest to (u, v); 0 outside.
    float At(float u, float v) const;
};

Field FieldFromAlpha(const writers::AlphaMap& map);
// Three box blurs of the given radius in x and y: close to a Gaussian glow.
Field Blurred(const Field& field, int radius);

}  // namespace content
