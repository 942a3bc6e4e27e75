// One run of the show as the driver keeps it: what was asked (RunOptions) and
// where each kind of run stands. The driver owns the one run there is
// (gRun, driver.h) and hands its pieces to the steps that need them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "driver/bench.h"
#include "driver/display_resets.h"
#include "driver/flash_report.h"
#include "driver/progress.h"
#include "driver/recording.h"
#include "driver/run_options.h"
#include "platform/win32.h"

// The stills of a --frames run: the times still to write, in ascending order.
struct StillsRun {
    std::vector<uint32_t> timesMs;
    size_t next = 0;
    size_t written = 0;
};

// The unseen frames on the way to a start time other than 0 (options.fromMs);
// the frames from renderFromMs on are rendered.
struct CatchUpRun {
    bool active = false;
    uint32_t renderFromMs = 0;
};

// The frames' luminance for --flash-report, with a run of its own (times as a
// recording's at options.framesPerSecond) or beside a recording.
struct FlashRun {
    bool active = false;
    RecordSettings timing;
    int64_t frames = 0;
    std::vector<uint8_t> rgb;
    std::vector<LuminanceSample> series;
    bool failed = false;
};

// A --record run; failed once a frame could not be written.
struct RecordRun {
    std::unique_ptr<Recording> recording;
    bool failed = false;
};

struct RunState {
    RunOptions options;
    StillsRun stills;
    CatchUpRun catchUp;
    RecordRun record;
    FlashRun flash;
    BenchRun bench;
    DisplayResets resets;
    // The one progress line of a long run: on the way to the start, then the
    // stills, the recording or the bench.
    ProgressLine progress = StderrProgressLine();
    // The message loop's last message, between the turns of RunMessagesAndFrame.
    MSG message{};

    bool Is(RunKind kind) const { return options.kind == kind; }
};
