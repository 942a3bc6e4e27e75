// The timeline: which rows run at the edge times, in which order, with which
// PartTime; and RunFrame around it (sync events before the updates, the flip in
// every frame, WM_CLOSE from 290 s on).
#include <gtest/gtest.h>

#include <cmath>

#include "display/display.h"
#include "driver/driver.h"
#include "driver/timeline.h"
#include "platform/mmsystem.h"
#include "platform/win32.h"
#include "tests/support/fake_direct_draw.h"
#include "tests/support/recording_parts.h"

namespace {

// Checks the show's schedule at two levels. The Timeline tests hand times straight to the timeline
// functions and read back what RecordingParts logged, mostly from tables of time against expected
// result. The Frame tests put a fake DirectDraw and a virtual clock under RunFrame and set gDriver
// for each case. The call logs and gDriver are global, so each test or loop pass has to start from
// cleared ones.
struct PartRun {
    const char* part;
    uint32_t sinceStartMs;  // part clock minus the row's start
};

struct EdgeCase {
    // Passed as both the show clock and the part clock, so the two agree in every case of the
    // table.
    uint32_t elapsedMs;
    std::vector<PartRun> runs;  // in order
};

// PartTime by the rule: the millisecond difference times the single-precision
// 0.001, in double, stored as float.
float Expected(uint32_t ms) {
    // The factor is widened only after it was rounded to float, and that error shows in the
    // result: 1500 ms gives about 1.5000001, not 1.5. Multiplying by a double 0.001 would break
    // the exact comparisons below.
    return static_cast<float>(static_cast<double>(ms) * static_cast<double>(0.001f));
}

// Times 1 ms apart pin down that a row's start is inside it and its end is not: at 170999 the
// lattice still runs beside the tunnel, at 171000 the tunnel runs alone.
const EdgeCase kEdges[] = {
    {0, {{"letters", 0}}},
    {30999, {{"letters", 30999}}},
    {31000, {{"title", 0}}},
    {45999, {{"title", 14999}}},
    {46000, {{"psycho", 0}}},
    {100000, {{"metaballs", 0}}},
    {134000, {{"lattice", 0}}},
    {167999, {{"lattice", 33999}}},
    {168000, {{"lattice", 34000}, {"tunnel", 0}}},
    {169500, {{"lattice", 35500}, {"tunnel", 1500}}},
    {170999, {{"lattice", 36999}, {"tunnel", 2999}}},
    {171000, {{"tunnel", 3000}}},
    {210000, {{"tentacles", 0}}},
    {240999, {{"tentacles", 30999}}},
    {241000, {{"tentacles", 31000}, {"finale", 0}}},
    {244999, {{"tentacles", 34999}, {"finale", 3999}}},
    {245000, {{"finale", 4000}}},
    {289999, {{"finale", 48999}}},
    {290000, {}},
    {400000, {}},
};

TEST(Timeline, EdgeTimesRunTheirRowsInOrder) {
    RecordingParts parts;
    for (const EdgeCase& c : kEdges) {
        PartCalls().clear();
        FrameInfo frame{};
        RunTimeline(nullptr, c.elapsedMs, c.elapsedMs, &frame);
        std::vector<std::string> expected;
        for (const PartRun& r : c.runs) {
            expected.push_back(std::string("update ") + r.part);
            expected.push_back(std::string("render ") + r.part);
        }
        EXPECT_EQ(RecordingParts::Sequence(), expected) << "at " << c.elapsedMs << " ms";
        // Counts update calls only, so the nth update is compared with the nth expected run while
        // the renders between them are skipped.
        size_t update = 0;
        for (const PartCall& call : PartCalls()) {
            if (call.what != "update")
                continue;
            // The sequence check above does not stop the test, so a surplus update would otherwise
            // index past the end of runs.
            ASSERT_LT(update, c.runs.size());
            EXPECT_EQ(call.partTime, Expected(c.runs[update].sinceStartMs))
                << c.runs[update].part << " at " << c.elapsedMs;
            // Compares with plain seconds, independently of the formula in Expected. At 48999 ms
            // the float rounding stays below the 1e-5 allowed.
            EXPECT_NEAR(call.partTime, c.runs[update].sinceStartMs / 1000.0, 1e-5);
            ++update;
        }
    }
}

TEST(Timeline, PartTimeCountsFromThePartClock) {
    // The part clock is read 1 ms before the show clock: PartTime runs 1 ms ahead.
    RecordingParts parts;
    FrameInfo frame{};
    RunTimeline(nullptr, 31000, 31001, &frame);
    ASSERT_EQ(PartCalls().size(), 2u);
    EXPECT_EQ(PartCalls()[0].partTime, Expected(1));
    EXPECT_EQ(PartTimeOf(31001, 31000), Expected(1));
    EXPECT_EQ(PartTimeOf(169500, 168000), Expected(1500));
}

TEST(Timeline, AFrameBelongsToTheNewestRowHoldingIt) {
    // Where two rows overlap the one taking over counts (the bench files each
    // frame under it); past the end, no row holds the time.
    struct Case {
        uint32_t ms;
        ShowPartId part;
    };
    // The last case expects kLetters at 290000, the same answer as at time 0, so the result alone
    // cannot tell a caller that the show is over.
    const Case cases[] = {{0, kLetters},      {30999, kLetters},    {31000, kTitle},
                          {167999, kLattice}, {168000, kTunnel},    {170999, kTunnel},
                          {171000, kTunnel},  {240999, kTentacles}, {241000, kFinale},
                          {289999, kFinale},  {290000, kLetters}};
    for (const Case& c : cases)
        EXPECT_EQ(NewestPartAt(c.ms), c.part) << c.ms;
    // Index 4 is the lattice row, which ends at 171000; a row inserted before it would shift the
    // index.
    EXPECT_TRUE(RowHolds(kTimeline[4], 170999));
    EXPECT_FALSE(RowHolds(kTimeline[4], 171000));
}

TEST(Timeline, RowsCoverTheShowWithTheTwoOverlaps) {
    // Every millisecond of the show has one row, or two in the hand-overs.
    for (uint32_t ms = 0; ms < kShowEndMs; ++ms) {
        int rows = 0;
        for (const TimelineRow& row : kTimeline)
            rows += (ms >= row.startMs && ms < row.endMs) ? 1 : 0;
        bool overlap = (ms >= 168000 && ms < 171000) || (ms >= 241000 && ms < 245000);
        // Stops at the first bad millisecond, since one misplaced edge could otherwise report
        // thousands of failures.
        ASSERT_EQ(rows, overlap ? 2 : 1) << ms;
    }
}

class Frame : public ::testing::Test {
  protected:
    // The fake has to be installed before SetupDisplay creates anything through it, and the logs
    // are cleared afterwards so that tests see only their own calls. Tests that leave ShowStartMs
    // alone rely on the fresh DriverState starting at 0, which makes the clock value the show
    // time.
    void SetUp() override {
        ResetFakeWorld();
        SetDirectDrawCreate(FakeDirectDrawCreate);
        ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
        PartCalls().clear();
        World().calls.clear();
        gDriver = DriverState{};
        platform::UseVirtualClock(0);
    }
    // The sync list is freed here because the next SetUp overwrites gDriver without freeing it.
    // Live objects are counted only once the display is released, and leftover messages are
    // drained so that a WM_CLOSE from one test is not counted in another.
    void TearDown() override {
        FreeSyncList(gDriver.SyncList);
        gDriver.SyncList = nullptr;
        ReleaseDisplay();
        SetDirectDrawCreate(nullptr);
        EXPECT_EQ(World().live, 0);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Empties the queue as it counts, so each call reports only what was posted since the previous
    // one.
    static int CloseMessagesWaiting() {
        int count = 0;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            count += msg.message == WM_CLOSE ? 1 : 0;
        return count;
    }
    TemporaryFolder folder_;
    RecordingParts parts_;
};

TEST_F(Frame, ElapsedCountsFromTheShowStart) {
    gDriver.ShowStartMs = 5000;
    gDriver.PartClockStartMs = 4999;
    // The clock reads 36000: 31000 ms since the show start, 31001 since the part clock's, so the
    // title is 1 ms in.
    platform::UseVirtualClock(5000 + 31000);
    RunFrame();
    EXPECT_EQ(gDriver.ElapsedMs, 31000u);
    ASSERT_EQ(RecordingParts::Sequence(),
              (std::vector<std::string>{"update title", "render title"}));
    EXPECT_EQ(PartCalls()[0].partTime, Expected(1));
}

TEST_F(Frame, ClockWrapKeepsElapsedRight) {
    // The clock wraps after 256 ms and then reads 45744; unsigned subtraction of the start still
    // gives 46000.
    gDriver.ShowStartMs = 0xFFFFFF00u;
    gDriver.PartClockStartMs = 0xFFFFFF00u;
    platform::UseVirtualClock(0xFFFFFF00u);
    platform::AdvanceVirtualClock(46000);
    RunFrame();
    EXPECT_EQ(gDriver.ElapsedMs, 46000u);
    EXPECT_EQ(RecordingParts::Sequence({"update"}), std::vector<std::string>{"update psycho"});
}

TEST_F(Frame, SyncEventShowsInTheSameFramesUpdate) {
    AddSyncEvent(&gDriver.SyncList, 50000, 0);
    platform::UseVirtualClock(49999);
    RunFrame();
    ASSERT_EQ(PartCalls().size(), 2u);
    EXPECT_EQ(PartCalls()[0].syncFlags[0], 0);
    platform::UseVirtualClock(50000);
    RunFrame();
    ASSERT_EQ(PartCalls().size(), 4u);
    // Each frame logs an update and a render, so index 2 is the second frame's update.
    EXPECT_EQ(PartCalls()[2].syncFlags[0], 1);
}

TEST_F(Frame, FlagSetDuringOnePartIsSeenByTheNext) {
    // Set at 50 s while the psycho scene (which does not read id 0) runs; the
    // metaballs still see it in their first frame at 100 s.
    AddSyncEvent(&gDriver.SyncList, 50000, 0);
    platform::UseVirtualClock(50000);
    RunFrame();
    platform::UseVirtualClock(100000);
    RunFrame();
    // The last entry is the render; the one before it is the update of the same frame.
    const PartCall& last = PartCalls()[PartCalls().size() - 2];
    ASSERT_EQ(last.part, "metaballs");
    EXPECT_EQ(last.syncFlags[0], 1);
}

TEST_F(Frame, EveryFrameFlipsOnce) {
    // One row, two overlapping rows, the last millisecond of the show, and no row at all.
    for (uint32_t ms : {0u, 169500u, 289999u, 290000u}) {
        World().calls.clear();
        platform::UseVirtualClock(ms);
        RunFrame();
        EXPECT_EQ(CallsStartingWith("Primary.Flip"),
                  std::vector<std::string>{"Primary.Flip null 0x0"})
            << ms;
    }
}

TEST_F(Frame, ShowEndRunsNoPartAndPostsClose) {
    platform::UseVirtualClock(289999);
    RunFrame();
    EXPECT_EQ(CloseMessagesWaiting(), 0);
    PartCalls().clear();
    platform::UseVirtualClock(290000);
    RunFrame();
    EXPECT_TRUE(PartCalls().empty());
    EXPECT_EQ(CloseMessagesWaiting(), 1);
    // Again in every frame until the window is gone.
    platform::UseVirtualClock(290020);
    RunFrame();
    // The check before this frame removed the first message, so this one is new.
    EXPECT_EQ(CloseMessagesWaiting(), 1);
}

TEST_F(Frame, LostSurfaceFromTheFlipRestoresTheSurfaces) {
    World().failCall = "Primary.Flip";
    World().failWith = DDERR_SURFACELOST;
    World().lost = true;
    platform::UseVirtualClock(1000);
    RunFrame();
    // The empty prefix matches every call: the three restores leave room for just one more, the
    // flip.
    EXPECT_EQ(CallsStartingWith("").size(), 4u);
    EXPECT_EQ(CallsStartingWith("Primary.Restore").size(), 1u);
    EXPECT_EQ(CallsStartingWith("BackBuffer.Restore").size(), 1u);
    EXPECT_EQ(CallsStartingWith("ZBuffer.Restore").size(), 1u);
}

TEST_F(Frame, OtherFlipFailuresAreIgnored) {
    World().failCall = "Primary.Flip";
    World().failWith = DDERR_WASSTILLDRAWING;
    // The surfaces stay marked lost, so only the error code can be what keeps RunFrame from
    // restoring them.
    World().lost = true;
    platform::UseVirtualClock(1000);
    EXPECT_EQ(RunFrame(), 0);
    EXPECT_TRUE(CallsStartingWith("Primary.Restore").empty());
}

}  // namespace
