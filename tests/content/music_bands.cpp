#include "tests/content/music_bands.h"

#include <algorithm>
#include <cmath>

namespace lockstep_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Robert Bristow-Johnson's cookbook filters.
struct Coefficients {
    double b0, b1, b2, a0, a1, a2;
};

Coefficients LowPass(double f, double q, double rate) {
    const double w = 2 * kPi * f / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha};
}

Coefficients HighPass(double f, double q, double rate) {
    const double w = 2 * kPi * f / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha};
}

Coefficients HighShelf(double f, double q, double gainDb, double rate) {
    const double a = std::pow(10.0, gainDb / 40), w = 2 * kPi * f / rate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w), s = 2 * std::sqrt(a) * alpha;
    return {a * ((a + 1) + (a - 1) * c + s), -2 * a * ((a - 1) + (a + 1) * c),
            a * ((a + 1) + (a - 1) * c - s), (a + 1) - (a - 1) * c + s,
            2 * ((a - 1) - (a + 1) * c),     (a + 1) - (a - 1) * c - s};
}

constexpr double kButterworthQ = 0.70710678;
constexpr double kEdges[kBandCount + 1] = {20, 60, 250, 1000, 2000, 6000, 16000};

}  // namespace

double BandMeter::Biquad::Step(double x, int channel) {
    const double y = b0 * x + z1[channel];
    z1[channel] = b1 * x - a1 * y + z2[channel];
    z2[channel] = b2 * x - a2 * y;
    return y;
}

BandMeter::BandMeter(double rate) {
    bands_.rate = rate;
    auto make = [](Coefficients c) {
        Biquad q;
        q.b0 = c.b0 / c.a0, q.b1 = c.b1 / c.a0, q.b2 = c.b2 / c.a0;
        q.a1 = c.a1 / c.a0, q.a2 = c.a2 / c.a0;
        return q;
    };
    // Each band: two high-pass and two low-pass sections (24 dB per octave).
    for (int b = 0; b < kBandCount; ++b) {
        for (int k = 0; k < 2; ++k) {
            chains_[b].push_back(make(HighPass(kEdges[b], kButterworthQ, rate)));
            chains_[b].push_back(make(LowPass(kEdges[b + 1], kButterworthQ, rate)));
        }
    }
    // K-weighting as published for any rate: the head's shelf and the RLB high-pass.
    shelf_ = make(HighShelf(1681.974450955533, 0.7071752369554196, 3.99984385397, rate));
    highPass_ = make(HighPass(38.13547087602444, 0.5003270373238773, rate));
}

void BandMeter::Add(const float* interleaved, size_t frames) {
    for (size_t i = 0; i < frames; ++i, ++frames_) {
        const size_t tenth = frames_ / kTenthFrames;
        if (tenth >= bands_.total.size()) {
            bands_.energy.push_back({});
            bands_.total.push_back(0);
            bands_.weighted.push_back(0);
        }
        for (int c = 0; c < 2; ++c) {
            const double x = interleaved[2 * i + c];
            if (std::fabs(x) > bands_.peak) {
                bands_.peak = std::fabs(x);
                bands_.peakSeconds = static_cast<double>(frames_) / bands_.rate;
            }
            bands_.total[tenth] += x * x;
            for (int b = 0; b < kBandCount; ++b) {
                double y = x;
                for (Biquad& q : chains_[b])
                    y = q.Step(y, c);
                bands_.energy[tenth][b] += y * y;
            }
            const double k = highPass_.Step(shelf_.Step(x, c), c);
            bands_.weighted[tenth] += k * k / kTenthFrames;  // summed over both channels
        }
    }
}

double IntegratedLoudness(const Bands& b, double from, double to) {
    // 400 ms blocks every 100 ms; absolute gate -70 LUFS, then relative -10 LU.
    std::vector<double> blocks;
    const size_t first = static_cast<size_t>(from * 10), last = static_cast<size_t>(to * 10);
    for (size_t t = first; t + 4 <= std::min(last, b.weighted.size()); ++t) {
        const double z =
            (b.weighted[t] + b.weighted[t + 1] + b.weighted[t + 2] + b.weighted[t + 3]) / 4;
        if (-0.691 + 10 * std::log10(z + 1e-30) > -70)
            blocks.push_back(z);
    }
    auto mean = [](const std::vector<double>& v, double gate) {
        double sum = 0;
        size_t n = 0;
        for (double z : v)
            if (z > gate)
                sum += z, ++n;
        return n ? sum / n : 1e-30;
    };
    const double ungated = mean(blocks, 0);
    const double gate = ungated * std::pow(10.0, -1.0);
    return -0.691 + 10 * std::log10(mean(blocks, gate));
}

double Novelty(const Bands& b, size_t tenth, size_t window) {
    if (tenth < window || tenth + window > b.energy.size())
        return 0;
    double distance = 0;
    for (int k = 0; k < kBandCount; ++k) {
        double before = 0, after = 0;
        for (size_t i = 0; i < window; ++i) {
            before += b.energy[tenth - 1 - i][k];
            after += b.energy[tenth + i][k];
        }
        const double d = 10 * std::log10((after + 1e-9) / (before + 1e-9));
        distance += d * d;
    }
    return std::sqrt(distance);
}

}  // namespace lockstep_test
