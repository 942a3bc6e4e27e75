#include "driver/driver.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "display/display.h"
#include "driver/bench.h"
#include "driver/catch_up.h"
#include "driver/data_folder.h"
#include "driver/display_resets.h"
#include "driver/interrupt.h"
#include "driver/progress.h"
#include "driver/recording.h"
#include "driver/stills.h"
#include "driver/timeline.h"
#include "parts/show_parts.h"
#include "platform/files.h"
#include "platform/mmsystem.h"
#include "platform/options.h"
#include "platform/report.h"
#include "platform/win32.h"

DriverState gDriver;

namespace {

constexpr int kIconResourceId = 101;
constexpr const char* kWindowTitle = "Lockstep";

// The stills of a --frames run: the times still to write, in ascending order.
struct StillsRun {
    bool active = false;
    std::vector<uint32_t> timesMs;
    size_t next = 0;
    size_t written = 0;
    uint32_t lastProgressS = 0;
    std::string outDir;
    uint32_t stepMs = 20;
};
StillsRun gStills;
bool gBenchRun = false;
uint32_t gBenchToMs = 0;

// The unseen frames on the way to a start time other than 0.
struct CatchUpRun {
    bool active = false;
    bool realTimeAfter = false;  // then the real clock and the music take over
    uint32_t targetMs = 0;
    uint32_t renderFromMs = 0;
};
CatchUpRun gCatchUp;

// A --record run; failed once a frame could not be written.
struct RecordRun {
    std::unique_ptr<Recording> recording;
    bool failed = false;
};
RecordRun gRecord;

ProgressLine gProgress(stderr, isatty(STDERR_FILENO) == 1);

// The message loop's last message, between the turns of RunMessagesAndFrame.
MSG gMessage;

// A line every ten seconds of show time, so that a long run shows it is alive.
void ReportProgress() {
    constexpr uint32_t kEveryS = 10;
    uint32_t seconds = gDriver.ElapsedMs / 1000;
    if (seconds < gStills.lastProgressS + kEveryS)
        return;
    gStills.lastProgressS = seconds - seconds % kEveryS;
    uint32_t lastMs = gStills.timesMs.empty() ? 0 : gStills.timesMs.back();
    std::fprintf(stderr, "lockstep: %s: show time %u s of %u s\n", platform::kSubjectStills,
                 gStills.lastProgressS, lastMs / 1000);
}

void CaptureDueStills() {
    if (gStills.next >= gStills.timesMs.size() || gDriver.ElapsedMs < gStills.timesMs[gStills.next])
        return;
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    std::string error;
    bool read = ReadFrameRgb(DisplayBackBuffer(), &rgb, &width, &height, &error);
    // Every time this frame reaches is written from it (a step longer than the
    // gap between two times).
    while (gStills.next < gStills.timesMs.size() &&
           gDriver.ElapsedMs >= gStills.timesMs[gStills.next]) {
        uint32_t ms = gStills.timesMs[gStills.next++];
        std::string path = StillPath(gStills.outDir, ms);
        if (read && WritePngRgb(path, rgb, width, height, &error)) {
            ++gStills.written;
            std::fprintf(stderr, "lockstep: %s: written (show time %u ms, %zu of %zu)\n",
                         platform::FileSubject(path.c_str()).c_str(), gDriver.ElapsedMs,
                         gStills.next, gStills.timesMs.size());
        } else {
            platform::Report(platform::FileSubject(path.c_str()), "%s", error.c_str());
        }
    }
}

void StartRealTimeAt(uint32_t showMs) {
    platform::UseRealClock();
    gDriver.PartClockStartMs = timeGetTime() - showMs;
    gDriver.ShowStartMs = timeGetTime() - showMs;
    if (gDriver.stream) {
        FSOUND_Stream_SetTime(gDriver.stream, static_cast<int>(showMs));
        FSOUND_Stream_Play(FSOUND_FREE, gDriver.stream);
    }
}

// After an unseen frame: the clock moves on; at the target the run goes on as
// it was asked for.
void CatchUpFrameDone() {
    gProgress.Report(gDriver.ElapsedMs);
    platform::AdvanceVirtualClock(CatchUpStepMs(gDriver.ElapsedMs, gCatchUp.targetMs));
    if (timeGetTime() - gDriver.ShowStartMs < gCatchUp.targetMs)
        return;
    gCatchUp.active = false;
    gProgress.End();
    if (gCatchUp.realTimeAfter)
        StartRealTimeAt(gCatchUp.targetMs);
}

void RecordDueFrame() {
    if (gRecord.failed)
        return;
    std::string error;
    if (gRecord.recording->Frames() == 0)
        gProgress.Start(platform::kSubjectRecording, gDriver.ElapsedMs, gRecord.recording->EndMs());
    if (!gRecord.recording->AddFrame(DisplayBackBuffer(), &error)) {
        gProgress.End();
        platform::Report(PartialPath(gRecord.recording->Path()), "%s", error.c_str());
        gRecord.failed = true;
        PostMessageA(gDriver.window, WM_CLOSE, 0, 0);
        return;
    }
    gProgress.Report(gDriver.ElapsedMs);
    if (gRecord.recording->Done())
        PostMessageA(gDriver.window, WM_CLOSE, 0, 0);
}

// The end of a recording run: the file completed and named, or, after a
// failure or an interrupt, nothing left under either name.
int EndRecording() {
    gProgress.End();
    Recording& recording = *gRecord.recording;
    const std::string path = recording.Path();
    int result = 0;
    std::string error;
    if (int signal = InterruptSignal()) {
        platform::Report(path, "interrupted; not written");
        recording.Abandon();
        result = 128 + signal;
    } else if (gRecord.failed) {
        recording.Abandon();
        result = 1;
    } else if (!recording.Done()) {
        platform::Report(path, "not written: the show closed after %lld of %lld frames",
                         static_cast<long long>(recording.Frames()),
                         static_cast<long long>(recording.FrameCount()));
        recording.Abandon();
        result = 1;
    } else if (!recording.Finish(&error)) {
        platform::Report(path, "%s", error.c_str());
        result = 1;
    } else {
        std::fprintf(stderr, "lockstep: %s: written (%lld frames)\n", path.c_str(),
                     static_cast<long long>(recording.Frames()));
    }
    gRecord = RecordRun{};
    return result;
}

void FreeShowResources() {
    FreeSyncList(gDriver.SyncList);
    gDriver.SyncList = nullptr;
    if (gDriver.stream)
        FSOUND_Stream_Close(gDriver.stream);
    gDriver.stream = nullptr;
    FSOUND_Close();
}

// A start-up failure: one line naming it, everything made so far given back.
int FailStartup(const std::string& subject, const std::string& what) {
    platform::Report(subject, "%s", what.c_str());
    if (gRecord.recording)
        gRecord.recording->Abandon();
    gRecord = RecordRun{};
    ReleaseInterrupts();
    FreeShowResources();
    if (gDriver.window)
        DestroyWindow(gDriver.window);  // releases the display through WM_DESTROY
    gDriver.window = nullptr;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    return 1;
}

bool StartSound() {
    FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
    FSOUND_SetDriver(0);
    return FSOUND_Init(44100, 16, 0) != FALSE;
}

}  // namespace

