// The flash detector on luminance series made here, frame by frame at 60 frames
// a second, and the report of one short run of the program.
#include "driver/flash_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/recording_parts.h"

namespace {

// Two seconds (or `ms`) of frames whose luminance is level(t).
std::vector<LuminanceSample> Series(const std::function<double(double)>& level,
                                    uint32_t ms = 2000) {
    std::vector<LuminanceSample> series;
    for (int64_t k = 0;; ++k) {
        const auto t = static_cast<uint32_t>(std::llround(k * 1000.0 / 60));
        if (t >= ms)
            return series;
        series.push_back({t, level(t / 1000.0)});
    }
}

// On for `on` seconds out of every `period`, from `start`.
std::function<double(double)> Blinking(double period, double on, double low, double high,
                                       double start = 0.0) {
    return [=](double t) { return t >= start && std::fmod(t - start, period) < on ? high : low; };
}

TEST(FlashReport, SwingsBothWaysWithinAThirdOfASecondAreFlashes) {
    struct Case {
        const char* name;
        std::function<double(double)> level;
        size_t flashes;
        int most;
    };
    const Case cases[] = {
        {"dark", [](double) { return 0.02; }, 0, 0},
        {"one white frame pair at 1 s", [](double t) { return t >= 1.0 && t < 1.04 ? 1.0 : 0.0; },
         1, 1},
        {"white held for a second, then gone", Blinking(10, 1.0, 0.0, 1.0, 0.5), 0, 0},
        {"a slow rise and fall over a second",
         [](double t) { return 0.5 - 0.5 * std::cos(t * 2 * M_PI); }, 0, 0},
        {"swings of 0.11", Blinking(0.4, 0.1, 0.40, 0.51, 0.05), 5, 3},
        {"swings of 0.09", Blinking(0.4, 0.1, 0.40, 0.49, 0.05), 0, 0},
        {"noise of 0.04 on grey",
         [](double t) { return 0.5 + 0.04 * std::sin(t * 97.0) * std::sin(t * 13.0); }, 0, 0},
        {"three a second", Blinking(1.0 / 3, 0.1, 0.1, 0.9, 0.01), 6, 3},
        {"five a second", Blinking(0.2, 0.1, 0.1, 0.9, 0.01), 10, 5},
        // The last dip, at 1.9 s, has not come back by the end: no flash yet.
        {"dark dips in white", Blinking(0.5, 0.4, 0.05, 0.95), 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Flash> flashes = FindFlashes(Series(c.level));
        const FlashVerdict verdict = JudgeFlashes(flashes);
        EXPECT_EQ(flashes.size(), c.flashes);
        EXPECT_EQ(verdict.most, c.most);
        EXPECT_EQ(verdict.passes, c.most <= 3);
        for (const Flash& f : flashes) {
            EXPECT_LE(f.endMs - f.startMs, kFlashWithinMs);
            EXPECT_GE(std::fabs(f.turn - f.from), kFlashSwing - 1e-9);
            EXPECT_GE(std::fabs(f.turn - f.to), kFlashSwing - 1e-9);
        }
    }
}

TEST(FlashReport, TheFlashIsTimedAtItsTurnAndTheVerdictNamesTheWorstSecond) {
    // White from 1.000 s for three frames, then five flashes a second from 1.5 s.
    const std::vector<LuminanceSample> series = Series(
        [](double t) {
            if (t >= 1.0 && t < 1.05)
                return 1.0;
            return t >= 1.5 && std::fmod(t - 1.5 + 1e-9, 0.2) < 0.1 ? 0.8 : 0.0;
        },
        3000);
    const std::vector<Flash> flashes = FindFlashes(series);
    ASSERT_GE(flashes.size(), 2u);
    EXPECT_EQ(flashes[0].turnMs, 1000u);
    EXPECT_EQ(flashes[0].startMs, 983u);
    EXPECT_EQ(flashes[0].endMs, 1050u);
    EXPECT_EQ(flashes[1].turnMs, 1500u);
    const FlashVerdict verdict = JudgeFlashes(flashes);
    EXPECT_FALSE(verdict.passes);
    EXPECT_EQ(verdict.mostAtMs, 1500u);
    EXPECT_EQ(verdict.most, 5);
    const std::string text = FlashReportText(flashes, verdict, 0, 3000);
    EXPECT_NE(text.find("flash at 1.000 s: luminance 0.00 -> 1.00 -> 0.00"), std::string::npos)
        << text;
    EXPECT_NE(text.find("second 1: "), std::string::npos) << text;
    const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
    EXPECT_EQ(last.rfind("verdict: fails the three-flashes-per-second rule: 5 flashes in the "
                         "second from 1.500 s",
                         0),
              0u)
        << last;
}

TEST(FlashReport, MeanLuminanceIsOfLinearLight) {
    struct Case {
        uint8_t r, g, b;
        double luminance;
    };
    // sRGB 188 is about half the light of white; pure green carries 0.7152 of it.
    const Case cases[] = {{0, 0, 0, 0.0},
                          {255, 255, 255, 1.0},
                          {0, 255, 0, 0.7152},
                          {188, 188, 188, 0.5029},
                          {255, 0, 0, 0.2126}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> rgb = {c.r, c.g, c.b, c.r, c.g, c.b};
        EXPECT_NEAR(MeanLuminance(rgb.data(), 2), c.luminance, 1e-3) << int(c.r);
    }
    const std::vector<uint8_t> half = {0, 0, 0, 255, 255, 255};
    EXPECT_NEAR(MeanLuminance(half.data(), 2), 0.5, 1e-9);
}

// The program over two seconds of the title's white flash at 100 s: the report
// on stdout and beside the recording, alike, and a run of its own that agrees.
TEST(FlashReport, TheProgramReportsBesideTheRecordingAndAlone) {
    TemporaryFolder folder;
    const char* headless = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";
    test_support::Outcome recorded = test_support::RunProgram(
        headless, "--record show.mp4 --from 98 --to 101 --fps 30 --flash-report", 600);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    std::ifstream file("show.mp4.flashes.txt");
    const std::string written((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(written, recorded.out);
    EXPECT_FALSE(std::filesystem::exists("show.mp4.flashes.txt.part"));
    EXPECT_NE(written.find("flash report of show time 98.000 s to 101.000 s"), std::string::npos)
        << written;
    EXPECT_NE(written.find("\nverdict: "), std::string::npos) << written;

    test_support::Outcome alone =
        test_support::RunProgram(headless, "--flash-report --from 98 --to 101 --fps 30", 600);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, recorded.out);
}

}  // namespace
