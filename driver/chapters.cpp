/*
 * Builds chapters from the timeline's rows in one pass, then derives both a recording's cut and
 * the printed list from that result, so the two share titles and starts.
 */
#include "driver/chapters.h"

#include <algorithm>
#include <cstdio>

#include "driver/timeline.h"
#include "parts/show_parts.h"

std::vector<Chapter> ShowChapters() {
    std::vector<Chapter> chapters;
    for (const TimelineRow& row : kTimeline) {
        std::string title = gShowParts[row.part].name;
        if (!title.empty() && title[0] >= 'a' && title[0] <= 'z')
            title[0] = static_cast<char>(title[0] - 'a' + 'A');
        // A chapter's end is known only at the next row, so it holds kShowEndMs until then. This
        // needs kTimeline in order of start.
        if (!chapters.empty())
            chapters.back().endMs = row.startMs;
        chapters.push_back({row.startMs, kShowEndMs, title});
    }
    return chapters;
}

std::vector<Chapter> RecordingChapters(uint32_t fromMs, uint32_t toMs) {
    std::vector<Chapter> cut;
    for (const Chapter& chapter : ShowChapters()) {
        const uint32_t start = std::max(chapter.startMs, fromMs);
        const uint32_t end = std::min(chapter.endMs, toMs);
        // Drops what lies outside the range: for 10 s to 20 s, a chapter from 20 s has start equal
        // to end.
        if (start < end)
            cut.push_back({start - fromMs, end - fromMs, chapter.title});
    }
    return cut;
}

std::string ChapterList() {
    std::string list;
    for (const Chapter& chapter : ShowChapters()) {
        const uint32_t seconds = chapter.startMs / 1000;
        char line[64];
        std::snprintf(line, sizeof line, "%u:%02u %s\n", seconds / 60, seconds % 60,
                      chapter.title.c_str());
        list += line;
    }
    return list;
}
