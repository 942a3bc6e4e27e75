// The player's keys: what each asks for, and what a run does with them when
// they come through the message loop (posted from inside a frame, as a viewer's
// key would arrive), with and without --player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "driver/driver.h"
#include "driver/player_keys.h"
#include "platform/files.h"
#include "platform/win32.h"
#include "tests/support/fake_direct_draw.h"
#include "tests/support/recording_parts.h"

namespace {

struct KeyCase {
    WPARAM key;
    uint32_t nowMs;
    bool paused;
    PlayerAction action;
    uint32_t targetMs;
};

TEST(PlayerKeys, EachKeyAsksForWhatVideoPlayersDo) {
    const KeyCase cases[] = {
        {VK_SPACE, 1000, false, PlayerAction::kTogglePause, 1000},
        {VK_RIGHT, 1000, false, PlayerAction::kSeek, 6000},
        {VK_LEFT, 7000, false, PlayerAction::kSeek, 2000},
        {VK_LEFT, 3000, false, PlayerAction::kSeek, 0},  // not before the start
        {VK_UP, 100000, false, PlayerAction::kSeek, 130000},
        {VK_DOWN, 100000, false, PlayerAction::kSeek, 70000},
        {VK_UP, 280000, false, PlayerAction::kSeek, 289980},  // the last frame
        {VK_PRIOR, 150000, false, PlayerAction::kSeek, 134000},
        {VK_PRIOR, 134500, false, PlayerAction::kSeek, 100000},  // just begun: the one before
        {VK_PRIOR, 169000, false, PlayerAction::kSeek, 168000},  // the tunnel over the lattice
        {VK_NEXT, 150000, false, PlayerAction::kSeek, 168000},
        {VK_NEXT, 241000, false, PlayerAction::kNone, 0},  // no part after the finale
        {VK_HOME, 200000, false, PlayerAction::kSeek, 0},
        {VK_OEM_PERIOD, 5000, true, PlayerAction::kSeek, 5020},
        {VK_OEM_COMMA, 5000, true, PlayerAction::kSeek, 4980},
        {VK_OEM_PERIOD, 5000, false, PlayerAction::kNone, 0},  // steps only while paused
        {VK_OEM_COMMA, 5000, false, PlayerAction::kNone, 0},
        {VK_ESCAPE, 5000, false, PlayerAction::kNone, 0},
        {'A', 5000, true, PlayerAction::kNone, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " at " << c.nowMs);
        const PlayerKey asked = PlayerKeyAt(c.key, c.nowMs, c.paused);
        EXPECT_EQ(asked.action, c.action);
        if (c.action == PlayerAction::kSeek) {
            EXPECT_EQ(asked.targetMs, c.targetMs);
        }
    }
}

// The keys (or a host's seek messages) posted from inside the frame at
// kKeysAtMs; the show times of the frames after it that are seen (not those run
// unseen on the way to a seek's target).
constexpr uint32_t kKeysAtMs = 3000;
struct Posted {
    UINT message;
    WPARAM wParam;
    Posted(WPARAM key) : message(WM_KEYDOWN), wParam(key) {}  // NOLINT: a key reads as one
    Posted(UINT m, WPARAM w) : message(m), wParam(w) {}
};
Posted SeekBar(uint32_t ms) {
    return {kPlayerSeekMessage, ms};
}
std::vector<Posted> gKeys;
bool gPosted = false;
std::vector<uint32_t> gUpdatesAfter;

void PostKeysOnce(int part, FrameInfo*) {
    if (part != kLetters)
        return;
    if (gPosted) {
        if (!gRun.catchUp.active)
            gUpdatesAfter.push_back(gDriver.ElapsedMs);
        return;
    }
    if (gDriver.ElapsedMs != kKeysAtMs)
        return;
    gPosted = true;
    for (const Posted& key : gKeys)
        PostMessageA(gDriver.window, key.message, key.wParam, 0);
}

class PlayerRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFakeWorld();
        World().backBufferPixels.assign(640 * 480, 0);
        SetDirectDrawCreate(FakeDirectDrawCreate);
        PartUpdateHook() = PostKeysOnce;
        savedDataFolder_ = platform::DataFolder();
        std::filesystem::create_directories(folder_.path() + "/data/sync");
        std::ofstream(folder_.path() + "/data/sync/sync.dat") << "1000 0\n0 0\n";
        platform::SetDataFolder(folder_.path() + "/data");
    }
    void TearDown() override {
        PartUpdateHook() = nullptr;
        platform::SetDataFolder(savedDataFolder_);
        SetDirectDrawCreate(nullptr);
        EXPECT_EQ(World().live, 0) << "display objects leaked";
    }
    // A stills run on the virtual clock, up to a still at 4 s, with the keys
    // posted at 3 s; the show times of the frames that follow them.
    std::vector<uint32_t> FramesAfter(std::vector<Posted> keys, bool player) {
        gKeys = std::move(keys);
        gPosted = false;
        gUpdatesAfter.clear();
        RunOptions options;
        options.kind = RunKind::kStills;
        options.stillTimesMs = {4000};
        options.outDir = folder_.path() + "/out";
        options.player = player;
        testing::internal::CaptureStderr();
        const int status = RunShow(options);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0) << err;
        return gUpdatesAfter;
    }
    TemporaryFolder folder_;
    RecordingParts parts_;
    std::string savedDataFolder_;
};

struct RunCase {
    std::vector<Posted> keys;
    uint32_t nextMs;  // the frame after the keys, with --player
};

TEST_F(PlayerRun, PostedKeysMoveTheShowOnlyWithThePlayer) {
    const RunCase cases[] = {
        {{VK_LEFT}, 0},                                            // back to the start
        {{VK_HOME}, 0},                                            //
        {{VK_SPACE, VK_OEM_COMMA, VK_OEM_COMMA, VK_SPACE}, 2960},  // two frames back
        {{VK_SPACE, VK_OEM_PERIOD, VK_SPACE}, 3020},               // one on
        {{VK_SPACE, VK_SPACE}, 3000},                 // resumes at the frame it paused on
        {{SeekBar(1234)}, 1240},                      // a seek bar's time, on the show's step
        {{VK_SPACE, SeekBar(2000), VK_SPACE}, 2000},  // paused, then played from there
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "first message " << c.keys.front().message << ", "
                                        << c.keys.front().wParam);
        std::vector<uint32_t> withPlayer = FramesAfter(c.keys, true);
        ASSERT_FALSE(withPlayer.empty());
        EXPECT_EQ(withPlayer.front(), c.nextMs);
        // The run goes on from there, frame by frame, to its still.
        EXPECT_EQ(withPlayer.back(), 4000u);
        // Without --player the same keys do nothing: the show goes on.
        std::vector<uint32_t> plain = FramesAfter(c.keys, false);
        ASSERT_FALSE(plain.empty());
        EXPECT_EQ(plain.front(), kKeysAtMs + 20);
    }
}

}  // namespace
