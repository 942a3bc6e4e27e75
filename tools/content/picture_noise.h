// Deterministic randomness for the generated pictures: a small 32-bit PRNG for
// placing things, and hash-based value and cell noise that tile: a noise of
// period p repeats every 1 in u and v when sampled at (u * p, v * p).
#pragma once

#include <cstdint>

namespace content {

// xorshift32 with a fixed, non-zero seed; the same sequence on every machine.
class PictureRng {
  public:
    explicit PictureRng(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next();
    // Uniform in [0, 1).
    float Unit();
    // Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

  private:
    uint32_t state_;
};

// A well-mixed 32-bit hash of a lattice point and a seed.
uint32_t HashPoint(int x, int y, uint32_t seed);
// The hash as a float in [0, 1).
float HashUnit(int x, int y, uint32_t seed);

// Smoothly interpolated lattice noise in [0, 1); the lattice wraps every period
// cells, so (x, y) and (x + period, y) give the same value.
float ValueNoise(float x, float y, int period, uint32_t seed);
// The same with separate periods across and down, for streaks that still tile.
float ValueNoise2(float x, float y, int periodX, int periodY, uint32_t seed);
// Octaves of ValueNoise at periods base, 2 base, 4 base..., halving amplitude;
// the sum is scaled back to [0, 1). Tiles over u, v in [0, 1).
float TileFbm(float u, float v, int basePeriod, int octaves, uint32_t seed);
// Distance from (u, v) to the nearest of one random point per cell of a
// period x period grid over the unit square (wrapping), in cell units.
float CellDistance(float u, float v, int period, uint32_t seed);

}  // namespace content
