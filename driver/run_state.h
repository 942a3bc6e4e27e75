// One run of the show as the driver keeps it: what was asked (RunOptions) and
// where each kind of run stands. The driver owns the one run there is
// (gRun, driver.h) and hands its pieces to the steps that need them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/bench.h"
#include "driver/checkpoints.h"
#include "driver/display_resets.h"
#include "driver/flash_report.h"
#include "driver/music_offset.h"
#include "driver/progress.h"
#include "driver/recording.h"
#include "driver/run_options.h"
#include "platform/win32.h"

// The stills of a --frames run: the times still to write, in ascending order
// (in the order given with --seek).
struct StillsRun {
    std::vector<uint32_t> timesMs;
    size_t next = 0;
    size_t written = 0;
};

// The unseen frames on the way to a start time other than 0 (options.fromMs)
// or to a seek's target; the frames from renderFromMs on are rendered.
struct CatchUpRun {
    bool active = false;
    uint32_t renderFromMs = 0;
    uint32_t targetMs = 0;
    bool seek = false;  // on the way to a seek's target, not to the run's start
};

// How long the seek under way takes: from the moment it was asked for to the
// frame at its target, with the frames run unseen on the way and how many of
// them were drawn.
struct SeekTiming {
    bool pending = false;
    std::chrono::steady_clock::time_point askedAt{};
    uint32_t fromMs = 0;
    uint32_t targetMs = 0;
    uint32_t unseenFrames = 0;
    uint32_t drawnFrames = 0;
};

// The player's seeks (--seek, --player): the checkpoints taken so far and what
// the frames since the last one were.
struct SeekRun {
    bool enabled = false;
    ShowCheckpoints checkpoints;
    // Every frame from this show time on was drawn (kNotDrawn: the last was not).
    uint32_t drawnFromMs = kNotDrawn;
    // Every frame since the last checkpoint put back (or since 0) ran on the
    // virtual clock at the show's step: a checkpoint taken now is the show as
    // a run from 0 has it.
    bool onGrid = true;
    // The time of the frame after the last one run, and whether a seek moved
    // the clock during this frame (it then does not step on by itself).
    uint32_t nextFrameMs = 0;
    bool clockSet = false;
    SeekTiming timing;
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

// The viewer's controls of a --player run.
struct PlayerRun {
    bool paused = false;
    // Paused with the picture at atMs shown: no frame runs until a key asks.
    bool holding = false;
    uint32_t atMs = 0;
    // The bar over the picture shows until the show reaches this (and
    // throughout a pause).
    uint32_t barUntilMs = 0;
};

struct RunState {
    RunOptions options;
    StillsRun stills;
    CatchUpRun catchUp;
    SeekRun seek;
    PlayerRun player;
    RecordRun record;
    FlashRun flash;
    BenchRun bench;
    DisplayResets resets;
    MusicOffsetWatch musicOffset;
    // The one progress line of a long run: on the way to the start, then the
    // stills, the recording or the bench.
    ProgressLine progress = StderrProgressLine();
    // The message loop's last message, between the turns of RunMessagesAndFrame.
    MSG message{};

    bool Is(RunKind kind) const { return options.kind == kind; }
};
