// Spectra of music as a mastering engineer reads them: the power spectral
// density averaged over Hann windows (Welch), summed into third-octave bands,
// and the true peak (the signal oversampled four times, as BS.1770 measures it).
#pragma once

#include <cstddef>
#include <vector>

namespace lockstep_test {

inline constexpr size_t kSpectrumSize = 8192;

// Averages the power spectra of half-overlapping Hann windows of a mono signal
// fed in order.
class WelchSpectrum {
  public:
    void Add(const float* mono, size_t count);
    // Mean power per bin, kSpectrumSize / 2 + 1 bins of rate / kSpectrumSize Hz.
    std::vector<double> Power() const;

  private:
    std::vector<float> pending_;
    std::vector<double> sum_ = std::vector<double>(kSpectrumSize / 2 + 1, 0.0);
    size_t windows_ = 0;
};

// The power of the bins in [centre / 2^(1/6), centre * 2^(1/6)).
double ThirdOctave(const std::vector<double>& power, double rate, double centre);

// dB per octave of a line fitted to the third-octave means of the power per
// bin (the density per Hz) against log2 of their centres, for the base-10
// centres from `from` to `to` Hz.
double DensitySlope(const std::vector<double>& power, double rate, double from, double to);

// The largest magnitude of a signal four times oversampled (windowed sinc),
// interpolated only between samples where one of the pair reaches `near`.
double TruePeak(const std::vector<float>& signal, float near = 0.0f);

}  // namespace lockstep_test
