// Whole runs of the driver in this process with a recording DirectDraw and
// recording parts: recordings on their frame clock, interrupted recordings, and
// runs that start later than 0.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "display/display.h"
#include "driver/driver.h"
#include "driver/encoding_preset.h"
#include "platform/files.h"
#include "platform/fmod.h"
#include "platform/win32.h"
#include "tests/support/fake_direct_draw.h"
#include "tests/support/recording_parts.h"
#include "tests/support/video_file.h"

namespace {

namespace fs = std::filesystem;

// MPEG-1 layer III frames of silence (see the sound tests), about a second.
void WriteSilentMusic(const std::string& dataFolder) {
    fs::create_directories(dataFolder + "/muzik");
    std::FILE* f = std::fopen((dataFolder + "/muzik/turb.mp3").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 40; ++i) {
        unsigned char frame[417] = {0xFF, 0xFB, 0x90, 0xC4};
        std::fwrite(frame, 1, sizeof frame, f);
    }
    std::fclose(f);
}

class LaterStartRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFakeWorld();
        World().backBufferPixels.assign(640 * 480, 0xFF336699u);
        SetDirectDrawCreate(FakeDirectDrawCreate);
        PartUpdateHook() = nullptr;
    }
    void TearDown() override {
        PartUpdateHook() = nullptr;
        SetDirectDrawCreate(nullptr);
        EXPECT_EQ(World().live, 0) << "display objects leaked";
        EXPECT_EQ(gDriver.stream, nullptr);
    }
    RunOptions Record(uint32_t fps, uint32_t fromMs, uint32_t toMs) {
        WriteSilentMusic(folder_.path() + "/data");
        platform::SetDataFolder(folder_.path() + "/data");
        RunOptions options;
        options.kind = RunKind::kRecord;
        options.recordPath = folder_.path() + "/show.mp4";
        options.framesPerSecond = fps;
        options.fromMs = fromMs;
        options.toMs = toMs;
        return options;
    }
    static std::vector<PartCall> Calls(const std::string& what, const std::string& part) {
        std::vector<PartCall> found;
        for (const PartCall& c : PartCalls())
            if (c.what == what && c.part == part)
                found.push_back(c);
        return found;
    }
    TemporaryFolder folder_;
    RecordingParts parts_;
};

TEST_F(LaterStartRun, RecordingShowsEveryFrameAtItsOwnTimeWithItsSound) {
    struct Case {
        uint32_t fps;
        size_t frames;  // in [0, 0.5) s
    };
    for (const Case& c : {Case{60, 30}, Case{7, 4}, Case{120, 60}}) {
        SCOPED_TRACE(c.fps);
        PartCalls().clear();
        ASSERT_EQ(RunShow(Record(c.fps, 0, 500)), 0);
        // Frame k at k x 1000 / fps ms, rounded to the clock's whole ms: 0, 17,
        // 33, 50, ... at 60 fps; none doubled, none left out.
        const std::vector<PartCall> updates = Calls("update", "letters");
        ASSERT_EQ(updates.size(), c.frames);
        EXPECT_EQ(Calls("render", "letters").size(), c.frames);
        for (size_t k = 0; k < updates.size(); ++k)
            EXPECT_FLOAT_EQ(updates[k].partTime, float(std::llround(k * 1000.0 / c.fps) * 0.001))
                << k;
        EXPECT_FALSE(fs::exists(folder_.path() + "/show.mp4.part"));
        test_support::VideoFile video = test_support::ReadVideoFile(folder_.path() + "/show.mp4");
        ASSERT_TRUE(video.error.empty()) << video.error;
        EXPECT_EQ(video.frames.size(), c.frames);
        // The sound covers the cut exactly, whatever the frames' rounding.
        EXPECT_NEAR(video.soundStreamSeconds, 0.5, 0.001);
        EXPECT_GE(video.SoundSeconds(), 0.5);
        EXPECT_LT(video.SoundSeconds(), 0.5 + 1024.0 / kRecordSampleRate);
        ASSERT_FALSE(video.frames.empty());
        const uint8_t* p = &video.frames[0][(240 * 640 + 320) * 3];
        EXPECT_NEAR(p[0], 0x33, 3);
        EXPECT_NEAR(p[1], 0x66, 3);
        EXPECT_NEAR(p[2], 0x99, 3);
    }
}

