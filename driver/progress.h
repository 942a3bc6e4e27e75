// Progress of a long run on stderr. On a terminal one line is redrawn in place
// (percent, frames per second, show time, time left); anywhere else, where a
// redrawn line would only fill a log, a line for every 10 s of show time. The
// time left comes from what each stretch of the run costs (time_left.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/time_left.h"

// What the line counts: frames made, or (on the way to a later start, where
// most frames are never drawn and a frame rate says nothing) the show time
// reached.
enum class ProgressCounts { kFrames, kShowTime };

// A run that renders one piece of a recording for another process
// (record_jobs.h) feeds it the show time it has reached instead: one line of
// milliseconds at a time ("169480\n") on the descriptor this names.
inline constexpr const char* kProgressFeedVariable = "LOCKSTEP_PROGRESS_FD";

class ProgressLine {
  public:
    ProgressLine(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
    // The feed to another process, in place of a line.
    explicit ProgressLine(int feed) : out_(nullptr), terminal_(false), feed_(feed) {}
    // The run covers show times [fromMs, toMs); what names it ("recording").
    // costs are the spans of [fromMs, toMs) with what each is expected to cost;
    // without them every second of show is taken to cost the same.
    void Start(const std::string& what, uint32_t fromMs, uint32_t toMs,
               std::vector<CostSpan> costs = {}, ProgressCounts counts = ProgressCounts::kFrames);
    // After each frame: the frame's show time.
    void Report(uint32_t showMs);
    // Ends the redrawn line, so that what follows starts on a line of its own.
    void End();
    // Takes the redrawn line away, so that another line can be printed where it
    // stood; the next report draws it again below.
    void Clear();

  private:
    std::string Line(uint32_t showMs, double wall) const;

    // The show time written to the feed.
    void Feed(uint32_t showMs);

    std::FILE* out_;
    bool terminal_;
    int feed_ = -1;
    std::string what_;
    ProgressCounts counts_ = ProgressCounts::kFrames;
    uint32_t fromMs_ = 0;
    uint32_t toMs_ = 0;
    int64_t frames_ = 0;
    uint32_t nextLineMs_ = 0;
    bool drawn_ = false;
    TimeLeft left_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

// The progress line on stderr, redrawn when stderr is a terminal; the feed
// when kProgressFeedVariable names an open descriptor.
ProgressLine StderrProgressLine();