HRESULT ResetDisplay(HWND window) {
    // The display reaches the parts only through this hook: installed at every
    // reset, so every way into a set-up loads them.
    SetShowParts(LoadShowParts, ReleaseShowParts);
    if (FAILED(ReleaseDisplay()))
        return E_FAIL;
    if (FAILED(SetupDisplay(window, IID_IDirect3DHALDevice))) {
        ReleaseDisplay();
        return E_FAIL;
    }
    return D3D_OK;
}

int RunFrame() {
    DWORD now = timeGetTime();
    gDriver.ElapsedMs = now - gDriver.ShowStartMs;
    // The unseen frames on the way to --from are not timed.
    const bool timed = gBenchRun && !gCatchUp.active;
    if (timed) {
        if (gDriver.ElapsedMs >= gBenchToMs) {
            PostMessageA(gDriver.window, WM_CLOSE, 0, 0);
            return 0;
        }
        BeginBenchFrame();
    }
    FireSyncEvents(gDriver.SyncList, gDriver.ElapsedMs, gDriver.frameInfo.SyncFlags);
    const bool unseen = gCatchUp.active;
    RunTimeline(DisplayDevice(), gDriver.ElapsedMs, now - gDriver.PartClockStartMs,
                &gDriver.frameInfo, !unseen || gDriver.ElapsedMs >= gCatchUp.renderFromMs);
    if (InterruptSignal() != 0)
        PostMessageA(gDriver.window, WM_CLOSE, 0, 0);
    if (unseen) {
        CatchUpFrameDone();  // nothing is presented on the way
        return 0;
    }
    if (gRecord.recording)
        RecordDueFrame();
    if (gStills.active) {
        // Read after every part has drawn and before the flip hands the buffer on.
        CaptureDueStills();
        ReportProgress();
        if (gStills.next >= gStills.timesMs.size())
            PostMessageA(gDriver.window, WM_CLOSE, 0, 0);
    }
    if (gDriver.ElapsedMs >= kShowEndMs)
        PostMessageA(gDriver.window, WM_CLOSE, 0, 0);
    PostDueDisplayReset(gDriver.window, gDriver.ElapsedMs);
    if (FlipFrame() == DDERR_SURFACELOST)
        RestoreSurfaces();
    if (timed)
        EndBenchFrame(gDriver.ElapsedMs);
    if (gStills.active || gBenchRun)
        platform::AdvanceVirtualClock(gStills.stepMs);
    if (gRecord.recording)
        platform::AdvanceVirtualClock(gRecord.recording->NextFrameMs() - gDriver.ElapsedMs);
    return 0;
}

