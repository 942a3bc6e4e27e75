/*
 * Turns a show time into what the bar shows: a clock text with the current chapter's title, and
 * fractions of kShowEndMs for both the played part and the segment starts, so that they share one
 * scale.
 */
#include "driver/player_bar_contents.h"

#include <cstdio>
#include <string>

#include "driver/chapters.h"
#include "driver/timeline.h"

namespace {

std::string Clock(uint32_t ms, bool withMs) {
    char text[32];
    const uint32_t seconds = ms / 1000;
    if (withMs)
        std::snprintf(text, sizeof text, "%u:%02u.%03u", seconds / 60, seconds % 60, ms % 1000);
    else
        std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

platform::PlayerBar PlayerBarAt(uint32_t ms, bool paused) {
    platform::PlayerBar bar;
    std::string part;
    for (const Chapter& chapter : ShowChapters()) {
        // The last match wins, so the chapters must come in rising order of start.
        if (chapter.startMs <= ms)
            part = chapter.title;
        if (chapter.startMs > 0)
            bar.segmentStarts.push_back(static_cast<double>(chapter.startMs) / kShowEndMs);
    }
    bar.left = Clock(ms, true) + " / " + Clock(kShowEndMs, false) + "  " + part;
    if (paused)
        bar.right = "paused";
    bar.played = static_cast<double>(ms) / kShowEndMs;
    return bar;
}
