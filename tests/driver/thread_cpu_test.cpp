#include "driver/thread_cpu.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "driver/bench.h"

namespace {

double OwnCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// A thread under a given name that, once told, keeps a processor busy for
// busyMs of its own time, then waits to be let go (a thread that ended has no
// counts left to read).
struct BusyThread {
    std::atomic<int> stage{0};  // 0 named, 1 go, 2 done, 3 let go
    std::thread thread;

    BusyThread(const char* name, double busyMs) {
        thread = std::thread([this, name, busyMs] {
            pthread_setname_np(pthread_self(), name);
            stage = 0;
            while (stage.load() < 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const double start = OwnCpuMs();
            while (OwnCpuMs() - start < busyMs) {
            }
            stage = 2;
            while (stage.load() < 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    ~BusyThread() {
        stage = 3;
        thread.join();
    }
};

}  // namespace

// Only the rasteriser's threads are summed as the rasteriser's: a thread of
// another name that works as hard is left out.
TEST(ThreadCpu, SumsTheRasterisersThreadsAlone) {
    constexpr double kBusyMs = 40;
    BusyThread raster0("llvmpipe-0", kBusyMs), raster1("llvmpipe-1", kBusyMs);
    BusyThread other("lockstep:disk", kBusyMs * 4);
    // The names are set by the threads themselves.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ThreadCpu watch;
    ASSERT_TRUE(WatchThreads(&watch));
    EXPECT_EQ(watch.rasterCount, 2);
    const ThreadCpuReading before = ReadThreadCpu(watch);
    for (BusyThread* t : {&raster0, &raster1, &other})
        t->stage = 1;
    for (BusyThread* t : {&raster0, &raster1, &other})
        while (t->stage.load() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const ThreadCpuReading after = ReadThreadCpu(watch);
    const double raster = after.rasterMs - before.rasterMs;
    EXPECT_GE(raster, 2 * kBusyMs - 1);
    EXPECT_LT(raster, 2 * kBusyMs + kBusyMs) << "another thread's time counted";
    EXPECT_LT(after.mainMs - before.mainMs, kBusyMs * 4) << "the main thread only waited";
    UnwatchThreads(&watch);
    EXPECT_EQ(watch.rasterCount, 0);
}

TEST(ThreadCpu, ReadsTheKernelsTwoTimesAndNothingElse) {
    const struct {
        const char* text;
        bool read;
        double runMs, queuedMs;
    } cases[] = {
        {"123456789 5000000 6\n", true, 123.456789, 5},
        {"0 0 0\n", true, 0, 0},
        {"", false, 0, 0},
        {"7", false, 0, 0},
        {"x 1 2", false, 0, 0},
        {"-5 1 2", false, 0, 0},
        {"1 -2 3", false, 0, 0},
        {"99999999999999999999999 1 2", false, 0, 0},
    };
    for (const auto& c : cases) {
        double run = -1, queued = -1;
        EXPECT_EQ(ParseSchedstat(c.text, &run, &queued), c.read) << "'" << c.text << "'";
        EXPECT_DOUBLE_EQ(run, c.runMs) << "'" << c.text << "'";
        EXPECT_DOUBLE_EQ(queued, c.queuedMs) << "'" << c.text << "'";
    }
}

// The busy floor is whichever side of the hand-over was the longer.
TEST(ThreadCpu, BusyFloorIsTheLongerSide) {
    const struct {
        double main, raster;
        int threads;
        double floor;
    } cases[] = {
        {3, 8, 2, 4},  // the rasteriser's share
        {5, 8, 2, 5},  // the main thread
        {3, 8, 0, 3},  // no rasteriser threads: all on the main thread
        {1, 9, 3, 3},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(BusyFloorMs(c.main, c.raster, c.threads), c.floor)
            << c.main << " " << c.raster << " " << c.threads;
}