LRESULT ShowWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            ReleaseDisplay();
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) {
                gDriver.Active = 0;
            } else {
                gDriver.Active = 1;
                if (gDriver.DisplayReady) {
                    // Cleared meanwhile so that the size messages the rebuild itself
                    // causes do not start another one.
                    gDriver.DisplayReady = 0;
                    if (FAILED(ResetDisplay(window))) {
                        gDriver.RebuildFailed = 1;
                        platform::Report(platform::kSubjectDisplay,
                                         "the rebuild after a restore failed (log.txt "
                                         "shows how far it came)");
                        DestroyWindow(window);
                    }
                    gDriver.DisplayReady = 1;
                }
            }
            break;
        case WM_PAINT:
            FlipFrame();
            break;
        case WM_CLOSE:
            FreeShowResources();
            DestroyWindow(window);
            return 0;
        case WM_GETMINMAXINFO:
            if (lParam)
                reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{100, 100};
            break;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE || wParam == VK_F12) {
                PostMessageA(window, WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int RunShow(const RunOptions& options) {
    int failed = StartShow(options);
    if (failed >= 0)
        return failed;
    while (RunMessagesAndFrame(true)) {
    }
    return FinishShow();
}

int StartShow(const RunOptions& options) {
    gDriver = DriverState{};
    gMessage = MSG{};
    gStills = StillsRun{};
    gCatchUp = CatchUpRun{};
    gRecord = RecordRun{};
    std::string folder, why;
    if (!CheckDataFolder(&folder, &why)) {
        platform::Report(folder, "%s", why.c_str());
        return 1;
    }
    StartDisplayResets(options.resetTimesMs);
    gBenchRun = options.bench;
    gBenchToMs = options.recordToMs;
    if (options.bench) {
        StartBench(options);
        gStills.stepMs = options.stepMs;
        platform::SetDisplayOptions({.windowed = false, .hidden = true});
        platform::UseVirtualClock(0);
    } else if (options.record) {
        std::string music = platform::ResolveDataPath(kMusicPath);
        if (music.empty()) {
            platform::Report(platform::FileSubject(kMusicPath), "no music to record");
            return 1;
        }
        RecordSettings settings{options.recordPath, options.framesPerSecond, options.startMs,
                                options.recordToMs};
        gRecord.recording = std::make_unique<Recording>();
        std::string subject, error;
        if (!gRecord.recording->Start(settings, music, &subject, &error)) {
            platform::Report(subject, "%s", error.c_str());
            gRecord = RecordRun{};
            return 1;
        }
        platform::SetDisplayOptions({.windowed = false,
                                     .hidden = true,
                                     .scale = options.scale,
                                     .samples = options.msaa,
                                     .vsync = options.vsync});
        platform::UseVirtualClock(0);
    } else if (options.stills) {
        gStills.active = true;
        gStills.timesMs = options.stillTimesMs;
        std::sort(gStills.timesMs.begin(), gStills.timesMs.end());
        gStills.timesMs.erase(std::unique(gStills.timesMs.begin(), gStills.timesMs.end()),
                              gStills.timesMs.end());
        gStills.outDir = options.outDir;
        gStills.stepMs = options.stepMs;
        std::string why;
        if (!PrepareStillsFolder(options.outDir, &why)) {
            platform::Report(platform::FileSubject(options.outDir.c_str()), "%s", why.c_str());
            return 1;
        }
        platform::SetDisplayOptions({.windowed = options.windowed,
                                     .hidden = !options.presentStills,
                                     .scale = options.scale,
                                     .samples = options.msaa,
                                     .vsync = options.vsync});
        platform::UseVirtualClock(0);
    } else {
        platform::SetDisplayOptions({.windowed = options.windowed,
                                     .hidden = false,
                                     .scale = options.scale,
                                     .samples = options.msaa,
                                     .vsync = options.vsync});
    }
    // Without a screen the show would play to nobody (SDL falls back on its
    // off-screen driver by itself).
    if (!platform::GetDisplayOptions().hidden && !platform::HaveDisplay())
        return FailStartup(platform::kSubjectVideo,
                           "no display to show the picture on (neither DISPLAY nor "
                           "WAYLAND_DISPLAY leads to one); render without one with --frames "
                           "T1,T2,... --out DIR or --record");

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ShowWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResourceId));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kWindowClassName;
    if (!RegisterClassA(&windowClass))
        return FailStartup(platform::kSubjectWindow, "cannot register the window class");

    gDriver.window = CreateWindowExA(
        0, kWindowClassName, kWindowTitle, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXFULLSCREEN),
        GetSystemMetrics(SM_CYFULLSCREEN), nullptr, nullptr, instance, nullptr);
    if (!gDriver.window)
        return FailStartup(platform::kSubjectWindow, "cannot create the window");
    ShowWindow(gDriver.window, SW_SHOWNORMAL);
    // The window is shown from here on; this does not wait for a size message.
    gDriver.Active = 1;
    ShowCursor(FALSE);
    UpdateWindow(gDriver.window);

    ReadSyncFile(&gDriver.SyncList, kSyncFilePath);

    // Stills, recordings and benches need no sound device (a recording reads
    // the music itself); a muted run wants none.
    if (!options.stills && !options.record && !options.bench && !options.mute) {
        if (!StartSound())
            return FailStartup(platform::kSubjectSound,
                               std::string("cannot start: ") + platform::SoundError() +
                                   "; --mute plays the show without sound");
        gDriver.stream = FSOUND_Stream_OpenMpeg(kMusicPath, 0);
        if (!gDriver.stream)
            return FailStartup(platform::FileSubject(kMusicPath),
                               std::string("no music stream: ") + platform::SoundError());
    }

    if (FAILED(ResetDisplay(gDriver.window)))
        return FailStartup(platform::kSubjectDisplay,
                           "the set-up failed (log.txt shows how far it came)");
    if (options.bench && !CalibrateBench(DisplayDevice()))
        return FailStartup(platform::kSubjectBench, "cannot calibrate (no device or no texture)");
    // The files a run writes are closed properly on Ctrl-C; a show on screen
    // closes as on any other request from outside.
    if (options.stills || options.record)
        CatchInterrupts();
    if (options.startMs > 0) {
        gCatchUp = CatchUpRun{true, !options.stills && !options.record && !options.bench,
                              options.startMs, CatchUpRenderFromMs(options.startMs)};
        platform::UseVirtualClock(0);
        gProgress.Start(platform::kSubjectCatchUp, 0, options.startMs);
    }

    PeekMessageA(&gMessage, nullptr, 0, 0, PM_NOREMOVE);
    gDriver.DisplayReady = 1;
    gDriver.PartClockStartMs = timeGetTime();
    gDriver.ShowStartMs = timeGetTime();
    if (gDriver.stream && !gCatchUp.active)
        FSOUND_Stream_Play(FSOUND_FREE, gDriver.stream);
    return -1;
}

