// The --bench run: the show on the virtual clock with every frame finished
// before the next, timed, counted and reported per part against a floor this
// machine's GL is measured to allow.
//
// The floor of a frame is what the same GL needs for the work the frame asks
// of it: an empty frame, plus its shaded fragments at the cost of full-screen
// blended quads, plus its draw calls at the cost of small draws. All three
// costs are calibrated in the same run, just before the show starts, so the
// ratio frame / floor compares like with like on a shared machine.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/output_file.h"
#include "driver/run_options.h"
#include "parts/show_parts.h"
#include "platform/d3d7.h"
#include "platform/frame_measure.h"

// What this machine's GL takes for the three kinds of work a frame's floor
// counts.
struct BenchCalibration {
    double emptyMs = 0;          // clear, flip, finish
    double quadMs = 0;           // one full-screen blended textured quad
    double drawUs = 0;           // one small draw call
    double screenFragments = 1;  // the counter's count for one full screen
    const char* counter = "";
};

struct BenchFrame {
    uint32_t elapsedMs;
    ShowPartId part;
    float ms, ourMs, waitMs;
    uint32_t draws;
    float fse;
};

// A bench in progress, part of the driver's run.
struct BenchRun {
    std::chrono::steady_clock::time_point startedAt;
    double loadMs = 0, loadRssMb = 0;
    BenchCalibration calibration;
    std::unique_ptr<platform::FragmentCounter> counter;  // GL objects: only while running
    std::vector<BenchFrame> frames;
    // --json's file, made before the bench starts so that a folder that cannot
    // take it fails the run at once.
    OutputFile json;
    // The frame in flight.
    std::chrono::steady_clock::time_point frameStart;
    double frameCpuStart = 0;
    uint64_t frameDrawsStart = 0;
};

// Begins a bench, before the display is set up (the start-up time starts here),
// and makes the --json file's temporary; false with the reason when it cannot.
bool StartBench(BenchRun* bench, const RunOptions& options, std::string* error);
// The show is loaded: the start-up time ends here and the calibration runs.
// Leaves the device's states as it found them. False when it cannot run.
bool CalibrateBench(BenchRun* bench, IDirect3DDevice7* device);
// Around one frame of the show (RunFrame's update, render and flip), at show
// time elapsedMs.
void BeginBenchFrame(BenchRun* bench);
void EndBenchFrame(BenchRun* bench, uint32_t elapsedMs);
// Prints the table (and writes the JSON); 0, or 1 when the JSON could not be
// written or no frame was timed, or 128 + signal (nothing written) after one.
int FinishBench(BenchRun* bench, const RunOptions& options, int signal);
// A bench that never got to run: its JSON's temporary removed.
void AbandonBench(BenchRun* bench);

// The figures of one part, as the table and the JSON give them.
struct BenchPartFigures {
    const char* name = "";
    size_t frames = 0;
    double medianMs = 0, p95Ms = 0, p99Ms = 0, worstMs = 0, worstAtS = 0;
    double ourMs = 0, waitMs = 0;
    double draws = 0, fse = 0, floorMs = 0, ratio = 0;
};

// The value at fraction q (0 to 1) of the sorted values, nearest rank; 0 for
// none.
double Quantile(std::vector<double> values, double q);
