// Key lists sampled from smooth functions of the frame, for the scenes'
// tracks. Sampled keys with default spline values give Catmull-Rom-like paths.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/content/mesh_shape.h"
#include "tools/writers/tds_keyframer.h"

namespace content {

// Keys at first, first + step, ... up to and including last.
template <typename F>
std::vector<writers::tds::VectorKey> SampleVector(int first, int last, int step, F f,
                                                  writers::tds::Spline spline = {}) {
    std::vector<writers::tds::VectorKey> keys;
    for (int frame = first; frame <= last; frame += step) {
        keys.push_back({static_cast<std::uint32_t>(frame), f(static_cast<float>(frame)), spline});
    }
    return keys;
}

template <typename F>
std::vector<writers::tds::FloatKey> SampleFloat(int first, int last, int step, F f,
                                                writers::tds::Spline spline = {}) {
    std::vector<writers::tds::FloatKey> keys;
    for (int frame = first; frame <= last; frame += step) {
        keys.push_back({static_cast<std::uint32_t>(frame), f(static_cast<float>(frame)), spline});
    }
    return keys;
}

// A steady spin about one axis: a rest key at frame 0, then each key turns a
// further equal step (3D Studio rotation keys are relative to the key before).
// Steps stay well under half a turn so the interpolation never takes the other arc.
inline std::vector<writers::tds::RotationKey> SpinKeys(Vec3 axis, float totalAngle, int last,
                                                       int step, writers::tds::Spline spline = {}) {
    std::vector<writers::tds::RotationKey> keys{{0, 0.0f, Normalize(axis), spline}};
    const int count = last / step;
    for (int k = 1; k <= count; ++k) {
        keys.push_back(
            {static_cast<std::uint32_t>(k * step), totalAngle / count, Normalize(axis), spline});
    }
    return keys;
}

}  // namespace content
