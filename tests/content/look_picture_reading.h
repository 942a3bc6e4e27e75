// Reading the generated pictures for the look tests of the lattice, the tentacles
// and the finale: a decoded JPEG or 8-bit grey-ramp bitmap from the data folder,
// and the few figures of its texels those tests use.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "tools/writers/file_io.h"
#include "tools/writers/jpeg_codec.h"

namespace look {

// A decoded picture, top row first: 3 channels (JPEG) or 1 (8-bit bitmap).
struct Picture {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> samples;
    int At(int x, int y, int c = 0) const {
        return samples[(static_cast<size_t>(y) * width + x) * channels + c];
    }
    double Luma(int x, int y) const {
        if (channels == 1)
            return At(x, y);
        return 0.299 * At(x, y, 0) + 0.587 * At(x, y, 1) + 0.114 * At(x, y, 2);
    }
    // (u, v) of the texel's centre, 0 to 1 across and down.
    double U(int x) const { return (x + 0.5) / width; }
    double V(int y) const { return (y + 0.5) / height; }
};

inline std::filesystem::path DataDir() {
    const char* dir = std::getenv("LOCKSTEP_DATA");
    return dir ? std::filesystem::path(dir) : std::filesystem::path("data");
}

// name relative to the data folder ("textures/tent.jpg"); fails the test and
// gives an empty picture when the file is missing or not what the show reads.
inline Picture Load(const std::string& name) {
    const std::filesystem::path path = DataDir() / name;
    if (!std::filesystem::exists(path)) {
        ADD_FAILURE() << "missing " << path;
        return {};
    }
    const std::vector<uint8_t> b = writers::ReadFileBytes(path);
    if (path.extension() == ".jpg") {
        writers::DecodedJpeg j;
        std::string message;
        EXPECT_TRUE(writers::DecompressJpeg(b, &j, &message)) << message;
        return {j.width, j.height, j.components, j.samples};
    }
    if (b.size() < 54 || writers::GetLe16(b, 28) != 8) {
        ADD_FAILURE() << path << " is not an 8-bit bitmap";
        return {};
    }
    Picture p{static_cast<int>(writers::GetLe32(b, 18)),
              static_cast<int>(writers::GetLe32(b, 22)),
              1,
              {}};
    const size_t offset = writers::GetLe32(b, 10);
    const size_t row = (static_cast<size_t>(p.width) + 3) / 4 * 4;
    if (p.width <= 0 || p.height <= 0 || offset > b.size() ||
        (b.size() - offset) / row < static_cast<size_t>(p.height)) {
        ADD_FAILURE() << path << ": rows run past the end of the file";
        return {};
    }
    for (int y = 0; y < p.height; ++y)  // stored bottom row first
        for (int x = 0; x < p.width; ++x)
            p.samples.push_back(b[offset + row * (p.height - 1 - y) + x]);
    return p;
}

// Mean red, green and blue (or grey) and luma over the texels where keep(u, v).
struct Mean {
    double r = 0, g = 0, b = 0, luma = 0;
    // The colour's hue angle in degrees (the usual hexagon approximation).
    double Hue() const {
        return std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / std::numbers::pi;
    }
};

template <typename Keep>
Mean MeanWhere(const Picture& p, Keep keep) {
    Mean m;
    double n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (!keep(p.U(x), p.V(y)))
                continue;
            m.r += p.At(x, y, 0);
            m.g += p.At(x, y, p.channels > 1 ? 1 : 0);
            m.b += p.At(x, y, p.channels - 1);
            m.luma += p.Luma(x, y);
            n += 1;
        }
    if (n > 0)
        m.r /= n, m.g /= n, m.b /= n, m.luma /= n;
    return m;
}

// The p-th percentile (0 to 1) of the luma over the texels where keep(u, v).
template <typename Keep>
double LumaPercentile(const Picture& p, double fraction, Keep keep) {
    std::vector<double> values;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (keep(p.U(x), p.V(y)))
                values.push_back(p.Luma(x, y));
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

inline bool Everywhere(double, double) {
    return true;
}

// Angle between two hues, 0 to 180 degrees.
inline double HueDistance(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

}  // namespace look
