// The show's driver: the window and its procedure, the message loop, the frame
// (RunFrame) and the display reset. One thread runs all of it.
//
// The clock is timeGetTime: real milliseconds in a normal run, the virtual clock
// in a stills run, where it starts at 0 and moves by a fixed step per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/sync.h"
#include "driver/timeline.h"
#include "parts/frame_info.h"
#include "platform/d3d7.h"
#include "platform/fmod.h"

inline constexpr const char* kWindowClassName = "Render Window";
inline constexpr const char* kSyncFilePath = "data\\sync\\sync.dat";
inline constexpr const char* kMusicPath = "data\\muzik\\turb.mp3";

// Driver state, all zero at start. Written by the entry point, RunFrame and the
// window procedure; read by tests.
struct DriverState {
    HWND window;
    FSOUND_STREAM* stream;
    SyncEvent* SyncList;
    int32_t Active;             // 1 while the window is shown, 0 while minimised
    int32_t DisplayReady;       // 1 once the first set-up succeeded; 0 during a rebuild
    uint32_t ShowStartMs;       // clock reading ElapsedMs counts from
    uint32_t PartClockStartMs;  // clock reading PartTime counts from, read just before
    uint32_t ElapsedMs;
    FrameInfo frameInfo;
    int32_t RebuildFailed;  // 1 once a rebuild after a restore failed: the run fails
};
extern DriverState gDriver;

// How a run presents itself; the default is the show as it always was.
struct RunOptions {
    bool windowed = false;
    // Device pixels per show pixel (1 to 4), or 0 for the largest that fits
    // the display; samples per pixel of the show's framebuffer (0: none).
    int scale = 1;
    int msaa = 0;
    bool vsync = true;
    // No sound device and no music: the show runs on the clock alone.
    bool mute = false;
    // Stills: no visible window and no sound; the virtual clock advances by
    // stepMs per frame, and the first frame whose ElapsedMs reaches each of
    // stillTimesMs is written to outDir/frame_<ms>.png (StillPath).
    bool stills = false;
    std::vector<uint32_t> stillTimesMs;
    std::string outDir;
    uint32_t stepMs = 20;
    // Bench: like stills without stills, every frame timed from startMs to
    // recordToMs of show time and reported per part (driver/bench.h); jsonPath,
    // when not empty, gets the same figures.
    bool bench = false;
    std::string jsonPath;
    // Show times at which the window is minimised and restored again, as a
    // person would (see driver/display_resets.h).
    std::vector<uint32_t> resetTimesMs;
    // Where the show begins: a real run, stills and a recording alike are first
    // brought to this show time as a run from 0 would be, unseen (catch_up.h).
    uint32_t startMs = 0;
    // A recording (recording.h): no visible window, no sound device; frames at
    // framesPerSecond from startMs up to recordToMs go to recordPath with the music.
    bool record = false;
    std::string recordPath;
    uint32_t framesPerSecond = 60;
    uint32_t recordToMs = 290000;
    // Stills are shown in the window as they are drawn (a web page's canvas)
    // instead of being drawn unseen.
    bool presentStills = false;
};

// The whole run: start-up, the message loop, shutdown. Returns 0 when the show
// ended normally; on a start-up failure, a failed rebuild or stills left
// unwritten it prints one line on stderr naming what failed and returns 1.
int RunShow(const RunOptions& options);

// The same run in three steps, for a host that owns the loop (a web page calls
// RunMessagesAndFrame once per browser frame). StartShow returns -1 when the
// loop is to run, else the status of a failed start-up. RunMessagesAndFrame
// dispatches what waits and runs one frame; while the window is minimised it
// waits for a message when mayWait, and returns at once otherwise. It returns
// false once WM_QUIT has come; FinishShow then gives the run's status.
int StartShow(const RunOptions& options);
bool RunMessagesAndFrame(bool mayWait);
int FinishShow();

LRESULT ShowWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int RunFrame();
// ReleaseDisplay, then SetupDisplay with the HAL device; E_FAIL when either fails
// (after a failed set-up the display is released once more).
HRESULT ResetDisplay(HWND window);
