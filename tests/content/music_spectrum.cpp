/*
 * Turns samples into an averaged power spectrum and reads figures from it. WelchSpectrum::Add
 * collects input until a window is full, weights and transforms it, and sums the bin powers, which
 * Power then averages. ThirdOctave and DensitySlope take that result, pick bins through
 * MeansPerThird and need the sample rate of the original signal. TruePeak works on the samples
 * directly.
 */
#include "tests/content/music_spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace lockstep_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// In-place, unscaled radix-2 transform; the size must be a power of two.
void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Reorders by reversed index bits, with j counting in reverse: for n = 8, entry 1 swaps with 4
    // and 3 with 6. The i < j test swaps each pair once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * kPi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1.0;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Returns the bin powers unreduced, for callers to sum or average. At 44100 Hz a centre of 1000
// takes bins 166 to 208.
std::vector<double> MeansPerThird(const std::vector<double>& power, double rate, double centre) {
    const double bin = rate / kSpectrumSize;
    std::vector<double> in;
    for (size_t k = 0; k < power.size(); ++k) {
        const double f = k * bin;
        if (f >= centre / std::pow(2.0, 1.0 / 6) && f < centre * std::pow(2.0, 1.0 / 6))
            in.push_back(power[k]);
    }
    return in;
}

}  // namespace

void WelchSpectrum::Add(const float* mono, size_t count) {
    pending_.insert(pending_.end(), mono, mono + count);
    std::vector<std::complex<double>> a(kSpectrumSize);
    size_t at = 0;
    // Advances by half a window: 10000 pending samples give one window, and 5904 stay for the next
    // call.
    for (; at + kSpectrumSize <= pending_.size(); at += kSpectrumSize / 2) {
        for (size_t i = 0; i < kSpectrumSize; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * kPi * i / kSpectrumSize);
            a[i] = pending_[at + i] * w;
        }
        Fft(a);
        // Real input mirrors its upper half, so only the first 4097 bins are summed.
        for (size_t k = 0; k < sum_.size(); ++k)
            sum_[k] += std::norm(a[k]);
        ++windows_;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

std::vector<double> WelchSpectrum::Power() const {
    std::vector<double> p = sum_;
    // With no full window yet the divisor is 1, which yields zeros instead of NaN.
    for (double& v : p)
        v /= static_cast<double>(std::max<size_t>(windows_, 1));
    return p;
}

double ThirdOctave(const std::vector<double>& power, double rate, double centre) {
    double sum = 0;
    for (double v : MeansPerThird(power, rate, centre))
        sum += v;
    return sum;
}

double DensitySlope(const std::vector<double>& power, double rate, double from, double to) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (int k = 0; k < 50; ++k) {
        const double centre = std::pow(10.0, k / 10.0);
        // The 1 % margin admits exact centres beside nominal limits: a limit of 1250 still
        // includes 1258.9.
        if (centre < from * 0.99 || centre > to * 1.01)
            continue;
        const std::vector<double> in = MeansPerThird(power, rate, centre);
        double mean = 0;
        for (double v : in)
            mean += v / static_cast<double>(in.size());
        const double x = std::log2(centre), y = 10 * std::log10(mean + 1e-30);
        sx += x, sy += y, sxx += x * x, sxy += x * y, ++n;
    }
    // Least-squares slope; it needs at least two centres in range, or the denominator is zero.
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

double TruePeak(const std::vector<float>& signal, float near) {
    constexpr int kHalf = 12;
    double peak = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        peak = std::max(peak, static_cast<double>(std::fabs(signal[i])));
        // With the default of 0 nothing is skipped.
        if (std::fabs(signal[i]) < near &&
            (i + 1 == signal.size() || std::fabs(signal[i + 1]) < near))
            continue;
        for (int p = 1; p < 4; ++p) {
            double v = 0;
            for (int k = -kHalf + 1; k <= kHalf; ++k) {
                const long at = static_cast<long>(i) + k;
                if (at < 0 || at >= static_cast<long>(signal.size()))
                    continue;
                // p is 1 to 3, so d is never a whole number and the sinc never divides by zero.
                const double d = k - p / 4.0;
                const double w = 0.5 + 0.5 * std::cos(kPi * d / kHalf);
                v += signal[at] * std::sin(kPi * d) / (kPi * d) * w;
            }
            peak = std::max(peak, std::fabs(v));
        }
    }
    return peak;
}

}  // namespace lockstep_test
