// Progress of a long run on stderr. On a terminal one line is redrawn in place
// (percent, frames per second, show time, time left); anywhere else, where a
// redrawn line would only fill a log, a line for every 10 s of show time.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class ProgressLine {
  public:
    ProgressLine(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
    // The run covers show times [fromMs, toMs); what names it ("recording").
    void Start(const std::string& what, uint32_t fromMs, uint32_t toMs);
    // After each frame: the frame's show time.
    void Report(uint32_t showMs);
    // Ends the redrawn line, so that what follows starts on a line of its own.
    void End();
    // Takes the redrawn line away, so that another line can be printed where it
    // stood; the next report draws it again below.
    void Clear();

  private:
    std::string Line(uint32_t showMs) const;

    std::FILE* out_;
    bool terminal_;
    std::string what_;
    uint32_t fromMs_ = 0;
    uint32_t toMs_ = 0;
    int64_t frames_ = 0;
    uint32_t nextLineMs_ = 0;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

// The progress line on stderr, redrawn when stderr is a terminal.
ProgressLine StderrProgressLine();