TEST_F(LaterStartRun, InterruptedRecordingLeavesNoFile) {
    PartUpdateHook() = [](int part, FrameInfo* frame) {
        if (part == kLetters && frame->PartTime >= 0.2f)
            std::raise(SIGINT);
    };
    testing::internal::CaptureStderr();
    const int result = RunShow(Record(25, 0, 2000));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 130);
    EXPECT_NE(err.find("interrupted"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(folder_.path() + "/show.mp4"));
    EXPECT_FALSE(fs::exists(folder_.path() + "/show.mp4.part"));
    // Frames stopped at the interrupt, and the display was released as usual.
    EXPECT_LT(Calls("update", "letters").size(), 10u);
    EXPECT_EQ(Calls("release", "letters").size(), 2u);
}

TEST_F(LaterStartRun, StillsFromLaterUpdateEveryFrameAndRenderOnlyWhatCarriesOver) {
    RunOptions options;
    options.kind = RunKind::kStills;
    options.stillTimesMs = {169500};
    options.outDir = folder_.path() + "/stills";
    options.fromMs = 169500;
    ASSERT_EQ(RunShow(options), 0);
    // Every frame on the way at the usual 20 ms: 1550 of the letters' 31 s.
    EXPECT_EQ(Calls("update", "letters").size(), 1550u);
    EXPECT_TRUE(Calls("render", "letters").empty());
    EXPECT_TRUE(Calls("render", "psycho").empty());
    // Renders begin a second before the box lattice, whose frames the tunnel
    // draws into: the metaballs' last 50 frames, then every frame.
    EXPECT_EQ(Calls("render", "metaballs").size(), 50u);
    const std::vector<PartCall>& all = PartCalls();
    auto firstRender =
        std::find_if(all.begin(), all.end(), [](const PartCall& c) { return c.what == "render"; });
    ASSERT_NE(firstRender, all.end());
    ASSERT_NE(firstRender, all.begin());
    EXPECT_EQ((firstRender - 1)->part, "metaballs");
    EXPECT_FLOAT_EQ((firstRender - 1)->partTime, 33.0f);
    EXPECT_EQ(Calls("render", "lattice").size(), Calls("update", "lattice").size());
    EXPECT_EQ(Calls("render", "tunnel").size(), Calls("update", "tunnel").size());
    EXPECT_FLOAT_EQ(Calls("update", "tunnel").back().partTime, 1.5f);
    // Nothing was presented on the way: one flip, for the one still.
    EXPECT_EQ(CallsStartingWith("Primary.Flip").size(), 1u);
    EXPECT_TRUE(fs::exists(folder_.path() + "/stills/frame_000169500.png"));
}

TEST_F(LaterStartRun, RunOnScreenStartsAtItsTimeWithTheMusicThere) {
    const char* data = std::getenv("LOCKSTEP_DATA");
    ASSERT_NE(data, nullptr) << "the tests run with the generated data folder";
    platform::SetDataFolder(data);
    static int musicMs = -1;
    static float firstShown = -1;
    // The first update after the unseen frames ends the run.
    PartUpdateHook() = [](int part, FrameInfo* frame) {
        if (part != kTentacles || frame->PartTime < 2.0f || firstShown >= 0)
            return;
        firstShown = frame->PartTime;
        musicMs = FSOUND_Stream_GetTime(gDriver.stream);
        PostMessageA(gDriver.window, WM_CLOSE, 0, 0);
    };
    RunOptions options;
    options.fromMs = 212000;
    ASSERT_EQ(RunShow(options), 0);
    // The clock runs from 212 s, give or take the time the first frame took.
    EXPECT_GE(firstShown, 2.0f);
    EXPECT_LT(firstShown, 3.0f);
    EXPECT_GE(musicMs, 212000);
    EXPECT_LT(musicMs, 213000);
    // The tentacles' trail needs their frames since 210 s; nothing before
    // 209 s was drawn, and none of the unseen frames was presented.
    EXPECT_TRUE(Calls("render", "lattice").empty());
    EXPECT_EQ(Calls("render", "tunnel").size(), 50u);
    const size_t shownFrames = Calls("render", "tentacles").size() - 100;
    EXPECT_EQ(CallsStartingWith("Primary.Flip").size(), shownFrames);
}

}  // namespace
