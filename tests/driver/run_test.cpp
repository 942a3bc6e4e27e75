// Whole runs of the driver in this process, on the real window and message queue
// with a recording DirectDraw and recording parts: minimise and restore, a failed
// first set-up, and stills read back from the back buffer.
#include <gtest/gtest.h>

#include <png.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "display/display.h"
#include "driver/driver.h"
#include "platform/files.h"
#include "platform/mmsystem.h"
#include "platform/win32.h"
#include "tests/support/fake_direct_draw.h"
#include "tests/support/fresh_reports.h"
#include "tests/support/recording_parts.h"

namespace {

int LogLines() {
    std::ifstream in(kDisplayLogPath);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

class Run : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFakeWorld();
        World().backBufferPixels.assign(640 * 480, 0);
        SetDirectDrawCreate(FakeDirectDrawCreate);
        savedDataFolder_ = platform::DataFolder();
    }
    void TearDown() override {
        platform::SetDataFolder(savedDataFolder_);
        SetDirectDrawCreate(nullptr);
        EXPECT_EQ(World().live, 0) << "display objects leaked";
        EXPECT_EQ(gDriver.SyncList, nullptr);
        EXPECT_EQ(gDriver.stream, nullptr);
    }
    static RunOptions Stills(std::vector<uint32_t> times, const std::string& out) {
        RunOptions options;
        options.kind = RunKind::kStills;
        options.stillTimesMs = std::move(times);
        options.outDir = out;
        return options;
    }
    TemporaryFolder folder_;
    RecordingParts parts_;
    std::string savedDataFolder_;
};

std::string CaptureRun(const RunOptions& options, int* result) {
    testing::internal::CaptureStderr();
    *result = RunShow(options);
    return testing::internal::GetCapturedStderr();
}

int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Minimises and restores twice from inside the first frame, with paint messages
// while minimised.
bool gMinimisedTwice = false;
void MinimiseAndRestoreTwice(int part, FrameInfo*) {
    if (gMinimisedTwice || part != kLetters)
        return;
    gMinimisedTwice = true;
    for (int round = 0; round < 2; ++round) {
        PostMessageA(gDriver.window, WM_SIZE, SIZE_MINIMIZED, 0);
        PostMessageA(gDriver.window, WM_PAINT, 0, 0);
        PostMessageA(gDriver.window, WM_SIZE, SIZE_RESTORED, (480 << 16) | 640);
    }
}

// A signal while the window is minimised, where no frame runs to see it: the
// wait for messages ends, and so does the run, with the signal's status.
TEST_F(Run, SignalWhileMinimisedEndsTheRun) {
    PartUpdateHook() = [](int part, FrameInfo*) {
        if (part != kLetters)
            return;
        PartUpdateHook() = nullptr;
        PostMessageA(gDriver.window, WM_SIZE, SIZE_MINIMIZED, 0);
    };
    // The signal comes once the window is minimised, from outside the loop.
    std::atomic<bool> sent{false};
    std::thread sender([&sent] {
        for (int i = 0; i < 20000 && !sent; ++i) {
            if (gDriver.window && gDriver.DisplayReady && !gDriver.Active) {
                kill(getpid(), SIGTERM);
                sent = true;
            }
            usleep(1000);
        }
    });
    // Without a way out of the wait the run would never end: the alarm's
    // default action then ends the test program, failing it.
    alarm(60);
    int result = 0;
    const std::string err = CaptureRun(Stills({200}, folder_.path() + "/out"), &result);
    alarm(0);
    sent = true;
    sender.join();
    EXPECT_EQ(result, 128 + SIGTERM);
    EXPECT_EQ(err, "lockstep: stills: interrupted by SIGTERM after 0 of 1 frames\n");
}

