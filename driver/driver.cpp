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
#include "driver/flash_report.h"
#include "driver/interrupt.h"
#include "driver/output_file.h"
#include "driver/progress.h"
#include "driver/recording.h"
#include "driver/short_music.h"
#include "driver/stills.h"
#include "driver/timeline.h"
#include "parts/show_parts.h"
#include "platform/files.h"
#include "platform/mmsystem.h"
#include "platform/options.h"
#include "platform/report.h"
#include "platform/win32.h"

DriverState gDriver;

RunState gRun;

namespace {

constexpr int kIconResourceId = 101;
constexpr const char* kWindowTitle = "Lockstep";
// What StartShow's steps return when the run may go on.
constexpr int kStarted = -1;

void CloseShow() {
    PostMessageA(gDriver.window, WM_CLOSE, 0, 0);
}

// ---------------------------------------------------------------- per frame

void CaptureDueStills(RunState& run) {
    StillsRun& stills = run.stills;
    if (stills.next >= stills.timesMs.size() || gDriver.ElapsedMs < stills.timesMs[stills.next])
        return;
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    std::string error;
    bool read = ReadFrameRgb(DisplayBackBuffer(), &rgb, &width, &height, &error);
    // Every time this frame reaches is written from it (a step longer than the
    // gap between two times).
    while (stills.next < stills.timesMs.size() &&
           gDriver.ElapsedMs >= stills.timesMs[stills.next]) {
        uint32_t ms = stills.timesMs[stills.next++];
        std::string path = StillPath(run.options.outDir, ms);
        run.progress.Clear();
        if (read && WritePngRgb(path, rgb, width, height, &error)) {
            ++stills.written;
            std::fprintf(stderr, "lockstep: %s: written (show time %u ms, %zu of %zu)\n",
                         platform::Printable(platform::FileSubject(path.c_str())).c_str(),
                         gDriver.ElapsedMs, stills.next, stills.timesMs.size());
        } else {
            platform::Report(platform::FileSubject(path.c_str()), "%s", error.c_str());
        }
    }
}

// Read after every part has drawn and before the flip hands the buffer on.
void StillsFrameDone(RunState& run) {
    CaptureDueStills(run);
    run.progress.Report(gDriver.ElapsedMs);
    if (run.stills.next >= run.stills.timesMs.size())
        CloseShow();
}

void RecordDueFrame(RunState& run) {
    RecordRun& record = run.record;
    if (record.failed)
        return;
    std::string error;
    if (!record.recording->AddFrame(DisplayBackBuffer(), &error)) {
        run.progress.End();
        platform::Report(PartialPath(record.recording->Path()), "%s", error.c_str());
        record.failed = true;
        CloseShow();
        return;
    }
    run.progress.Report(gDriver.ElapsedMs);
    if (record.recording->Done())
        CloseShow();
}

// The frame's mean luminance for the flash report: from the recording's own
// read-back, or read here on a run of its own, which ends at its last frame.
void WatchForFlashes(RunState& run) {
    FlashRun& flash = run.flash;
    if (!flash.active || run.record.failed)
        return;
    const bool alone = !run.record.recording;
    if (alone) {
        uint32_t width = 0, height = 0;
        std::string error;
        if (!ReadFrameRgb(DisplayBackBuffer(), &flash.rgb, &width, &height, &error)) {
            run.progress.End();
            platform::Report(kFlashSubject, "%s", error.c_str());
            flash.failed = true;
            CloseShow();
            return;
        }
    }
    const std::vector<uint8_t>& rgb = alone ? flash.rgb : run.record.recording->LastFrameRgb();
    flash.series.push_back({gDriver.ElapsedMs, MeanLuminance(rgb.data(), rgb.size() / 3)});
    ++flash.frames;
    if (!alone)
        return;
    run.progress.Report(gDriver.ElapsedMs);
    if (flash.frames >= RecordFrameCount(flash.timing))
        CloseShow();
}

// The progress of the run proper, once the way to its start is behind it.
void StartRunProgress(RunState& run) {
    const RunOptions& options = run.options;
    switch (options.kind) {
        case RunKind::kShow:
            return;
        case RunKind::kStills:
            run.progress.Start(platform::kSubjectStills, options.fromMs,
                               run.stills.timesMs.empty() ? 0 : run.stills.timesMs.back());
            return;
        case RunKind::kRecord:
            run.progress.Start(platform::kSubjectRecording, options.fromMs,
                               run.record.recording->EndMs());
            return;
        case RunKind::kBench:
            run.progress.Start(platform::kSubjectBench, options.fromMs, options.toMs);
            return;
        case RunKind::kFlashes:
            run.progress.Start(kFlashSubject, options.fromMs, options.toMs);
            return;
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
void CatchUpFrameDone(RunState& run) {
    const uint32_t targetMs = run.options.fromMs;
    run.progress.Report(gDriver.ElapsedMs);
    platform::AdvanceVirtualClock(CatchUpStepMs(gDriver.ElapsedMs, targetMs));
    if (timeGetTime() - gDriver.ShowStartMs < targetMs)
        return;
    run.catchUp.active = false;
    run.progress.End();
    if (run.Is(RunKind::kShow))
        StartRealTimeAt(targetMs);
    StartRunProgress(run);
}

// The virtual clock's step to the next frame: the run's step, or the next
// video frame's time.
void AdvanceRunClock(const RunState& run) {
    if (run.Is(RunKind::kStills) || run.Is(RunKind::kBench))
        platform::AdvanceVirtualClock(run.options.stepMs);
    if (run.record.recording)
        platform::AdvanceVirtualClock(run.record.recording->NextFrameMs() - gDriver.ElapsedMs);
    if (run.Is(RunKind::kFlashes))
        platform::AdvanceVirtualClock(RecordFrameTimeMs(run.flash.timing, run.flash.frames) -
                                      gDriver.ElapsedMs);
}

// ---------------------------------------------------------------- the end

// The end of a recording run: the file completed and named, or, after a
// failure or an interrupt, nothing left under either name.
int EndRecording(RecordRun& record) {
    Recording& recording = *record.recording;
    const std::string path = recording.Path();
    int result = 0;
    std::string error;
    if (int signal = InterruptSignal()) {
        platform::Report(path, "interrupted by %s; not written", SignalName(signal));
        recording.Abandon();
        result = 128 + signal;
    } else if (record.failed) {
        recording.Abandon();
        result = 1;
    } else if (!recording.Done()) {
        platform::Report(path, "not written: the show closed after %lld of %lld frames",
                         static_cast<long long>(recording.Frames()),
                         static_cast<long long>(recording.FrameCount()));
        recording.Abandon();
        result = 1;
    } else if (!recording.Finish(&error)) {
        // A signal while the file was being finished leaves nothing either.
        if (int late = InterruptSignal()) {
            platform::Report(path, "interrupted by %s; not written", SignalName(late));
            result = 128 + late;
        } else {
            platform::Report(path, "%s", error.c_str());
            result = 1;
        }
    } else {
        std::fprintf(stderr, "lockstep: %s: written (%lld frames)\n",
                     platform::Printable(path).c_str(), static_cast<long long>(recording.Frames()));
    }
    return result;
}

// The end of a flash report: printed, and beside a recording written next to
// it, once every frame was seen; an unfinished run reports nothing.
int EndFlashReport(const RunState& run, int status) {
    const FlashRun& flash = run.flash;
    if (int signal = InterruptSignal(); signal != 0 && run.Is(RunKind::kFlashes)) {
        platform::Report(kFlashSubject, "interrupted after %lld of %lld frames; nothing reported",
                         static_cast<long long>(flash.frames),
                         static_cast<long long>(RecordFrameCount(flash.timing)));
        return 128 + signal;
    }
    if (status != 0 || flash.failed)
        return status != 0 ? status : 1;
    if (flash.frames < RecordFrameCount(flash.timing)) {
        platform::Report(kFlashSubject,
                         "nothing reported: the show closed after %lld of %lld frames",
                         static_cast<long long>(flash.frames),
                         static_cast<long long>(RecordFrameCount(flash.timing)));
        return 1;
    }
    const std::vector<Flash> flashes = FindFlashes(flash.series);
    const std::string text =
        FlashReportText(flashes, JudgeFlashes(flashes), flash.timing.fromMs, flash.timing.toMs);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    if (!run.record.recording)
        return 0;
    const std::string path = FlashReportPath(run.options.recordPath);
    OutputFile file;
    std::string error;
    if (!file.Create(path, "flash report", &error) || !file.Write(text.data(), text.size()) ||
        !file.Commit(&error)) {
        if (error.empty())
            error = "cannot write the file";
        file.Discard();
        platform::Report(platform::FileSubject(path.c_str()), "%s", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "lockstep: %s: written\n", path.c_str());
    return 0;
}

// The end of a stills run: what was left unwritten, and why.
int EndStills(const StillsRun& stills, int status) {
    if (int signal = InterruptSignal(); signal != 0) {
        platform::Report(platform::kSubjectStills, "interrupted by %s after %zu of %zu frames",
                         SignalName(signal), stills.written, stills.timesMs.size());
        return 128 + signal;
    }
    if (stills.written < stills.timesMs.size()) {
        platform::Report(platform::kSubjectStills, "%zu of %zu frames were not written",
                         stills.timesMs.size() - stills.written, stills.timesMs.size());
        status = 1;
    }
    return status;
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
    if (gRun.record.recording)
        gRun.record.recording->Abandon();
    gRun.record = RecordRun{};
    AbandonBench(&gRun.bench);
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

// ---------------------------------------------------------------- start-up

// Each kind of run: what it needs before the window, and how it is presented.

// The picture as the options ask for it, in a window or not, seen or not.
platform::DisplayOptions Presentation(const RunOptions& options, bool windowed, bool hidden) {
    return {.windowed = windowed,
            .hidden = hidden,
            .scale = options.scale,
            .width = static_cast<int>(options.width),
            .height = static_cast<int>(options.height),
            .samples = options.msaa,
            .vsync = options.vsync};
}

int StartScreenRun(const RunOptions& options) {
    platform::SetDisplayOptions(Presentation(options, options.windowed, false));
    return kStarted;
}

int StartStillsRun(RunState& run) {
    const RunOptions& options = run.options;
    std::vector<uint32_t>& times = run.stills.timesMs;
    times = options.stillTimesMs;
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::string why;
    if (!PrepareStillsFolder(options.outDir, &why)) {
        platform::Report(platform::FileSubject(options.outDir.c_str()), "%s", why.c_str());
        return 1;
    }
    std::string taken;
    if (!CheckStillNames(options.outDir, times, &taken, &why)) {
        platform::Report(platform::FileSubject(taken.c_str()), "%s", why.c_str());
        return 1;
    }
    platform::SetDisplayOptions(Presentation(options, options.windowed, !options.presentStills));
    platform::UseVirtualClock(0);
    return kStarted;
}

// A flash report over the run's range at the recording's frame times.
void StartFlashWatch(RunState& run) {
    const RunOptions& options = run.options;
    run.flash = FlashRun{};
    run.flash.active = true;
    run.flash.timing = RecordSettings{"", options.framesPerSecond, options.fromMs, options.toMs};
}

int StartRecordRun(RunState& run) {
    const RunOptions& options = run.options;
    // A missing or unreadable file is said by the music's own opening.
    const std::string music = platform::LookUpDataPath(kMusicPath);
    RecordSettings settings{options.recordPath, options.framesPerSecond, options.fromMs,
                            options.toMs, *options.preset};
    run.record.recording = std::make_unique<Recording>();
    std::string subject, error;
    if (!run.record.recording->Start(settings, music, &subject, &error)) {
        platform::Report(subject, "%s", error.c_str());
        run.record = RecordRun{};
        return 1;
    }
    if (options.flashReport)
        StartFlashWatch(run);
    platform::SetDisplayOptions(Presentation(options, false, true));
    platform::UseVirtualClock(0);
    return kStarted;
}

int StartFlashRun(RunState& run) {
    StartFlashWatch(run);
    platform::SetDisplayOptions(Presentation(run.options, false, true));
    platform::UseVirtualClock(0);
    return kStarted;
}

int StartBenchRun(RunState& run) {
    if (std::string why; !StartBench(&run.bench, run.options, &why)) {
        platform::Report(platform::FileSubject(run.options.jsonPath.c_str()), "%s", why.c_str());
        return 1;
    }
    // Drawn at the size and smoothing asked for, so that their cost is what
    // is measured.
    platform::SetDisplayOptions(Presentation(run.options, false, true));
    platform::UseVirtualClock(0);
    return kStarted;
}

int StartRunKind(RunState& run) {
    switch (run.options.kind) {
        case RunKind::kShow:
            return StartScreenRun(run.options);
        case RunKind::kStills:
            return StartStillsRun(run);
        case RunKind::kRecord:
            return StartRecordRun(run);
        case RunKind::kBench:
            return StartBenchRun(run);
        case RunKind::kFlashes:
            return StartFlashRun(run);
    }
    return 1;
}

// The shared steps: the window, the music, the display.

int OpenWindow() {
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
    return kStarted;
}

bool StartSound() {
    FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
    FSOUND_SetDriver(0);
    return FSOUND_Init(44100, 16, 0) != FALSE;
}

// Only a run on screen plays the music: stills, recordings and benches need no
// sound device (a recording reads the music itself), and a muted run wants none.
int OpenMusic(const RunOptions& options) {
    if (options.kind != RunKind::kShow || options.mute)
        return kStarted;
    if (!StartSound())
        return FailStartup(platform::kSubjectSound, std::string("cannot start: ") +
                                                        platform::SoundError() +
                                                        "; --mute plays the show without sound");
    gDriver.stream = FSOUND_Stream_OpenMpeg(kMusicPath, 0);
    if (!gDriver.stream)
        return FailStartup(platform::FileSubject(kMusicPath),
                           std::string("no music stream: ") + platform::SoundError());
    return kStarted;
}

int SetUpDisplay(RunState& run) {
    if (FAILED(ResetDisplay(gDriver.window)))
        return FailStartup(platform::kSubjectDisplay,
                           "the set-up failed (log.txt shows how far it came)");
    if (run.Is(RunKind::kBench) && !CalibrateBench(&run.bench, DisplayDevice()))
        return FailStartup(platform::kSubjectBench, "cannot calibrate (no device or no texture)");
    return kStarted;
}

// The clocks start, the way to a later start begins, and the music plays.
void BeginRun(RunState& run) {
    const RunOptions& options = run.options;
    if (options.fromMs > 0) {
        run.catchUp = CatchUpRun{true, CatchUpRenderFromMs(options.fromMs)};
        platform::UseVirtualClock(0);
        run.progress.Start(platform::kSubjectCatchUp, 0, options.fromMs);
    } else {
        StartRunProgress(run);
    }
    PeekMessageA(&run.message, nullptr, 0, 0, PM_NOREMOVE);
    gDriver.DisplayReady = 1;
    gDriver.PartClockStartMs = timeGetTime();
    gDriver.ShowStartMs = timeGetTime();
    if (gDriver.stream && !run.catchUp.active)
        FSOUND_Stream_Play(FSOUND_FREE, gDriver.stream);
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
    RunState& run = gRun;
    DWORD now = timeGetTime();
    gDriver.ElapsedMs = now - gDriver.ShowStartMs;
    // The unseen frames on the way to --from are not timed.
    const bool timed = run.Is(RunKind::kBench) && !run.catchUp.active;
    if (timed) {
        if (gDriver.ElapsedMs >= run.options.toMs) {
            CloseShow();
            return 0;
        }
        RecalibrateBenchWhenDue(&run.bench, DisplayDevice(), gDriver.ElapsedMs);
        BeginBenchFrame(&run.bench);
    }
    FireSyncEvents(gDriver.SyncList, gDriver.ElapsedMs, gDriver.frameInfo.SyncFlags);
    const bool unseen = run.catchUp.active;
    RunTimeline(DisplayDevice(), gDriver.ElapsedMs, now - gDriver.PartClockStartMs,
                &gDriver.frameInfo, !unseen || gDriver.ElapsedMs >= run.catchUp.renderFromMs);
    if (InterruptSignal() != 0)
        CloseShow();
    if (unseen) {
        CatchUpFrameDone(run);  // nothing is presented on the way
        return 0;
    }
    if (run.record.recording)
        RecordDueFrame(run);
    WatchForFlashes(run);
    if (run.Is(RunKind::kStills))
        StillsFrameDone(run);
    if (gDriver.stream)
        CheckMusicEnd(gDriver.stream, kMusicPath);
    if (gDriver.ElapsedMs >= kShowEndMs)
        CloseShow();
    PostDueDisplayReset(&run.resets, gDriver.window, gDriver.ElapsedMs);
    if (FlipFrame() == DDERR_SURFACELOST)
        RestoreSurfaces();
    if (timed) {
        EndBenchFrame(&run.bench, gDriver.ElapsedMs);
        run.progress.Report(gDriver.ElapsedMs);
    }
    AdvanceRunClock(run);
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
    gRun = RunState{};
    gRun.options = options;
    // Taken before anything is made, so that a signal while loading ends the
    // run as one at any later moment does.
    CatchInterrupts();
    std::string folder, why;
    if (!CheckDataFolder(&folder, &why)) {
        platform::Report(folder, "%s", why.c_str());
        return 1;
    }
    StartDisplayResets(&gRun.resets, options.resetTimesMs);
    if (int failed = StartRunKind(gRun); failed != kStarted)
        return failed;
    if (int failed = OpenWindow(); failed != kStarted)
        return failed;
    ReadSyncFile(&gDriver.SyncList, kSyncFilePath);
    if (int failed = OpenMusic(options); failed != kStarted)
        return failed;
    if (int failed = SetUpDisplay(gRun); failed != kStarted)
        return failed;
    BeginRun(gRun);
    return kStarted;
}

bool RunMessagesAndFrame(bool mayWait) {
    MSG& msg = gRun.message;
    for (;;) {
        if (msg.message == WM_QUIT)
            return false;  // no frame runs after it
        // A minimised show runs no frame to see a signal by.
        if (!gDriver.Active && InterruptSignal() != 0 && gDriver.window)
            PostMessageA(gDriver.window, WM_CLOSE, 0, 0);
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
    RunState& run = gRun;
    // A failed rebuild ends the show through WM_DESTROY alone; give back what
    // WM_CLOSE would have.
    FreeShowResources();
    gDriver.window = nullptr;
    run.progress.End();
    ReleaseInterrupts();

    int status = static_cast<int>(run.message.wParam);
    if (gDriver.RebuildFailed)
        status = 1;
    if (run.Is(RunKind::kBench)) {
        if (int result = FinishBench(&run.bench, run.options, InterruptSignal()); result != 0)
            status = result;
    } else if (run.record.recording) {
        status = EndRecording(run.record);
        if (run.flash.active)
            status = EndFlashReport(run, status);
    } else if (run.Is(RunKind::kStills)) {
        status = EndStills(run.stills, status);
    } else if (run.Is(RunKind::kFlashes)) {
        status = EndFlashReport(run, status);
    } else if (int signal = InterruptSignal(); signal != 0) {
        platform::Report(platform::kSubjectShow, "interrupted by %s at %.1f s", SignalName(signal),
                         gDriver.ElapsedMs / 1000.0);
        status = 128 + signal;
    }
    // A later run in this process, or a frame run on its own, must not find
    // this run's stills, recording or resets still due.
    gRun = RunState{};
    return status;
}
