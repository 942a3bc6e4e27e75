// The player's bar: what it says at a show time, and, through the real GL
// layer, that it reaches the window after a key posted through the message
// loop and never the back buffer a still is read from, and goes once the show
// has played on for its time.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "display/display.h"
#include "driver/chapters.h"
#include "driver/driver.h"
#include "driver/player_bar_contents.h"
#include "platform/files.h"
#include "platform/win32.h"
#include "platform/window_presentation.h"
#include "tests/support/recording_parts.h"

namespace {

struct BarCase {
    uint32_t ms;
    bool paused;
    const char* left;
    const char* right;
};

TEST(PlayerBarContents, TheTimeItsLengthThePartAndPaused) {
    const BarCase cases[] = {
        {0, false, "0:00.000 / 4:50  Letters", ""},
        {61234, true, "1:01.234 / 4:50  Psycho", "paused"},
        {169500, false, "2:49.500 / 4:50  Tunnel", ""},  // over the lattice's end
        {242000, false, "4:02.000 / 4:50  Finale", ""},  // inside the tentacles' iris
        {289980, true, "4:49.980 / 4:50  Finale", "paused"},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.ms);
        const platform::PlayerBar bar = PlayerBarAt(c.ms, c.paused);
        EXPECT_EQ(bar.left, c.left);
        EXPECT_EQ(bar.right, c.right);
        EXPECT_DOUBLE_EQ(bar.played, c.ms / 290000.0);
    }
    // A segment for each part: a gap where each but the first starts.
    const std::vector<Chapter> chapters = ShowChapters();
    const platform::PlayerBar bar = PlayerBarAt(0, false);
    ASSERT_EQ(bar.segmentStarts.size(), chapters.size() - 1);
    for (size_t i = 1; i < chapters.size(); ++i)
        EXPECT_DOUBLE_EQ(bar.segmentStarts[i - 1], chapters[i].startMs / 290000.0);
}

// ---------------------------------------------------------------- on the window

constexpr uint32_t kPicture = 0x336699;

// What the window showed at the presentation before a frame: the picture's
// colour everywhere, or with the bar at the bottom (and whether its right end
// holds lettering: "paused").
enum class Seen { kPicture, kBar, kPausedBar, kOther };

Seen WindowSeen() {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!platform::ReadWindowPixels(&pixels, &width, &height))
        return Seen::kOther;
    const platform::Placement p = platform::PlacePicture(width, height, 640, 480);
    const long barTop = p.y + p.height - platform::PlayerBarRows(p.height);
    bool bar = false, others = false, rightText = false;
    for (long y = p.y; y < p.y + p.height; ++y)
        for (long x = p.x; x < p.x + p.width; ++x) {
            const uint32_t c = pixels[static_cast<size_t>(y * width + x)];
            if (c == kPicture)
                continue;
            if (y < barTop)
                others = true;
            else
                bar = true;
            if (y >= barTop && x > p.x + p.width * 3 / 4 && c == platform::kBarText)
                rightText = true;
        }
    if (others)
        return Seen::kOther;
    if (!bar)
        return Seen::kPicture;
    return rightText ? Seen::kPausedBar : Seen::kBar;
}

// Keys posted from inside the frames at their show times (the first time a
// frame at that time runs); what the window showed before each frame.
std::map<uint32_t, std::vector<WPARAM>> gKeysAt;
std::map<uint32_t, Seen> gSeenBefore;

void PaintAndPost(int part, FrameInfo*) {
    if (part != kLetters)
        return;
    DisplayDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kPicture, 1.0f, 0);
    if (gRun.catchUp.active)
        return;
    const uint32_t ms = gDriver.ElapsedMs;
    if (!gSeenBefore.count(ms))
        gSeenBefore[ms] = WindowSeen();
    if (auto keys = gKeysAt.find(ms); keys != gKeysAt.end()) {
        for (WPARAM key : keys->second)
            PostMessageA(gDriver.window, WM_KEYDOWN, key, 0);
        gKeysAt.erase(keys);
    }
}

