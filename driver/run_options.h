// What a run is asked to do, as the command line (or a web page's address)
// gives it; the default is the show as it always was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/encoding_preset.h"
#include "driver/timeline.h"

enum class RunKind {
    kShow,     // on screen in real time, with the music
    kStills,   // --frames: chosen frames written as PNG files
    kRecord,   // --record: a video of the show with its music
    kBench,    // --bench: every frame timed and reported per part
    kFlashes,  // --flash-report alone: every frame of a recording's rate, for its flashes
};

// Piece index of count (from 1) of a recording (record_pieces.h); count 0:
// the whole recording in one.
struct RecordPiece {
    uint32_t index = 0;
    uint32_t count = 0;
};

struct RunOptions {
    RunKind kind = RunKind::kShow;

    // How the picture is presented.
    bool windowed = false;
    // Device pixels per show pixel (1 to 4), or 0 for the largest that fits
    // the display; samples per pixel of the show's framebuffer (0: none).
    int scale = 1;
    // The drawing size in device pixels for a recording or stills, in place of
    // scale times 640 x 480 (0 x 0: not given).
    uint32_t width = 0;
    uint32_t height = 0;
    int msaa = 0;
    bool vsync = true;
    // No sound device and no music: the show runs on the clock alone.
    bool mute = false;

    // Show times. Every kind is first brought to fromMs as a run from 0 would be,
    // unseen (catch_up.h); a recording and a bench end at toMs. Stills and a
    // bench move the virtual clock by stepMs a frame, a recording by its frame
    // rate.
    uint32_t fromMs = 0;
    uint32_t toMs = kShowEndMs;
    uint32_t stepMs = kShowStepMs;

    // What the run writes. Stills: the first frame whose ElapsedMs reaches each
    // of stillTimesMs goes to outDir/frame_<ms>.png (StillPath). A recording:
    // framesPerSecond frames a second into recordPath with the music. A bench:
    // its table on stdout and, when jsonPath is not empty, the same figures there.
    std::vector<uint32_t> stillTimesMs;
    std::string outDir;
    std::string recordPath;
    uint32_t framesPerSecond = 60;
    const EncodingPreset* preset = &DefaultEncodingPreset();
    // Processes a recording is rendered by at once (0: as many as make sense
    // for the processors and the range; record_jobs.h), or the one piece of
    // a recording this run renders for a join.
    uint32_t jobs = 0;
    RecordPiece piece;
    // A recording also reports its flashes, printed and beside it as
    // recordPath.flashes.txt (a --flash-report run alone prints them).
    bool flashReport = false;
    std::string jsonPath;

    // Show times at which the window is minimised and restored again, as a
    // person would (see driver/display_resets.h).
    std::vector<uint32_t> resetTimesMs;
    // Stills are shown in the window as they are drawn (a web page's canvas)
    // instead of being drawn unseen.
    bool presentStills = false;
    // --seek: stills in the order given, each reached from the one before by
    // the player's own seek.
    bool seekStills = false;
    // --player: the viewer's keys on screen (pause, seek, step).
    bool player = false;
};
