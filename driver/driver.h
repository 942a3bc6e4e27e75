// The show's driver: the window and its procedure, the message loop, the frame
// (RunFrame) and the display reset. One thread runs all of it.
//
// The clock is timeGetTime: real milliseconds in a run on screen; the virtual
// clock, which starts at 0 and moves by a fixed step per frame, for stills,
// benches and recordings, and on the way to a later start (catch_up.h).
#pragma once

#include <cstdint>

#include "driver/run_options.h"
#include "driver/run_state.h"
#include "driver/show_files.h"
#include "driver/sync.h"
#include "driver/timeline.h"
#include "parts/frame_info.h"
#include "platform/d3d7.h"
#include "platform/fmod.h"

inline constexpr const char* kWindowClassName = "Render Window";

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
    uint32_t FramesShown;   // frames presented (not those run unseen or held)
};
extern DriverState gDriver;

// The run of the show, made anew by StartShow from its options and cleared by
// FinishShow.
extern RunState gRun;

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

// A host's own seek control (a web page's seek bar), posted to the show's
// window with the show time in ms as wParam: with --player it seeks as the
// player's keys do.
inline constexpr UINT kPlayerSeekMessage = WM_APP + 1;

// With --player: the show time the viewer sees, or is about to see once a seek
// under way arrives; whether the picture is paused.
uint32_t PlayerNowMs();
bool PlayerPaused();

LRESULT ShowWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int RunFrame();
// ReleaseDisplay, then SetupDisplay with the HAL device; E_FAIL when either fails
// (after a failed set-up the display is released once more).
HRESULT ResetDisplay(HWND window);
