#include "tests/content/music_decode.h"

#include "tests/content/music_spectrum.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace lockstep_test {
namespace {

struct Accumulator {
    DecodedMusic& music;
    float previous[2] = {0.0f, 0.0f};
    void Add(const float* samples, size_t count) {
        for (size_t i = 0; i + 1 < count; i += 2, ++music.frames) {
            const size_t block = music.frames / kBlockFrames;
            const size_t fine = music.frames / kFineFrames;
            if (block >= music.squares.size()) {
                music.squares.resize(block + 1, 0.0);
                music.edgeSquares.resize(block + 1, 0.0);
            }
            if (fine >= music.fineEdges.size())
                music.fineEdges.resize(fine + 1, 0.0);
            for (int c = 0; c < 2; ++c) {
                const double v = samples[i + c], step = v - previous[c];
                music.squares[block] += v * v;
                music.edgeSquares[block] += step * step;
                music.fineEdges[fine] += step * step;
                previous[c] = samples[i + c];
            }
        }
    }
};

void DecodeStream(mpg123_handle* h, DecodedMusic& music) {
    int encoding = 0;
    mpg123_getformat(h, &music.rate, &music.channels, &encoding);
    Accumulator acc{music};
    BandMeter meter(static_cast<double>(music.rate));
    WelchSpectrum spectrum;
    std::vector<float> sides[2], mono;
    std::vector<float> buffer(1 << 14);
    int result = MPG123_OK;
    while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
        size_t bytes = 0;
        result = mpg123_read(h, buffer.data(), buffer.size() * sizeof(float), &bytes);
        if (music.channels == 2) {
            const size_t frames = bytes / sizeof(float) / 2;
            acc.Add(buffer.data(), bytes / sizeof(float));
            meter.Add(buffer.data(), frames);
            mono.resize(frames);
            for (size_t i = 0; i < frames; ++i) {
                sides[0].push_back(buffer[2 * i]);
                sides[1].push_back(buffer[2 * i + 1]);
                mono[i] = 0.5f * (buffer[2 * i] + buffer[2 * i + 1]);
            }
            spectrum.Add(mono.data(), frames);
        }
    }
    music.bands = meter.Result();
    music.spectrum = spectrum.Power();
    // Only near loud samples can the true peak come close to the ceiling.
    music.truePeak = std::max(TruePeak(sides[0], 0.5f), TruePeak(sides[1], 0.5f));
}

DecodedMusic Decode(const std::filesystem::path& path) {
    DecodedMusic music;
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h)
        return music;
    mpg123_format_none(h);
    mpg123_format(h, kMusicRate, MPG123_STEREO | MPG123_MONO, MPG123_ENC_FLOAT_32);
    if (mpg123_open(h, path.c_str()) == MPG123_OK) {
        DecodeStream(h, music);
        mpg123_close(h);
    }
    mpg123_delete(h);
    return music;
}

double Mean(const std::vector<double>& blocks, size_t first, size_t last) {
    last = std::min(last, blocks.size());
    if (first >= last)
        return 0.0;
    double sum = 0.0;
    for (size_t b = first; b < last; ++b)
        sum += blocks[b];
    return sum / (double(last - first) * kBlockFrames * 2);
}

}  // namespace

const DecodedMusic& GeneratedMusic() {
    static const DecodedMusic music = [] {
        const char* dir = std::getenv("LOCKSTEP_DATA");
        return Decode(std::filesystem::path(dir ? dir : "data") / "muzik" / "turb.mp3");
    }();
    return music;
}

const Bands& GeneratedBands() {
    return GeneratedMusic().bands;
}

double MusicRms(double from, double to) {
    const size_t first = static_cast<size_t>(from * kBlocksPerSecond);
    const size_t last = static_cast<size_t>(to * kBlocksPerSecond);
    return std::sqrt(Mean(GeneratedMusic().squares, first, last));
}

double MusicEdgeEnergy(size_t first, size_t last) {
    return Mean(GeneratedMusic().edgeSquares, first, last);
}

double SharpestOnset(double from, double to) {
    // The rise at a block: step energy over the 3 ms after it against the 3 ms
    // before, in a log ratio so that a hit over a loud bed counts as much as one
    // over silence.
    constexpr size_t kSpan = 6;
    const std::vector<double>& e = GeneratedMusic().fineEdges;
    const size_t first = std::max(kSpan, static_cast<size_t>(from * kFinePerSecond));
    const size_t last =
        std::min(e.size() - std::min(e.size(), kSpan), static_cast<size_t>(to * kFinePerSecond));
    size_t best = first;
    double bestRise = -1e30;
    for (size_t b = first; b < last; ++b) {
        double before = 1e-12, after = 1e-12;
        for (size_t k = 0; k < kSpan; ++k) {
            before += e[b - 1 - k];
            after += e[b + k];
        }
        const double rise = std::log(after / before);
        if (rise > bestRise) {
            bestRise = rise;
            best = b;
        }
    }
    return static_cast<double>(best) / kFinePerSecond;
}

}  // namespace lockstep_test
