// The show's parts as chapters: what `--chapters` prints in the form video
// sites read from a description ("0:00 Letters", one a line), and what a
// recording carries in its file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Chapter {
    uint32_t startMs;
    uint32_t endMs;
    std::string title;
};

// Each part from its row's start to the next part's start (where two overlap,
// the hand-over belongs to the part taking over), the last to the show's end.
std::vector<Chapter> ShowChapters();

// The chapters of a recording of [fromMs, toMs), in its own time from 0: those
// that show in it, cut to it.
std::vector<Chapter> RecordingChapters(uint32_t fromMs, uint32_t toMs);

// One line a chapter, "M:SS Title".
std::string ChapterList();
