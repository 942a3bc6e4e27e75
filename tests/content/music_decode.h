// The generated music decoded with libmpg123, kept as loudness per block of
// 147 frames (1/300 s): the plain energy and the energy of the first
// difference, which follows the bright attacks of hits rather than the bass.
#pragma once

#include <cstddef>
#include <vector>

#include "tests/content/music_bands.h"

namespace lockstep_test {

inline constexpr long kMusicRate = 44100;
inline constexpr size_t kBlockFrames = 147;
inline constexpr int kBlocksPerSecond = 300;
// Fine blocks for timing onsets: 21 frames, 1/2100 s.
inline constexpr size_t kFineFrames = 21;
inline constexpr int kFinePerSecond = 2100;

struct DecodedMusic {
    long rate = 0;
    int channels = 0;
    size_t frames = 0;
    std::vector<double> squares;      // per block, both sides
    std::vector<double> edgeSquares;  // per block, of the sample-to-sample steps
    std::vector<double> fineEdges;    // the same steps per fine block
    Bands bands;
    std::vector<double> spectrum;  // Welch power of the mid signal (music_spectrum.h)
    double truePeak = 0;           // of either side, four times oversampled
};

// data/muzik/turb.mp3 of LOCKSTEP_DATA (or ./data), decoded once per process.
const DecodedMusic& GeneratedMusic();

// Root mean square over [from, to) seconds.
double MusicRms(double from, double to);
// Mean squared step over blocks [first, last).
double MusicEdgeEnergy(size_t first, size_t last);
// Where the sharpest rise of the sample-to-sample steps lies within
// [from, to) seconds, in seconds: the attack of the strongest hit there.
double SharpestOnset(double from, double to);

// The tenths of the generated music (decoded once per process).
const Bands& GeneratedBands();

}  // namespace lockstep_test
