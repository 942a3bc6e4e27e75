#include "math/random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The same recipe written with 64-bit arithmetic and an explicit modulus.
int Reference(uint64_t* state) {
    *state = (*state * 214013ull + 2531011ull) % 4294967296ull;
    return static_cast<int>((*state / 65536ull) % 32768ull);
}

TEST(StandardRandom, FollowsTheClassicRecipeFromSeedOne) {
    ResetStandardRandom();
    EXPECT_EQ(StandardRandom(), 41);
    EXPECT_EQ(StandardRandom(), 18467);
    EXPECT_EQ(StandardRandom(), 6334);
    ResetStandardRandom(1);
    uint64_t state = 1;
    for (int n = 0; n < 100000; ++n) {
        ASSERT_EQ(StandardRandom(), Reference(&state)) << "draw " << n;
    }
}

TEST(StandardRandom, OtherSeedsAndRange) {
    const uint32_t seeds[] = {0u, 2u, 12345u, 0xFFFFFFFFu};
    for (uint32_t seed : seeds) {
        ResetStandardRandom(seed);
        uint64_t state = seed;
        int highest = 0;
        for (int n = 0; n < 20000; ++n) {
            const int v = StandardRandom();
            ASSERT_EQ(v, Reference(&state));
            ASSERT_GE(v, 0);
            ASSERT_LE(v, kStandardRandomMax);
            highest = v > highest ? v : highest;
        }
        EXPECT_GT(highest, 32000);
    }
    ResetStandardRandom();
}

}  // namespace
