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

}  // namespace
