// The generated music: its length and format as decoded, and its loudness over
// time (never silent before the fade, a calm intro, an ending that fades).
#include <gtest/gtest.h>

#include "tests/content/music_decode.h"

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

}  // namespace
