// The generated music: its length and format as decoded, and its loudness over
// time (never silent before the fade, a calm intro, an ending that fades).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/content/music_decode.h"
#include "tests/content/music_spectrum.h"

namespace {

using lockstep_test::GeneratedMusic;
using lockstep_test::kMusicRate;
using lockstep_test::MusicRms;

TEST(Music, DecodesAsStereoAtTheShowsRateAndLength) {
    const lockstep_test::DecodedMusic& m = GeneratedMusic();
    EXPECT_EQ(m.rate, kMusicRate);
    EXPECT_EQ(m.channels, 2);
    EXPECT_NEAR(double(m.frames) / kMusicRate, 290.0, 0.5);
}

// -40 dBFS: audible in a quiet room; a section that lost its instruments or a
// score that stopped early falls far below it.
TEST(Music, NoTenSecondWindowBeforeTheEndIsSilent) {
    for (int start = 0; start + 10 <= 285; ++start) {
        EXPECT_GT(MusicRms(start, start + 10), 0.01) << "window starting at " << start << " s";
    }
}

struct LoudnessOrder {
    const char* what;
    double quietFrom, quietTo;
    double loudFrom, loudTo;
    double ratio;  // the quiet span is at most this share of the loud one
};

class MusicLoudness : public testing::TestWithParam<LoudnessOrder> {};

TEST_P(MusicLoudness, QuietSpanIsQuieterThanLoudSpan) {
    const LoudnessOrder& c = GetParam();
    const double quiet = MusicRms(c.quietFrom, c.quietTo);
    const double loud = MusicRms(c.loudFrom, c.loudTo);
    EXPECT_GT(loud, 0.05) << c.what;
    EXPECT_LT(quiet, c.ratio * loud) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Shape, MusicLoudness,
                         testing::Values(LoudnessOrder{"calm intro", 0.0, 25.0, 46.0, 100.0, 0.6},
                                         LoudnessOrder{"faded ending", 288.5, 290.0, 245.0, 265.0,
                                                       0.05}));

// The balance a listener hears on small speakers and large: the bass band under
// half of the energy in every part's section, and over the whole track the
// presence band, which carries hats, claps and attacks, clearly there.
TEST(Music, BandSharesAreBalanced) {
    const lockstep_test::Bands& b = lockstep_test::GeneratedBands();
    ASSERT_FALSE(b.total.empty());
    const double starts[] = {0, 31, 46, 100, 134, 168, 210, 241, 279};
    double all = 0, allPresence = 0;
    for (size_t k = 0; k + 1 < std::size(starts); ++k) {
        double total = 0, bass = 0;
        for (size_t t = static_cast<size_t>(starts[k] * 10);
             t < std::min(b.total.size(), static_cast<size_t>(starts[k + 1] * 10)); ++t) {
            total += b.total[t];
            bass += b.energy[t][lockstep_test::kBass];
            allPresence += b.energy[t][lockstep_test::kPresence];
        }
        ASSERT_GT(total, 0) << starts[k];
        all += total;
        EXPECT_LE(bass / total, 0.45) << "60-250 Hz share from " << starts[k] << " s";
    }
    EXPECT_GE(allPresence / all, 0.05) << "2-6 kHz share";
}

// Mastered for a show played loud: -12 LUFS integrated, and both the samples
// and the true peak (between the samples, as a converter rebuilds them) at or
// below -1 dBFS (0.891), so a recording's AAC encoding does not clip.
TEST(Music, LoudnessAndPeakAsMastered) {
    const lockstep_test::Bands& b = lockstep_test::GeneratedBands();
    ASSERT_FALSE(b.weighted.empty());
    const double lufs = lockstep_test::IntegratedLoudness(b, 0, 290);
    EXPECT_NEAR(lufs, -12.0, 1.0);
    EXPECT_LE(b.peak, 0.891) << "at " << b.peakSeconds << " s";
    EXPECT_LE(GeneratedMusic().truePeak, 0.891);
}

// The groove arriving with the title is no quieter than the build that leads
// into it (the intro's last five seconds).
TEST(Music, TitleIsAsLoudAsTheEndOfTheIntro) {
    const lockstep_test::Bands& b = lockstep_test::GeneratedBands();
    EXPECT_GE(lockstep_test::IntegratedLoudness(b, 31, 46),
              lockstep_test::IntegratedLoudness(b, 26, 31));
}

// A mix that does not hiss: the 16 kHz third octave 15 dB under the loudest
// third octave below 200 Hz, and the density falling 3.5 to 5 dB per octave
// from 250 Hz to 8 kHz, as in well-balanced dance music.
TEST(Music, SpectrumFallsTowardsTheTop) {
    const std::vector<double>& p = GeneratedMusic().spectrum;
    ASSERT_FALSE(p.empty());
    double lowest = 0;
    for (int k = 14; k <= 23; ++k)  // 25 Hz to 200 Hz
        lowest =
            std::max(lowest, lockstep_test::ThirdOctave(p, kMusicRate, std::pow(10.0, k / 10.0)));
    const double top = lockstep_test::ThirdOctave(p, kMusicRate, std::pow(10.0, 4.2));
    EXPECT_LE(10 * std::log10(top / lowest), -15.0);
    const double slope = lockstep_test::DensitySlope(p, kMusicRate, 250, 8000);
    EXPECT_LE(slope, -3.5);
    EXPECT_GE(slope, -5.0);
}

// Each part's section sounds different from the one before: at every boundary
// the change of the band energies over the 3 s either side is among the
// strongest in the whole track, above 90 % of all the moments away from the
// boundaries (a change of key or of instruments moves the bands several dB).
TEST(Music, SectionBoundariesAreAmongTheStrongestChanges) {
    const lockstep_test::Bands& b = lockstep_test::GeneratedBands();
    constexpr size_t kWindow = 30;
    std::vector<double> inside;
    const double boundaries[] = {31, 46, 100, 134, 168, 210, 241};
    for (size_t t = kWindow; t + kWindow < std::min<size_t>(b.energy.size(), 2790); ++t) {
        bool near = false;
        for (double s : boundaries)
            near = near || std::fabs(t / 10.0 - s) < 3.5;
        if (!near)
            inside.push_back(lockstep_test::Novelty(b, t, kWindow));
    }
    ASSERT_FALSE(inside.empty());
    std::sort(inside.begin(), inside.end());
    const double p90 = inside[inside.size() * 9 / 10];
    for (double s : boundaries) {
        double peak = 0;
        for (int d = -3; d <= 3; ++d)
            peak =
                std::max(peak, lockstep_test::Novelty(b, static_cast<size_t>(s * 10) + d, kWindow));
        std::fprintf(stderr, "boundary %.0f: %.2f dB (90th %% inside %.2f, max %.2f)\n", s, peak,
                     p90, inside.back());  // DBG
        EXPECT_GT(peak, p90) << "boundary at " << s << " s: " << peak << " dB against " << p90
                             << " dB inside the sections";
    }
}

}  // namespace
