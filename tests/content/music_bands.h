// Measures of the decoded music as a listener hears it: the energy in six
// frequency bands and the loudness (ITU-R BS.1770 K-weighting) per tenth of a
// second, and the sample peak.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace lockstep_test {

inline constexpr size_t kTenthFrames = 4410;
// Sub (20-60 Hz), bass (60-250), low mids (250-1000), mids (1-2 k),
// presence (2-6 k), air (6-16 k).
inline constexpr int kBandCount = 6;
inline constexpr int kBass = 1, kPresence = 4;

struct Bands {
    double rate = 44100;
    std::vector<std::array<double, kBandCount>> energy;  // per tenth, sum of squares
    std::vector<double> total;                           // per tenth, unfiltered
    std::vector<double> weighted;                        // per tenth, K-weighted mean square
    double peak = 0;                                     // largest |sample|
    double peakSeconds = 0;                              // where it is
};

// Filters interleaved stereo samples into the tenths; call in order.
class BandMeter {
  public:
    explicit BandMeter(double rate);
    void Add(const float* interleaved, size_t frames);
    const Bands& Result() const { return bands_; }

  private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1[2] = {0, 0}, z2[2] = {0, 0};
        double Step(double x, int channel);
    };
    std::vector<Biquad> chains_[kBandCount];
    Biquad shelf_, highPass_;
    size_t frames_ = 0;
    Bands bands_;
};

// Integrated loudness in LUFS over [from, to) seconds (gated as BS.1770 says).
double IntegratedLoudness(const Bands& b, double from, double to);

// How much the sound changes at a tenth: the distance between the mean log band
// energies of the `window` tenths before and after it, in dB.
double Novelty(const Bands& b, size_t tenth, size_t window);

}  // namespace lockstep_test
