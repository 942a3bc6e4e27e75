#include <gtest/gtest.h>

#include "platform/mmsystem.h"

namespace {

TEST(VirtualClock, StartsAtTheGivenReading) {
    platform::UseVirtualClock(0);
    EXPECT_TRUE(platform::IsVirtualClock());
    EXPECT_EQ(timeGetTime(), 0u);
    platform::UseVirtualClock(169500);
    EXPECT_EQ(timeGetTime(), 169500u);
}

TEST(VirtualClock, MovesOnlyWhenAdvanced) {
    platform::UseVirtualClock(1000);
    EXPECT_EQ(timeGetTime(), 1000u);
    EXPECT_EQ(timeGetTime(), 1000u);
    platform::AdvanceVirtualClock(20);
    EXPECT_EQ(timeGetTime(), 1020u);
    platform::AdvanceVirtualClock(0);
    EXPECT_EQ(timeGetTime(), 1020u);
}

TEST(VirtualClock, WrapsLikeTheRealTimer) {
    platform::UseVirtualClock(0xFFFFFFF0u);
    platform::AdvanceVirtualClock(0x20);
    EXPECT_EQ(timeGetTime(), 0x10u);
    // The driver's unsigned difference stays right across the wrap.
    EXPECT_EQ(timeGetTime() - 0xFFFFFFF0u, 0x20u);
}

TEST(RealClock, ReturnsAfterTheVirtualOne) {
    platform::UseVirtualClock(5);
    platform::UseRealClock();
    EXPECT_FALSE(platform::IsVirtualClock());
    DWORD a = timeGetTime();
    DWORD b = timeGetTime();
    // Monotonic: the wrapping difference of two readings in a row is small and
    // never "negative".
    EXPECT_LT(b - a, 1000u);
}

// The clock that lags the sound output: it stands at the moment the lag began
// until the output has caught up, then runs lagMs behind, also across the wrap.
TEST(RealClock, LaggedReadingHoldsThenFollowsBehind) {
    struct Case {
        DWORD now, from, lag, reading;
    };
    const Case cases[] = {
        {1000, 1000, 17, 1000},                       // at the start: held
        {1016, 1000, 17, 1000},                       // still within the lag
        {1017, 1000, 17, 1000},                       // caught up exactly
        {1018, 1000, 17, 1001},                       // then behind by the lag
        {291000, 1000, 17, 290983},                   // to the end of the show
        {5000, 1000, 0, 5000},                        // no lag: the system time
        {0xFFFFFFF8u, 0xFFFFFFF0u, 12, 0xFFFFFFF0u},  // held just before the wrap
        {0x10u, 0xFFFFFFF0u, 12, 0x4u},               // behind across it
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::LaggedReading(c.now, c.from, c.lag), c.reading)
            << c.now << " from " << c.from << " lag " << c.lag;
    // Readings in order never go back, however the lag cuts them.
    DWORD previous = 0;
    for (DWORD now = 990; now < 1100; ++now) {
        const DWORD r = platform::LaggedReading(now, 1000, 40);
        if (now >= 1000) {
            EXPECT_GE(r, previous) << now;
        }
        previous = r;
    }
}

// A clock the real readings follow (the sound heard so far): the change of clock
// and the way back keep the readings where they were, and in between they move
// exactly as the source does.
DWORD gSourceMs = 0;
DWORD SourceMs() {
    return gSourceMs;
}

TEST(RealClock, FollowsAnotherClockWithoutJumps) {
    platform::UseRealClock();
    gSourceMs = 123456;
    const DWORD before = timeGetTime();
    platform::FollowRealClock(SourceMs);
    const DWORD at = timeGetTime();
    EXPECT_LT(at - before, 1000u);
    EXPECT_EQ(timeGetTime(), at) << "a source that stands still holds the clock";
    gSourceMs += 250;
    EXPECT_EQ(timeGetTime(), at + 250);
    gSourceMs = 0xFFFFFFFFu;  // across the source's wrap
    gSourceMs += 2;
    EXPECT_EQ(timeGetTime() - at, 250u + (0x100000001ull - 123456 - 250));
    const DWORD last = timeGetTime();
    platform::FollowRealClock(nullptr);
    EXPECT_LT(timeGetTime() - last, 1000u) << "back on the system clock from the last reading";
}

}  // namespace
