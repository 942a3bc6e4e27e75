// The rasteriser's thread count: chosen from the processors this process may
// run on when the user left LP_NUM_THREADS alone, the user's value otherwise.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/raster_threads.h"

namespace {

// Each test narrows the affinity mask, sets or clears the variable, calls ChooseRasterThreads and
// reads the result back from the environment. The mask and the variable outlive a single test, so
// the fixture records both before the body runs and puts them back afterwards. RunOn picks from
// the processors recorded at the start, not from the current mask, so a later case can widen what
// an earlier one narrowed.
constexpr char kVariable[] = "LP_NUM_THREADS";

// Restores the process's affinity and the variable as a test found them.
class RasterThreadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CPU_ZERO(&saved_);
        ASSERT_EQ(sched_getaffinity(0, sizeof saved_, &saved_), 0);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &saved_))
                allowed_.push_back(cpu);
        // Copied, because a later setenv may invalidate getenv's pointer; an empty optional means
        // the variable was unset, which differs from set but empty.
        if (const char* value = std::getenv(kVariable))
            savedValue_ = value;
    }
    void TearDown() override {
        sched_setaffinity(0, sizeof saved_, &saved_);
        if (savedValue_)
            setenv(kVariable, savedValue_->c_str(), 1);
        else
            unsetenv(kVariable);
    }
    // Runs on the first `count` processors it was allowed.
    bool RunOn(size_t count) {
        if (count > allowed_.size())
            return false;
        cpu_set_t set;
        CPU_ZERO(&set);
        // Allowed processor numbers need not start at 0 or be contiguous: with 2, 5 and 7 allowed,
        // a count of 2 selects 2 and 5.
        for (size_t i = 0; i < count; ++i)
            CPU_SET(allowed_[i], &set);
        return sched_setaffinity(0, sizeof set, &set) == 0;
    }
    static std::string Variable() {
        const char* value = std::getenv(kVariable);
        return value != nullptr ? value : "(unset)";
    }

    cpu_set_t saved_;
    std::vector<int> allowed_;
    std::optional<std::string> savedValue_;
};

TEST_F(RasterThreadsTest, UnsetOrEmptyBecomesOnePerProcessorOfTheAffinityMask) {
    struct Case {
        size_t processors;
        bool emptyRatherThanUnset;
    };
    // Counts ascend, so a machine with two processors still checks the first two cases before the
    // third skips.
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
        if (!RunOn(c.processors))
            GTEST_SKIP() << "fewer than " << c.processors << " processors to run on";
        if (c.emptyRatherThanUnset)
            setenv(kVariable, "", 1);
        else
            unsetenv(kVariable);
        EXPECT_EQ(platform::UsableProcessors(), static_cast<int>(c.processors));
        platform::ChooseRasterThreads();
        EXPECT_EQ(Variable(), std::to_string(c.processors)) << c.processors << " processors";
    }
}

TEST_F(RasterThreadsTest, TheUsersValueIsKept) {
    // With one processor the computed choice would be "1", which none of the values below equals,
    // so an overwrite would show.
    ASSERT_TRUE(RunOn(1));
    for (const char* value : {"0", "2", "7", "15"}) {
        setenv(kVariable, value, 1);
        platform::ChooseRasterThreads();
        EXPECT_EQ(Variable(), value);
    }
}

}  // namespace