bool RunMessagesAndFrame(bool mayWait) {
    MSG& msg = gMessage;
    for (;;) {
        if (msg.message == WM_QUIT)
            return false;  // no frame runs after it
        BOOL taken = gDriver.Active ? PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)
                     : mayWait      ? (GetMessageA(&msg, nullptr, 0, 0), TRUE)
                                    : PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        if (taken) {
            if (msg.message == WM_QUIT)
                return false;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        if (gDriver.Active)
            RunFrame();
        return true;
    }
}

int FinishShow() {
    const MSG& msg = gMessage;
    // A failed rebuild ends the show through WM_DESTROY alone; give back what
    // WM_CLOSE would have.
    FreeShowResources();
    gDriver.window = nullptr;
    gProgress.End();
    ReleaseInterrupts();

    int status = static_cast<int>(msg.wParam);
    if (gDriver.RebuildFailed)
        status = 1;
    if (gBenchRun) {
        gBenchRun = false;
        if (int result = FinishBench(); result != 0)
            status = result;
    }
    if (gRecord.recording) {
        gStills = StillsRun{};
        StartDisplayResets({});
        return EndRecording();
    }
    if (int signal = InterruptSignal(); signal != 0 && gStills.active) {
        platform::Report(platform::kSubjectStills, "interrupted after %zu of %zu frames",
                         gStills.written, gStills.timesMs.size());
        status = 128 + signal;
    }
    if (gStills.active && gStills.written < gStills.timesMs.size()) {
        platform::Report(platform::kSubjectStills, "%zu of %zu frames were not written",
                         gStills.timesMs.size() - gStills.written, gStills.timesMs.size());
        status = 1;
    }
    // A later run in this process, or a frame run on its own, must not find this
    // run's stills still due.
    gStills = StillsRun{};
    StartDisplayResets({});
    return status;
}
