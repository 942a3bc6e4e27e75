// The --bench run: the show on the virtual clock with every frame finished
// before the next, timed, counted and reported per part against two floors.
//
// The busy floor of a frame is the work it handed over, measured in the same
// frame: the longer of the main thread's processor time and the rasteriser's
// processor time shared out over its threads. A frame at its busy floor loses
// nothing to waiting on either side.
//
// The fill-rate model prices the frame instead: an empty frame, plus its
// shaded fragments at the cost of full-screen blended quads, plus its draw
// calls at the cost of small draws. The three costs are calibrated in the same
// run, at its start and again every few seconds of show time between frames,
// so that drift on a shared machine shows in the calibrations themselves.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/output_file.h"
#include "driver/run_options.h"
#include "driver/thread_cpu.h"
#include "parts/show_parts.h"
#include "platform/d3d7.h"
#include "platform/frame_measure.h"

// What this machine's GL takes for the three kinds of work the fill-rate model
// counts, taken at show time atMs.
struct BenchCalibration {
    uint32_t atMs = 0;
    double emptyMs = 0;          // clear, flip, finish
    double quadMs = 0;           // one full-screen blended textured quad
    double drawUs = 0;           // one small draw call
    double screenFragments = 1;  // the counter's count for one full screen
    double rasterMsPerFse = 0;   // the rasteriser's processor time for one full screen
};

// How often the calibration runs again, in show time, and how many rounds of
// its three frames it takes each time after the first.
inline constexpr uint32_t kRecalibrateEveryMs = 5000;
inline constexpr int kRecalibrationRounds = 10;

struct BenchFrame {
    uint32_t elapsedMs;
    ShowPartId part;
    uint16_t calibration;  // index of the calibration in force
    float ms, ourMs, waitMs;
    float mainCpuMs, rasterCpuMs;  // the whole frame's, finish included
    float asleepMs;                // the main thread neither running nor queued, before the finish
    uint32_t draws;
    float fragments, fse;
};

// A bench in progress, part of the driver's run.
struct BenchRun {
    std::chrono::steady_clock::time_point startedAt;
    double loadMs = 0, loadRssMb = 0;
    std::vector<BenchCalibration> calibrations;  // in show time order
    const char* counterName = "";                // what the fragment counter counts
    uint32_t nextCalibrationMs = 0;
    ThreadCpu threads;
    int rasterThreads = 0;                               // how many the last calibration found
    std::unique_ptr<platform::FragmentCounter> counter;  // GL objects: only while running
    std::vector<BenchFrame> frames;
    // --json's file, made before the bench starts so that a folder that cannot
    // take it fails the run at once.
    OutputFile json;
    // The frame in flight.
    std::chrono::steady_clock::time_point frameStart;
    double frameCpuStart = 0;
    ThreadCpuReading frameThreadsStart;
    uint64_t frameDrawsStart = 0;
};

// Begins a bench, before the display is set up (the start-up time starts here),
// and makes the --json file's temporary; false with the reason when it cannot.
bool StartBench(BenchRun* bench, const RunOptions& options, std::string* error);
// The show is loaded: the start-up time ends here and the calibration runs.
// Leaves the device's states as it found them. False when it cannot run.
bool CalibrateBench(BenchRun* bench, IDirect3DDevice7* device);
// Between two frames of the show: calibrates again when it is due at show time
// elapsedMs.
void RecalibrateBenchWhenDue(BenchRun* bench, IDirect3DDevice7* device, uint32_t elapsedMs);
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
    double ourMs = 0, waitMs = 0, asleepMs = 0, mainCpuMs = 0, rasterCpuMs = 0;
    double draws = 0, fragments = 0, fse = 0;
    double rasterMsPerFse = 0;                    // 0 where the part shades next to nothing
    double floorMs = 0, ratio = 0, ratioP95 = 0;  // against the busy floor
    double modelMs = 0, modelRatio = 0;           // against the fill-rate model
};

// The busy floor of a frame: its main thread's processor time, or its
// rasteriser's shared out over rasterThreads threads, whichever is longer.
double BusyFloorMs(double mainCpuMs, double rasterCpuMs, int rasterThreads);

// The value at fraction q (0 to 1) of the sorted values, nearest rank; 0 for
// none.
double Quantile(std::vector<double> values, double q);
