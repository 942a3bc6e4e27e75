#include "math/metaball.h"

#include <cmath>

void InitGrid(MetaballGrid* grid, float cx, float cy, float cz, float size) {
    const float h = size * 0.5f;
    grid->originX = cx - h;
    grid->originY = cy + h;
    grid->originZ = cz - h;
    grid->size = size;
    grid->step = size * 0.033333335f;
    for (int i = 0; i < kGridSamples; ++i) {
        for (int j = 0; j < kGridSamples; ++j) {
            for (int k = 0; k < kGridSamples; ++k) {
                grid->samples[i][j][k] = 0.0f;
            }
        }
    }
}

float FieldValue(const Metaball& ball, float px, float py, float pz) {
    const float dx = px - ball.x;
    const float dy = py - ball.y;
    const float dz = pz - ball.z;
    float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 == 0.0f) {
        d2 = 1.0f;
    }
    const float v = ball.strength / d2;
    return ball.group != 0 ? -v : v;
}
