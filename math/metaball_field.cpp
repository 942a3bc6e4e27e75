// The field filled into the grid: every ball's strength / d^2 summed at each
// sample, on the axes the polygonizer places the samples at too.
#include "math/metaball.h"
#include "math/metaball_axes.h"

namespace {

// Adds one ball's field to a row of samples along k. Same arithmetic as
// FieldValue, sample by sample, so the sums match a literal evaluation.
void AddBallToRow(const Metaball& ball, float px, float py, const float* zs, float* row) {
    const float dx = px - ball.x;
    const float dy = py - ball.y;
    const float dxy = dx * dx + dy * dy;
    const bool subtracts = ball.group != 0;
    for (int k = 0; k < kGridSamples; ++k) {
        const float dz = zs[k] - ball.z;
        float d2 = dxy + dz * dz;
        d2 = d2 == 0.0f ? 1.0f : d2;
        const float v = ball.strength / d2;
        row[k] = subtracts ? row[k] - v : row[k] + v;
    }
}

}  // namespace

void FillGrid(MetaballGrid* grid, const Metaball* balls, int count) {
    MetaballAxes axes;
    ComputeAxes(*grid, &axes);
    for (int i = 0; i < kGridSamples; ++i) {
        for (int j = 0; j < kGridSamples; ++j) {
            float* row = grid->samples[i][j];
            for (int k = 0; k < kGridSamples; ++k) {
                row[k] = 0.0f;
            }
            for (int b = 0; b < count; ++b) {
                AddBallToRow(balls[b], axes.x[i], axes.y[j], axes.z, row);
            }
        }
    }
}
