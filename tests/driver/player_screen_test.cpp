// The player on screen, through the real GL layer, with the real clock driven
// by the test (each reading a little later than the one before, as a machine
// that presents slower than the show's 50 frames a second sees it; nothing
// sleeps): the show plays the frames of a run from 0 at its 20 ms step, those
// the presentation missed run unseen, and checkpoints are taken as it passes,
// so that a seek back to a moment already played starts from one of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/files.h"
#include "platform/mmsystem.h"
#include "platform/win32.h"
#include "tests/support/recording_parts.h"

namespace {

// A reading 27 ms after the one before: a frame due at every reading, and
// one of the show's steps missed every few.
constexpr DWORD kReadingStepMs = 27;
DWORD gReading = 0;
DWORD SteppingClock() {
    return gReading += kReadingStepMs;
}

constexpr uint32_t kKeyAtMs = 7500;  // Left: back to 2.5 s
std::vector<uint32_t> gUpdates;      // before the key
bool gPosted = false;
size_t gCheckpointsAtKey = 0;
uint32_t gFirstAfterKey = 0;

void PostLeftOnce(int part, FrameInfo*) {
    if (part != kLetters)
        return;
    if (!gPosted) {
        gUpdates.push_back(gDriver.ElapsedMs);
        if (gDriver.ElapsedMs >= kKeyAtMs) {
            gPosted = true;
            gCheckpointsAtKey = gRun.seek.checkpoints.Count();
            PostMessageA(gDriver.window, WM_KEYDOWN, VK_LEFT, 0);
        }
    } else if (!gRun.catchUp.active && gFirstAfterKey == 0) {
        gFirstAfterKey = gDriver.ElapsedMs;
        PostMessageA(gDriver.window, WM_CLOSE, 0, 0);
    }
}

TEST(PlayerOnScreen, PlaysTheShowsStepsAndSeeksBackFromACheckpointTakenOnTheWay) {
    TemporaryFolder folder;
    RecordingParts parts;
    const std::string saved = platform::DataFolder();
    std::filesystem::create_directories(folder.path() + "/data/sync");
    std::ofstream(folder.path() + "/data/sync/sync.dat") << "1000 0\n0 0\n";
    platform::SetDataFolder(folder.path() + "/data");
    PartUpdateHook() = PostLeftOnce;
    platform::FollowRealClock(SteppingClock);

    RunOptions options;
    options.player = true;
    options.mute = true;
    options.windowed = true;
    testing::internal::CaptureStderr();
    const int status = RunShow(options);
    const std::string err = testing::internal::GetCapturedStderr();

    platform::FollowRealClock(nullptr);
    PartUpdateHook() = nullptr;
    platform::SetDataFolder(saved);
    ASSERT_EQ(status, 0) << err;
    // Every one of the show's steps, once each, in order: those shown and
    // those run unseen between two presentations.
    ASSERT_FALSE(gUpdates.empty());
    for (size_t i = 0; i < gUpdates.size(); ++i)
        ASSERT_EQ(gUpdates[i], 20 * i) << "frame " << i;
    // One as loaded, and one every 2 s played.
    EXPECT_EQ(gCheckpointsAtKey, 1 + kKeyAtMs / 2000);
    EXPECT_EQ(gFirstAfterKey, 2500u);
    EXPECT_NE(err.find("seek: at 2."), std::string::npos) << err;
    EXPECT_NE(err.find("(from 2.000 s:"), std::string::npos) << err;
}

}  // namespace
