/*
 * Reduces frames to mean luminances, and a series of those to flashes, a verdict and a printable
 * report. FindFlashes has Zigzag cut the series into alternating lows and highs, then pairs
 * neighbouring swings that are quick enough. JudgeFlashes takes those flashes and finds the
 * fullest second, and FlashReportText words both results. Times are unsigned and subtracted, so
 * samples must come in ascending order.
 */
#include "driver/flash_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// sRGB to linear light, once for every byte value.
const std::array<double, 256>& LinearTable() {
    // Built on the first call and shared by later ones, which spares a pow for each colour value
    // of each pixel.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            // The curve is linear near black: byte 10 (0.0392) is divided, byte 11 (0.0431) takes
            // the power.
            t[size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

// An extreme of the zigzag: its value, when it was first reached and the last
// frame still close to it before the picture moved away.
struct Extreme {
    double value;
    uint32_t firstMs;
    uint32_t lastMs;
};

// Frames within this of an extreme still count as at it (a held white frame
// with a little noise on it).
constexpr double kAtExtreme = kFlashSwing / 4;

// Returns alternating lows and highs, neighbours at least kFlashSwing apart. Luminances 0, 0.5, 0
// at 0, 100 and 200 ms give three extremes; a series that never swings that far gives none.
std::vector<Extreme> Zigzag(const std::vector<LuminanceSample>& series) {
    std::vector<Extreme> extremes;
    if (series.empty())
        return extremes;
    int direction = 0;  // +1 rising, -1 falling, 0 not yet known
    Extreme low{series[0].luminance, series[0].timeMs, series[0].timeMs};
    Extreme high = low;
    Extreme* current = &high;
    for (const LuminanceSample& s : series) {
        const double v = s.luminance;
        // Until the first full swing either extreme may turn out to be the start, so both are
        // tracked. The one reached first is then stored, and the other becomes the current one.
        if (direction == 0) {
            if (v < low.value)
                low = {v, s.timeMs, s.timeMs};
            else if (v - low.value <= kAtExtreme)
                low.lastMs = s.timeMs;
            if (v > high.value)
                high = {v, s.timeMs, s.timeMs};
            else if (high.value - v <= kAtExtreme)
                high.lastMs = s.timeMs;
            if (v - low.value >= kFlashSwing && low.firstMs <= high.firstMs) {
                extremes.push_back(low);
                direction = 1;
                current = &high;
            } else if (high.value - v >= kFlashSwing && high.firstMs <= low.firstMs) {
                extremes.push_back(high);
                direction = -1;
                current = &low;
            }
            continue;
        }
        // Positive when the picture moved further the way it was going, whether up or down. A step
        // back of more than kAtExtreme but less than kFlashSwing matches no branch below and
        // changes nothing.
        const double beyond = direction * (v - current->value);
        if (beyond > 0) {
            *current = {v, s.timeMs, s.timeMs};
        } else if (-beyond <= kAtExtreme) {
            // A small dip that comes back near the extreme also lands here, so lastMs can move on
            // past it.
            current->lastMs = s.timeMs;
        } else if (-beyond >= kFlashSwing) {
            extremes.push_back(*current);
            direction = -direction;
            Extreme& next = direction > 0 ? high : low;
            next = {v, s.timeMs, s.timeMs};
            current = &next;
        }
    }
    // The last extreme has no swing away from it, yet it ends the last swing and so may close a
    // flash.
    if (direction != 0)
        extremes.push_back(*current);
    return extremes;
}

std::string Seconds(uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%03u s", ms / 1000, ms % 1000);
    return text;
}

}  // namespace

double MeanLuminance(const uint8_t* rgb, size_t pixels) {
    // Avoids dividing by zero: an empty picture counts as black.
    if (pixels == 0)
        return 0;
    const std::array<double, 256>& linear = LinearTable();
    // The weights add up to 1, so an all-white picture gives 1. Pixels are read as three packed
    // bytes, with no padding between rows.
    double sum = 0;
    for (size_t i = 0; i < pixels; ++i, rgb += 3)
        sum += 0.2126 * linear[rgb[0]] + 0.7152 * linear[rgb[1]] + 0.0722 * linear[rgb[2]];
    return sum / double(pixels);
}

std::vector<Flash> FindFlashes(const std::vector<LuminanceSample>& series) {
    const std::vector<Extreme> e = Zigzag(series);
    std::vector<Flash> flashes;
    size_t i = 0;
    while (i + 2 < e.size()) {
        // The third extreme's firstMs is when its furthest value was reached, not when the swing
        // passed the threshold, so a long fade back can take the pair over the limit.
        if (e[i + 2].firstMs - e[i].lastMs <= kFlashWithinMs) {
            flashes.push_back({e[i].lastMs, e[i + 1].firstMs, e[i + 2].firstMs, e[i].value,
                               e[i + 1].value, e[i + 2].value});
            // The third extreme may still open the next flash: 0, 1, 0, 1, 0 in quick steps is two
            // flashes, not three.
            i += 2;  // the two swings are this flash's
        } else {
            // Too slow from this extreme, but the next swing may pair with the one after it.
            ++i;
        }
    }
    return flashes;
}

FlashVerdict JudgeFlashes(const std::vector<Flash>& flashes) {
    FlashVerdict verdict;
    verdict.flashes = flashes.size();
    size_t last = 0;
    // Every second that begins at a flash: the most any second can hold.
    for (size_t first = 0; first < flashes.size(); ++first) {
        // last never moves back, as later windows end no earlier. It must not fall behind first,
        // or the count below would wrap.
        last = std::max(last, first);
        // The second is half open: with turns at 0, 300, 600, 900 and 1000 ms, the window from 0
        // holds four.
        while (last + 1 < flashes.size() && flashes[last + 1].turnMs < flashes[first].turnMs + 1000)
            ++last;
        const int count = static_cast<int>(last - first + 1);
        // On a tie the earliest second is kept.
        if (count > verdict.most) {
            verdict.most = count;
            verdict.mostAtMs = flashes[first].turnMs;
        }
    }
    verdict.passes = verdict.most <= kFlashesPerSecondAllowed;
    return verdict;
}

std::string FlashReportText(const std::vector<Flash>& flashes, const FlashVerdict& verdict,
                            uint32_t fromMs, uint32_t toMs) {
    std::string text = "flash report of show time " + Seconds(fromMs) + " to " + Seconds(toMs) +
                       ": swings of mean luminance by 10 % of full scale or more, one way and "
                       "back within a third of a second\n";
    char line[256];
    std::map<uint32_t, int> perSecond;
    for (const Flash& f : flashes) {
        std::snprintf(line, sizeof line, "flash at %s: luminance %.2f -> %.2f -> %.2f (%s to %s)\n",
                      Seconds(f.turnMs).c_str(), f.from, f.turn, f.to, Seconds(f.startMs).c_str(),
                      Seconds(f.endMs).c_str());
        text += line;
        // These are whole seconds of the clock, unlike the verdict's, which start at any flash.
        // Turns at 0.6, 0.9, 1.1 and 1.4 s are listed as two and two, while the verdict counts
        // four.
        ++perSecond[f.turnMs / 1000];
    }
    for (const auto& [second, count] : perSecond) {
        std::snprintf(line, sizeof line, "second %u: %d flash%s\n", second, count,
                      count == 1 ? "" : "es");
        text += line;
    }
    if (verdict.passes)
        std::snprintf(line, sizeof line,
                      "verdict: passes the three-flashes-per-second rule (%zu flash%s in all, at "
                      "most %d in any one second)\n",
                      verdict.flashes, verdict.flashes == 1 ? "" : "es", verdict.most);
    else
        std::snprintf(line, sizeof line,
                      "verdict: fails the three-flashes-per-second rule: %d flashes in the second "
                      "from %s (%zu in all); a photosensitivity warning is due\n",
                      verdict.most, Seconds(verdict.mostAtMs).c_str(), verdict.flashes);
    text += line;
    return text;
}
