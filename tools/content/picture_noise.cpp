#include "tools/content/picture_noise.h"

#include <cmath>

#include "tools/content/picture_paint.h"

namespace content {
namespace {

int Wrap(int i, int period) {
    const int m = i % period;
    return m < 0 ? m + period : m;
}

}  // namespace

uint32_t PictureRng::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

float PictureRng::Unit() {
    return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f);
}

uint32_t HashPoint(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
    h = (h ^ (h >> 15)) * 0xC2B2AE3Du;
    h ^= static_cast<uint32_t>(y) * 0x27D4EB2Fu;
    h = (h ^ (h >> 13)) * 0x165667B1u;
    return h ^ (h >> 16);
}

float HashUnit(int x, int y, uint32_t seed) {
    return static_cast<float>(HashPoint(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

float ValueNoise(float x, float y, int period, uint32_t seed) {
    return ValueNoise2(x, y, period, period, seed);
}

float ValueNoise2(float x, float y, int periodX, int periodY, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = Smooth(0, 1, x - fx), ty = Smooth(0, 1, y - fy);
    const int x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
    const int y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
    const float top = HashUnit(x0, y0, seed) * (1 - tx) + HashUnit(x1, y0, seed) * tx;
    const float bottom = HashUnit(x0, y1, seed) * (1 - tx) + HashUnit(x1, y1, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}

float TileFbm(float u, float v, int basePeriod, int octaves, uint32_t seed) {
    float sum = 0, amplitude = 0.5f, total = 0;
    int period = basePeriod;
    for (int i = 0; i < octaves; ++i) {
        const float p = static_cast<float>(period);
        sum += amplitude * ValueNoise(u * p, v * p, period, seed + static_cast<uint32_t>(i));
        total += amplitude;
        amplitude *= 0.5f;
        period *= 2;
    }
    return sum / total;
}

float CellDistance(float u, float v, int period, uint32_t seed) {
    const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    float best = 4;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int gx = cx + dx, gy = cy + dy;
            const int wx = Wrap(gx, period), wy = Wrap(gy, period);
            const float px = static_cast<float>(gx) + HashUnit(wx, wy, seed);
            const float py = static_cast<float>(gy) + HashUnit(wx, wy, seed + 7777);
            const float d = Length(px - x, py - y);
            if (d < best)
                best = d;
        }
    }
    return best;
}

}  // namespace content
