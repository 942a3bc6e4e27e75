// World coordinates of the grid's sample indices, shared by the field filler and
// the polygonizer so that both place sample [i][j][k] at the very same point.
#pragma once

#include "math/metaball.h"

struct MetaballAxes {
    float x[kGridSamples];  // originX advanced by +step per index
    float y[kGridSamples];  // originY advanced by -step per index (j runs down)
    float z[kGridSamples];  // originZ advanced by +step per index
};

// Running sums from the origin, one addition per sample, never index * step.
inline void AxisRunningSums(float start, float delta, float* out) {
    float p = start;
    for (int n = 0; n < kGridSamples; ++n) {
        out[n] = p;
        p += delta;
    }
}

inline void ComputeAxes(const MetaballGrid& grid, MetaballAxes* axes) {
    AxisRunningSums(grid.originX, grid.step, axes->x);
    AxisRunningSums(grid.originY, -grid.step, axes->y);
    AxisRunningSums(grid.originZ, grid.step, axes->z);
}
