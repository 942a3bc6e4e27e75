// Where the picture flashes: the frames' mean luminance over time, the moments
// it swings by a tenth of full scale or more one way and back again within a
// third of a second, and how many such flashes fall in any one second, judged
// against the rule broadcasters and video sites use (no more than three flashes
// in any one second).
//
// A frame's luminance is the mean over its pixels of the relative luminance of
// their sRGB colours (linear light, 0 black to 1 white). Swings are found as a
// zigzag: an extreme counts once the picture has moved a tenth away from it, so
// noise smaller than that never splits a swing. A flash is two swings, one each
// way, from the last frame still at the first extreme to the first frame at the
// third within the third of a second: a white picture held for a while and then
// faded is no flash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr double kFlashSwing = 0.1;
inline constexpr uint32_t kFlashWithinMs = 333;
inline constexpr int kFlashesPerSecondAllowed = 3;
inline constexpr char kFlashSubject[] = "flash report";

// Where a recording's report goes: FILE.flashes.txt beside FILE.
inline std::string FlashReportPath(const std::string& recordPath) {
    return recordPath + ".flashes.txt";
}

struct LuminanceSample {
    uint32_t timeMs;
    double luminance;  // 0 to 1
};

struct Flash {
    uint32_t startMs;  // the last frame at the first extreme
    uint32_t turnMs;   // the first frame at the turn
    uint32_t endMs;    // the first frame at the third extreme
    double from, turn, to;
};

struct FlashVerdict {
    size_t flashes = 0;
    int most = 0;           // the most flashes in any one second
    uint32_t mostAtMs = 0;  // the first flash of that second
    bool passes = true;
};

// The mean relative luminance of width x height RGB pixels.
double MeanLuminance(const uint8_t* rgb, size_t pixels);
// The flashes of a series in ascending time.
std::vector<Flash> FindFlashes(const std::vector<LuminanceSample>& series);
FlashVerdict JudgeFlashes(const std::vector<Flash>& flashes);
// The report as printed and written beside a recording: each flash, the count
// per second of show time that has any, and the verdict on the last line.
std::string FlashReportText(const std::vector<Flash>& flashes, const FlashVerdict& verdict,
                            uint32_t fromMs, uint32_t toMs);
