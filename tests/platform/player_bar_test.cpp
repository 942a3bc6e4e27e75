// The player's bar as the platform composes it: the strip filled up to where
// the show stands, a gap at each segment's start, the lettering on its row.
#include "platform/player_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/bar_font.h"

namespace {

using platform::DrawPlayerBar;
using platform::PlayerBar;
using platform::PlayerBarRows;

constexpr long kWidth = 640, kHeight = 480;

uint32_t At(const std::vector<uint32_t>& pixels, long x, long y) {
    return pixels[static_cast<size_t>(y * kWidth + x)];
}

// The strip's middle row: the first row, from the top, holding a played or
// to-come pixel.
long StripRow(const std::vector<uint32_t>& pixels) {
    for (long y = 0; y < PlayerBarRows(kHeight); ++y)
        for (long x = 0; x < kWidth; ++x)
            if (At(pixels, x, y) == platform::kBarPlayed ||
                At(pixels, x, y) == platform::kBarToCome)
                return y + 1;
    return -1;
}

TEST(PlayerBar, TheStripIsFilledUpToWhereTheShowStandsWithAGapAtEachSegment) {
    for (double played : {0.0, 0.25, 0.5, 1.0}) {
        SCOPED_TRACE(played);
        PlayerBar bar;
        bar.played = played;
        bar.segmentStarts = {0.4};
        const std::vector<uint32_t> pixels = DrawPlayerBar(bar, kWidth, kHeight);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * PlayerBarRows(kHeight)));
        const long y = StripRow(pixels);
        ASSERT_GE(y, 0);
        long first = -1, last = -1, lastPlayed = -1;
        for (long x = 0; x < kWidth; ++x) {
            const uint32_t p = At(pixels, x, y);
            if (p != platform::kBarPlayed && p != platform::kBarToCome)
                continue;
            if (first < 0)
                first = x;
            last = x;
            if (p == platform::kBarPlayed)
                lastPlayed = x;
        }
        ASSERT_GT(last, first);
        const double span = static_cast<double>(last + 1 - first);
        const double filled = lastPlayed < 0 ? 0.0 : (lastPlayed + 1 - first) / span;
        EXPECT_NEAR(filled, played, 0.01);
        // The one segment start is a gap at 40 % of the way.
        EXPECT_EQ(At(pixels, first + static_cast<long>(0.4 * span), y), platform::kBarBackground);
        EXPECT_NE(At(pixels, first + static_cast<long>(0.3 * span), y), platform::kBarBackground);
    }
}

TEST(PlayerBar, LetteringAtEitherEndOnlyWhereThereIsText) {
    auto lettered = [](const PlayerBar& bar, long from, long to) {
        const std::vector<uint32_t> pixels = DrawPlayerBar(bar, kWidth, kHeight);
        for (long y = 0; y < PlayerBarRows(kHeight); ++y)
            for (long x = from; x < to; ++x)
                if (At(pixels, x, y) == platform::kBarText)
                    return true;
        return false;
    };
    PlayerBar plain;
    EXPECT_FALSE(lettered(plain, 0, kWidth));
    PlayerBar left;
    left.left = "1:00";
    EXPECT_TRUE(lettered(left, 0, kWidth / 4));
    EXPECT_FALSE(lettered(left, kWidth / 4, kWidth));
    PlayerBar right;
    right.right = "paused";
    EXPECT_FALSE(lettered(right, 0, kWidth * 3 / 4));
    EXPECT_TRUE(lettered(right, kWidth * 3 / 4, kWidth));
    // Small letters are the capitals; a sign the font lacks is a space.
    EXPECT_EQ(platform::BarGlyph('p'), platform::BarGlyph('P'));
    for (int row = 0; row < platform::kGlyphHeight; ++row)
        EXPECT_EQ(platform::BarGlyph('#')[row], 0);
}

}  // namespace