class PlayerBarRun : public ::testing::Test {
  protected:
    void SetUp() override {
        savedDataFolder_ = platform::DataFolder();
        std::filesystem::create_directories(folder_.path() + "/data/sync");
        std::ofstream(folder_.path() + "/data/sync/sync.dat") << "1000 0\n0 0\n";
        platform::SetDataFolder(folder_.path() + "/data");
        PartUpdateHook() = PaintAndPost;
        gSeenBefore.clear();
    }
    void TearDown() override {
        PartUpdateHook() = nullptr;
        platform::SetDataFolder(savedDataFolder_);
    }
    // Stills shown in the window as they are drawn, as a page shows them, with
    // the player's keys.
    void Run(std::vector<uint32_t> stillsMs, bool player) {
        RunOptions options;
        options.kind = RunKind::kStills;
        options.stillTimesMs = std::move(stillsMs);
        options.outDir = folder_.path() + "/out";
        options.presentStills = true;
        options.player = player;
        testing::internal::CaptureStderr();
        const int status = RunShow(options);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(status, 0) << err;
    }
    // Whether the still at ms is the picture's colour alone.
    bool StillIsPicture(uint32_t ms) {
        char name[64];
        std::snprintf(name, sizeof name, "/out/frame_%09u.png", ms);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, (folder_.path() + name).c_str()))
            return false;
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
            return false;
        for (size_t i = 0; i < rgb.size(); i += 3)
            if ((uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]) != kPicture)
                return false;
        return !rgb.empty();
    }
    TemporaryFolder folder_;
    RecordingParts parts_;
    std::string savedDataFolder_;
};

TEST_F(PlayerBarRun, AKeyShowsTheBarOnTheWindowForTwoSecondsAndNeverInAStill) {
    gKeysAt = {{3000, {VK_RIGHT}}};  // to 8 s
    Run({8000, 10500}, true);
    EXPECT_EQ(gSeenBefore[3000], Seen::kPicture) << "no bar before a key";
    EXPECT_EQ(gSeenBefore[8020], Seen::kBar) << "the frame the seek landed on";
    EXPECT_TRUE(StillIsPicture(8000)) << "the still holds the bar";
    EXPECT_EQ(gSeenBefore[10000], Seen::kBar) << "gone early (9.98 s shown)";
    EXPECT_EQ(gSeenBefore[10020], Seen::kPicture) << "still there 2 s after the key";
    EXPECT_TRUE(StillIsPicture(10500));
}

TEST_F(PlayerBarRun, WhilePausedTheBarSaysSoAndStaysThenGoesTwoSecondsAfterResuming) {
    // Paused at 3 s and stepped on a frame; resumed from inside that frame.
    gKeysAt = {{3000, {VK_SPACE, VK_OEM_PERIOD}}, {3020, {VK_SPACE}}};
    Run({5500}, true);
    // The frame stepped to saw the pause presented at once over the held
    // picture; the one after, the frame the show resumed from.
    EXPECT_EQ(gSeenBefore[3020], Seen::kPausedBar);
    EXPECT_EQ(gSeenBefore[3040], Seen::kBar);
    EXPECT_EQ(gSeenBefore[5020], Seen::kBar);
    EXPECT_EQ(gSeenBefore[5040], Seen::kPicture);
    EXPECT_TRUE(StillIsPicture(5500));
}

TEST_F(PlayerBarRun, WithoutThePlayerKeysShowNothing) {
    gKeysAt = {{3000, {VK_RIGHT, VK_SPACE, VK_SPACE}}};
    Run({4000}, false);
    EXPECT_EQ(gSeenBefore[3020], Seen::kPicture);
    EXPECT_EQ(gSeenBefore[4000], Seen::kPicture);
}

}  // namespace