TEST_F(Run, MinimiseAndRestoreReloadEverythingTwice) {
    gMinimisedTwice = false;
    PartUpdateHook() = MinimiseAndRestoreTwice;
    ASSERT_EQ(RunShow(Stills({200}, folder_.path() + "/out")), 0);

    // Each set-up: the loading screen, then all eight loads.
    std::vector<std::string> kinds = RecordingParts::Sequence({"loading screen", "load"});
    ASSERT_EQ(kinds.size(), 27u);
    for (int setup = 0; setup < 3; ++setup) {
        EXPECT_EQ(kinds[setup * 9], "loading screen") << setup;
        EXPECT_EQ(kinds[setup * 9 + 1], "load finale") << setup;
        EXPECT_EQ(kinds[setup * 9 + 8], "load metaballs") << setup;
    }
    // Releases: before the first set-up, before each rebuild, and at the end.
    EXPECT_EQ(RecordingParts::Sequence({"release"}).size(), 32u);

    // Nothing is drawn while minimised: after the first frame's update, the next
    // update comes only after the third set-up's loads.
    std::vector<std::string> all = RecordingParts::Sequence();
    auto firstUpdate = std::find(all.begin(), all.end(), "update letters");
    ASSERT_NE(firstUpdate, all.end());
    auto nextUpdate = std::find(firstUpdate + 1, all.end(), "update letters");
    ASSERT_NE(nextUpdate, all.end());
    EXPECT_EQ(std::count(firstUpdate, nextUpdate, "loading screen"), 2);
    EXPECT_EQ(*(nextUpdate - 1), "load metaballs");

    // The set-up log was rewritten by the last set-up.
    EXPECT_EQ(LogLines(), 10);
    EXPECT_EQ(gDriver.Active, 1);
}

TEST_F(Run, AFrameAfterAStillsRunIsAPlainFrame) {
    ASSERT_EQ(RunShow(Stills({0}, folder_.path() + "/out")), 0);
    ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
    World().calls.clear();
    gDriver = DriverState{};
    platform::UseVirtualClock(1000);
    RunFrame();
    // No still is due any more, and nothing asks the show to close.
    int closes = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        closes += msg.message == WM_CLOSE ? 1 : 0;
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(std::count(World().calls.begin(), World().calls.end(), "BackBuffer.Lock 0x11"), 0);
    ReleaseDisplay();
}

TEST_F(Run, FailedRebuildEndsTheShow) {
    PartUpdateHook() = [](int part, FrameInfo*) {
        if (part != kLetters)
            return;
        World().failCall = "Direct3D.CreateDevice";
        PostMessageA(gDriver.window, WM_SIZE, SIZE_MINIMIZED, 0);
        PostMessageA(gDriver.window, WM_SIZE, SIZE_RESTORED, 0);
    };
    // The one still is written in the first frame, so the status comes from the
    // rebuild alone.
    int result = 0;
    const std::string err = CaptureRun(Stills({0}, folder_.path() + "/out"), &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(err.find("not written"), std::string::npos) << err;
    EXPECT_NE(err.find("lockstep: display: the rebuild after a restore failed"), std::string::npos)
        << err;
    EXPECT_EQ(LogLines(), 8);
}

// MPEG-1 layer III frames of silence (see the sound tests).
void WriteSilentMp3(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 40; ++i) {
        unsigned char frame[417] = {0xFF, 0xFB, 0x90, 0xC4};
        std::fwrite(frame, 1, sizeof frame, f);
    }
    std::fclose(f);
}

TEST_F(Run, FailedFirstSetupExitsNonZeroWithOneLine) {
    std::filesystem::create_directories(folder_.path() + "/data/muzik");
    std::filesystem::create_directories(folder_.path() + "/data/sync");
    WriteSilentMp3(folder_.path() + "/data/muzik/turb.mp3");
    std::ofstream(folder_.path() + "/data/sync/sync.dat") << "1000 0\n0 0\n";
    platform::SetDataFolder(folder_.path() + "/data");
    World().failCall = "Direct3D.CreateDevice";
    int result = 0;
    std::string err = CaptureRun(RunOptions{}, &result);
    EXPECT_NE(result, 0);
    EXPECT_EQ(LineCount(err), 1) << err;
    EXPECT_NE(err.find("lockstep: display: the set-up failed"), std::string::npos) << err;
    EXPECT_EQ(LogLines(), 8) << "log.txt shows how far set-up came";
    EXPECT_TRUE(RecordingParts::Sequence({"load"}).empty());
}

TEST_F(Run, MissingMusicExitsNonZeroWithOneLine) {
    // The sync file makes it the show's folder; only the music is missing.
    std::filesystem::create_directories(folder_.path() + "/data/sync");
    std::ofstream(folder_.path() + "/data/sync/sync.dat") << "1000 0\n0 0\n";
    platform::SetDataFolder(folder_.path() + "/data");
    int result = 0;
    std::string err = CaptureRun(RunOptions{}, &result);
    EXPECT_NE(result, 0);
    EXPECT_EQ(LineCount(err), 1) << err;
    EXPECT_NE(err.find("/data/muzik/turb.mp3: no music stream"), std::string::npos) << err;
    EXPECT_TRUE(World().calls.empty()) << "no display set-up without music";
}

TEST_F(Run, StillsAreTheBackBufferAsRgb) {
    // A pattern of X8R8G8B8 words: red from x, green from y, blue constant.
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x)
            World().backBufferPixels[y * 640 + x] =
                0xFF000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | 0x5A;
    std::string out = folder_.path() + "/stills";
    ASSERT_EQ(RunShow(Stills({60, 0, 60}, out)), 0);

    for (const char* name : {"/frame_000000000.png", "/frame_000000060.png"}) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (out + name).c_str())) << name;
        EXPECT_EQ(image.width, 640u);
        EXPECT_EQ(image.height, 480u);
        EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "RGB without alpha";
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        for (uint32_t y : {0u, 1u, 300u, 479u})
            for (uint32_t x : {0u, 7u, 255u, 256u, 639u}) {
                const uint8_t* p = &rgb[(y * 640 + x) * 3];
                EXPECT_EQ(p[0], x & 0xFF) << x << "," << y;
                EXPECT_EQ(p[1], y & 0xFF) << x << "," << y;
                EXPECT_EQ(p[2], 0x5A) << x << "," << y;
            }
    }
    // The back buffer is read after the parts drew and before the flip.
    auto& calls = World().calls;
    auto lock = std::find(calls.begin(), calls.end(), "BackBuffer.Lock 0x11");
    ASSERT_NE(lock, calls.end());
    auto flip = std::find(lock, calls.end(), "Primary.Flip null 0x0");
    EXPECT_NE(flip, calls.end());
    EXPECT_EQ(std::find(lock, flip, "BackBuffer.Unlock") == flip, false);
}

TEST_F(Run, StillsRunRendersEveryFrameOnTheVirtualClock) {
    std::string out = folder_.path() + "/stills";
    RunOptions options = Stills({1000}, out);
    options.stepMs = 20;
    ASSERT_EQ(RunShow(options), 0);
    // Frames at 0, 20, ..., 1000 ms: 51 updates of the first part, each rendered.
    std::vector<std::string> updates = RecordingParts::Sequence({"update"});
    EXPECT_EQ(updates.size(), 51u);
    EXPECT_EQ(RecordingParts::Sequence({"render"}).size(), 51u);
    float last = -1;
    for (const PartCall& c : PartCalls())
        if (c.what == "update") {
            EXPECT_GT(c.partTime, last);
            last = c.partTime;
        }
    EXPECT_FLOAT_EQ(last, 1.0f);
    EXPECT_TRUE(std::filesystem::exists(out + "/frame_000001000.png"));
}

TEST_F(Run, StillsThroughTheHandOverRunBothParts) {
    RunOptions options = Stills({169500}, folder_.path() + "/stills");
    options.stepMs = 500;
    ASSERT_EQ(RunShow(options), 0);
    std::vector<std::string> updates = RecordingParts::Sequence({"update"});
    ASSERT_GE(updates.size(), 2u);
    // The last frame (169.5 s) updates the lattice, then the tunnel.
    EXPECT_EQ(updates[updates.size() - 2], "update lattice");
    EXPECT_EQ(updates.back(), "update tunnel");
}

}  // namespace
