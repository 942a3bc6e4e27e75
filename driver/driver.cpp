#include "driver/driver.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "display/display.h"
#include "driver/bench.h"
#include "driver/catch_up.h"
#include "driver/checkpoints.h"
#include "driver/data_folder.h"
#include "driver/display_resets.h"
#include "driver/flash_report.h"
#include "driver/interrupt.h"
#include "driver/output_file.h"
#include "driver/player_bar_contents.h"
#include "driver/player_keys.h"
#include "driver/progress.h"
#include "driver/record_pieces.h"
#include "driver/recording.h"
#include "driver/run_costs.h"
#include "driver/short_music.h"
#include "driver/stills.h"
#include "driver/timeline.h"
#include "parts/show_parts.h"
#include "platform/files.h"
#include "platform/mmsystem.h"
#include "platform/options.h"
#include "platform/player_bar.h"
#include "platform/report.h"
#include "platform/win32.h"

DriverState gDriver;

RunState gRun;

namespace {

constexpr int kIconResourceId = 101;
constexpr const char* kWindowTitle = "Lockstep";
// What StartShow's steps return when the run may go on.
constexpr int kStarted = -1;

uint32_t OnShowStep(uint32_t ms);
bool SeekTo(RunState& run, uint32_t targetMs);
void SeekArrived(RunState& run);
void ReportSeekTime(RunState& run);

void CloseShow() {
    PostMessageA(gDriver.window, WM_CLOSE, 0, 0);
}

// ---------------------------------------------------------------- per frame

// Whether the still at ms is written from this frame: the first frame at or
// after it, or with --seek the frame the seek to it lands on.
bool StillDue(const RunState& run, uint32_t ms) {
    if (run.options.seekStills)
        return OnShowStep(ms) == gDriver.ElapsedMs;
    return gDriver.ElapsedMs >= ms;
}

void CaptureDueStills(RunState& run) {
    StillsRun& stills = run.stills;
    if (stills.next >= stills.timesMs.size() || !StillDue(run, stills.timesMs[stills.next]))
        return;
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    std::string error;
    bool read = ReadFrameRgb(DisplayBackBuffer(), &rgb, &width, &height, &error);
    // Every time this frame reaches is written from it (a step longer than the
    // gap between two times).
    while (stills.next < stills.timesMs.size() && StillDue(run, stills.timesMs[stills.next])) {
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
    ReportSeekTime(run);  // the still read, its frame is drawn
    run.progress.Report(gDriver.ElapsedMs);
    if (run.stills.next >= run.stills.timesMs.size())
        CloseShow();
    else if (run.options.seekStills && !run.catchUp.active &&
             OnShowStep(run.stills.timesMs[run.stills.next]) != gDriver.ElapsedMs + kShowStepMs &&
             !SeekTo(run, run.stills.timesMs[run.stills.next]))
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
        case RunKind::kStills: {
            const uint32_t lastMs = run.stills.timesMs.empty() ? 0 : run.stills.timesMs.back();
            run.progress.Start(
                platform::kSubjectStills, options.fromMs, lastMs,
                DrawnRunCosts(options.fromMs, lastMs, 1000.0 / options.stepMs, false));
            return;
        }
        case RunKind::kRecord: {
            const uint32_t endMs = run.record.recording->EndMs();
            run.progress.Start(platform::kSubjectRecording, options.fromMs, endMs,
                               DrawnRunCosts(options.fromMs, endMs, options.framesPerSecond, true));
            return;
        }
        case RunKind::kBench:
            run.progress.Start(
                platform::kSubjectBench, options.fromMs, options.toMs,
                DrawnRunCosts(options.fromMs, options.toMs, 1000.0 / options.stepMs, false));
            return;
        case RunKind::kFlashes:
            run.progress.Start(kFlashSubject, options.fromMs, options.toMs);
            return;
    }
}

// With the player the clock on screen follows the music heard, so that after
// every start, seek and resume, and however the output's pace differs from the
// system clock's, the picture keeps to the sound. The clock it gives runs on
// from one start of the music to the next without a jump; where the output
// says nothing (a stopped stream) the system clock carries it on.
struct HeardClock {
    double valueMs = 0;
    double baseMs = 0;      // the value when the music last started
    uint32_t fromMs = 0;    // where in the music it started
    double systemAtMs = 0;  // the system clock at the last reading
};
HeardClock gHeard;

#ifndef __EMSCRIPTEN__  // a page's clock follows its own music already
double SystemMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

DWORD MusicHeardClock() {
    const double now = SystemMs();
    double heard = 0;
    if (gDriver.stream != nullptr && platform::MusicHeardMs(gDriver.stream, &heard))
        gHeard.valueMs =
            std::max(gHeard.valueMs, gHeard.baseMs + std::max(0.0, heard - gHeard.fromMs));
    else
        gHeard.valueMs += now - gHeard.systemAtMs;
    gHeard.systemAtMs = now;
    return static_cast<DWORD>(static_cast<int64_t>(gHeard.valueMs));
}
#endif

bool FollowsMusic() {
#ifndef __EMSCRIPTEN__  // a page's clock follows its own music already
    return gRun.options.player && gDriver.stream != nullptr;
#else
    return false;
#endif
}

// Just after the music began to play from showMs.
void FollowMusicHeard(uint32_t showMs) {
#ifndef __EMSCRIPTEN__
    if (!FollowsMusic())
        return;
    const double now = SystemMs();
    if (gHeard.systemAtMs > 0)
        gHeard.valueMs += now - gHeard.systemAtMs;
    gHeard.systemAtMs = now;
    gHeard.baseMs = gHeard.valueMs;
    gHeard.fromMs = showMs;
    platform::FollowRealClock(MusicHeardClock);
    platform::LagRealClock(0);  // the music heard stands until it is heard
#else
    (void)showMs;
#endif
}

void StartClocksAt(uint32_t showMs) {
    gDriver.PartClockStartMs = timeGetTime() - showMs;
    gDriver.ShowStartMs = timeGetTime() - showMs;
}

void StartRealTimeAt(uint32_t showMs) {
    platform::UseRealClock();
    const bool follow = FollowsMusic();
    if (!follow)
        StartClocksAt(showMs);
    if (gDriver.stream) {
        FSOUND_Stream_SetTime(gDriver.stream, static_cast<int>(showMs));
        FSOUND_Stream_Play(FSOUND_FREE, gDriver.stream);
        FollowMusicHeard(showMs);
        MusicRestarted(&gRun.musicOffset, showMs);
    }
    if (follow)
        StartClocksAt(showMs);  // from the music's start, standing until it is heard
}

// ---------------------------------------------------------------- seeking

// The frame a seek to ms lands on: the first of the show's steps from 0 at or
// after it, the one a run from 0 writes a still from.
uint32_t OnShowStep(uint32_t ms) {
    uint32_t frame = (ms + kShowStepMs - 1) / kShowStepMs * kShowStepMs;
    return std::min(frame, kShowEndMs - kShowStepMs);
}

ShowPosition CurrentPosition() {
    return {DisplayDevice(), gDriver.SyncList, &gDriver.frameInfo};
}

// A checkpoint before the frame at the show's time, when the show has come
// there as a run from 0 would.
void TakeDueCheckpoint(RunState& run) {
    SeekRun& seek = run.seek;
    if (!seek.enabled)
        return;
    if (!seek.onGrid || gDriver.ElapsedMs % kShowStepMs != 0 ||
        !seek.checkpoints.Due(gDriver.ElapsedMs, seek.drawnFromMs))
        return;
    seek.checkpoints.Take(gDriver.ElapsedMs, seek.drawnFromMs, CurrentPosition());
}

// After a frame's parts ran: whether its pictures were drawn.
void NoteFrameDrawn(RunState& run, bool drawn) {
    SeekRun& seek = run.seek;
    if (!drawn)
        seek.drawnFromMs = kNotDrawn;
    else if (seek.drawnFromMs == kNotDrawn)
        seek.drawnFromMs = gDriver.ElapsedMs;
    seek.nextFrameMs = gDriver.ElapsedMs + kShowStepMs;
}

// Sets off for the frame at targetMs: from where the show stands when that is
// on the way, else from the latest checkpoint that reaches it exactly, and on
// unseen at the show's step (the frames from CatchUpRenderFromMs drawn).
// False, with a line, when no way there is left (after a display rebuild).
bool SeekTo(RunState& run, uint32_t targetMs) {
    SeekRun& seek = run.seek;
    const uint32_t target = OnShowStep(targetMs);
    const uint32_t drawFrom = CatchUpRenderFromMs(target);
    const ShowCheckpoint* from = seek.checkpoints.Before(target, drawFrom);
    const uint32_t next = seek.nextFrameMs;
    const bool goOn = seek.onGrid && next <= target && (from == nullptr || from->timeMs < next) &&
                      (next <= drawFrom || seek.drawnFromMs <= drawFrom);
    uint32_t startMs = next;
    if (!goOn) {
        if (from == nullptr) {
            platform::Report(platform::kSubjectSeek,
                             "cannot seek to %u ms: no checkpoint since the display was rebuilt",
                             target);
            return false;
        }
        const bool pictures = from->timeMs > drawFrom;
        seek.checkpoints.Restore(*from, pictures, CurrentPosition());
        seek.drawnFromMs = pictures ? from->drawnFromMs : kNotDrawn;
        startMs = from->timeMs;
    }
    seek.onGrid = true;
    platform::UseVirtualClock(startMs);
    gDriver.ShowStartMs = 0;
    gDriver.PartClockStartMs = 0;
    gDriver.ElapsedMs = startMs;
    seek.clockSet = true;
    run.catchUp = CatchUpRun{startMs < target, std::max(startMs, drawFrom), target, true};
    seek.timing = SeekTiming{true, std::chrono::steady_clock::now(), startMs, target, 0, 0};
    if (!run.catchUp.active)
        SeekArrived(run);  // the target is the next frame
    return true;
}

// At a seek's target: a run on screen plays on from there, or, paused, shows
// the frame there and holds it.
void SeekArrived(RunState& run) {
    if (run.Is(RunKind::kShow) && !run.player.paused)
        StartRealTimeAt(run.catchUp.targetMs);
}

// Once the frame at a seek's target is drawn: how long the way took.
void ReportSeekTime(RunState& run) {
    SeekTiming& timing = run.seek.timing;
    if (!timing.pending || gDriver.ElapsedMs < timing.targetMs)
        return;
    timing.pending = false;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - timing.askedAt).count();
    run.progress.Clear();
    std::fprintf(stderr,
                 "lockstep: %s: at %u.%03u s in %.2f s (from %u.%03u s: %u frames unseen, %u of "
                 "them drawn)\n",
                 platform::kSubjectSeek, timing.targetMs / 1000, timing.targetMs % 1000, seconds,
                 timing.fromMs / 1000, timing.fromMs % 1000, timing.unseenFrames,
                 timing.drawnFrames);
}

// On screen with the player the show plays the frames of a run from 0, at the
// show's step, so that checkpoints can be taken as it passes: each frame when
// its time is the nearest, any the presentation missed run unseen before it
// (drawn, not shown). A machine that falls further behind than this plays on
// at the real clock's times, as without the player, until the next seek.
constexpr uint32_t kMostMissedFrames = 5;

bool PlaysOnGrid(const RunState& run) {
    return run.Is(RunKind::kShow) && run.options.player && run.seek.onGrid && !run.catchUp.active &&
           !run.player.paused;
}

void RunMissedFrame(RunState& run, uint32_t ms) {
    gDriver.ElapsedMs = ms;
    TakeDueCheckpoint(run);
    FireSyncEvents(gDriver.SyncList, ms, gDriver.frameInfo.SyncFlags);
    RunTimeline(DisplayDevice(), ms, ms, &gDriver.frameInfo, true);
    NoteFrameDrawn(run, true);
}

// Brings the show on the grid to the frame due now; false when none is due
// yet (after waiting for it, where the host lets the program wait).
bool ReachGridFrame(RunState& run) {
    SeekRun& seek = run.seek;
    const uint32_t realMs = gDriver.ElapsedMs;
    const uint32_t due = (realMs + kShowStepMs / 2) / kShowStepMs * kShowStepMs;
    if (due < seek.nextFrameMs) {
#ifndef __EMSCRIPTEN__
        std::this_thread::sleep_for(
            std::chrono::milliseconds(seek.nextFrameMs - kShowStepMs / 2 - realMs));
#endif
        return false;
    }
    if (due - seek.nextFrameMs > kMostMissedFrames * kShowStepMs) {
        seek.onGrid = false;
        return true;
    }
    while (seek.nextFrameMs < due)
        RunMissedFrame(run, seek.nextFrameMs);
    gDriver.ElapsedMs = due;
    return true;
}

// ---------------------------------------------------------------- the player

// The show time the viewer sees (or is about to, during a seek).
uint32_t PlayerNowMs(const RunState& run) {
    if (run.player.paused)
        return run.player.atMs;
    return run.catchUp.active ? run.catchUp.targetMs : gDriver.ElapsedMs;
}

// While paused the title names the part and the show time to the millisecond.
void ShowPlayerTitle(const RunState& run) {
    if (!run.player.paused) {
        SetWindowTextA(gDriver.window, kWindowTitle);
        return;
    }
    const uint32_t ms = run.player.atMs;
    std::string name = gShowParts[NewestPartAt(ms)].name;
    if (!name.empty())
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    char title[96];
    std::snprintf(title, sizeof title, "%s - paused - %s %u.%03u s", kWindowTitle, name.c_str(),
                  ms / 1000, ms % 1000);
    SetWindowTextA(gDriver.window, title);
}

// Plays on from ms: on the real clock with the music on screen, else on the
// run's virtual clock.
void ResumeAt(RunState& run, uint32_t ms) {
    if (run.Is(RunKind::kShow)) {
        StartRealTimeAt(ms);
        return;
    }
    platform::UseVirtualClock(ms);
    gDriver.ShowStartMs = 0;
    gDriver.PartClockStartMs = 0;
    run.seek.clockSet = true;
}

void SetPaused(RunState& run, bool paused) {
    PlayerRun& player = run.player;
    if (paused == player.paused)
        return;
    if (paused)
        player.atMs = PlayerNowMs(run);
    player.paused = paused;
    if (paused) {
        // A seek under way shows its frame first, then holds it.
        player.holding = !run.catchUp.active && !run.seek.clockSet;
        if (gDriver.stream)
            FSOUND_Stream_Stop(gDriver.stream);
    } else {
        player.holding = false;
        if (!run.catchUp.active)
            ResumeAt(run, player.atMs);
    }
    ShowPlayerTitle(run);
}

// The bar over the picture: throughout a pause, and for a while of the show
// played after each of the player's keys.
void ShowPlayerBarIfDue(const RunState& run) {
    if (!run.options.player)
        return;
    const uint32_t now = PlayerNowMs(run);
    if (run.player.paused || now < run.player.barUntilMs)
        platform::ShowPlayerBar(PlayerBarAt(now, run.player.paused));
    else
        platform::HidePlayerBar();
}

// A seek the viewer asked for: the music stops until the target is reached;
// paused, the frame there is shown and held.
void SeekForViewer(RunState& run, uint32_t targetMs) {
    if (gDriver.stream)
        FSOUND_Stream_Stop(gDriver.stream);
    run.player.holding = false;
    if (!SeekTo(run, targetMs)) {
        if (!run.player.paused)
            ResumeAt(run, PlayerNowMs(run));
        return;
    }
    if (run.player.paused)
        run.player.atMs = run.catchUp.targetMs;
}

// What the viewer's key asks for, when it is one of the player's.
bool ApplyPlayerKey(RunState& run, WPARAM key) {
    const PlayerKey asked = PlayerKeyAt(key, PlayerNowMs(run), run.player.paused);
    switch (asked.action) {
        case PlayerAction::kNone:
            return false;
        case PlayerAction::kTogglePause:
            SetPaused(run, !run.player.paused);
            return true;
        case PlayerAction::kSeek:
            SeekForViewer(run, asked.targetMs);
            return true;
    }
    return false;
}

// The viewer's key, when it is one of the player's: carried out, with the bar
// shown (at once over a held picture, which no frame will present).
bool HandlePlayerKey(RunState& run, WPARAM key) {
    if (!ApplyPlayerKey(run, key))
        return false;
    run.player.barUntilMs = PlayerNowMs(run) + kPlayerBarShownMs;
    if (run.player.holding) {
        ShowPlayerBarIfDue(run);
        FlipFrame();
    }
    return true;
}

// After a frame shown while paused: it stays until a key asks for another.
void HoldIfPaused(RunState& run) {
    if (!run.player.paused || run.catchUp.active)
        return;
    run.player.holding = true;
    run.player.atMs = gDriver.ElapsedMs;
    ShowPlayerTitle(run);
}

// The clock's next step on the way: the show's step; for a piece of a
// recording, once past the recording's start, the recording's own frames, so
// that the piece runs the very frames the whole recording runs before it.
uint32_t CatchUpStep(const RunState& run) {
    const uint32_t elapsedMs = gDriver.ElapsedMs, targetMs = run.catchUp.targetMs;
    const Recording* recording = run.record.recording.get();
    if (!recording || run.catchUp.seek)
        return CatchUpStepMs(elapsedMs, targetMs);
    const uint32_t fromMs = recording->RangeFromMs();
    if (elapsedMs < fromMs)
        return CatchUpStepMs(elapsedMs, std::min(fromMs, targetMs));
    return std::min(recording->FrameTimeAfterMs(elapsedMs), targetMs) - elapsedMs;
}

// After an unseen frame: the clock moves on; at the target the run goes on as
// it was asked for.
void CatchUpFrameDone(RunState& run) {
    const uint32_t targetMs = run.catchUp.targetMs;
    if (!run.catchUp.seek)
        run.progress.Report(gDriver.ElapsedMs);
    platform::AdvanceVirtualClock(CatchUpStep(run));
    if (timeGetTime() - gDriver.ShowStartMs < targetMs)
        return;
    run.catchUp.active = false;
    if (run.catchUp.seek) {
        SeekArrived(run);
        return;
    }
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
    if (!options.seekStills) {
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
    }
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
                            options.toMs,       *options.preset,         !options.mute};
    if (options.piece.count > 0) {
        TakeRecordPiece(options, &settings);
        // The way to the piece's first frame is the way to any later start.
        run.options.fromMs = RecordFrameTimeMs(settings, settings.firstFrame);
    }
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
    if (options.fromMs > 0 && !options.player) {
        run.catchUp = CatchUpRun{true, CatchUpRenderFromMs(options.fromMs), options.fromMs, false};
        platform::UseVirtualClock(0);
        run.progress.Start(platform::kSubjectCatchUp, 0, options.fromMs,
                           CatchUpCosts(options.fromMs, run.catchUp.renderFromMs),
                           ProgressCounts::kShowTime);
    } else {
        StartRunProgress(run);
    }
    PeekMessageA(&run.message, nullptr, 0, 0, PM_NOREMOVE);
    gDriver.DisplayReady = 1;
    gDriver.PartClockStartMs = timeGetTime();
    gDriver.ShowStartMs = timeGetTime();
    run.seek.enabled = options.seekStills || options.player;
    if (run.seek.enabled) {
        // The show as loaded, before its first frame: where every seek can
        // start from.
        run.seek.drawnFromMs = 0;
        run.seek.checkpoints.Take(0, 0, CurrentPosition());
        if (options.seekStills && !run.stills.timesMs.empty())
            SeekTo(run, run.stills.timesMs.front());
        if (options.player && options.fromMs > 0)
            SeekTo(run, options.fromMs);  // --start is the player's own seek
    }
    if (gDriver.stream && !run.catchUp.active) {
        FSOUND_Stream_Play(FSOUND_FREE, gDriver.stream);
        if (FollowsMusic()) {
            FollowMusicHeard(0);
            StartClocksAt(0);
        }
    }
}

}  // namespace

HRESULT ResetDisplay(HWND window) {
    // Checkpoints hold the pictures of the display about to go.
    gRun.seek.checkpoints.Clear();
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
    if (run.player.holding) {
        ShowPlayerBarIfDue(run);
        FlipFrame();  // the picture held, presented again
        return 0;
    }
    DWORD now = timeGetTime();
    gDriver.ElapsedMs = now - gDriver.ShowStartMs;
    uint32_t partClockMs = now - gDriver.PartClockStartMs;
    run.seek.clockSet = false;
    if (PlaysOnGrid(run)) {
        if (!ReachGridFrame(run))
            return 0;
        if (run.seek.onGrid)
            partClockMs = gDriver.ElapsedMs;
    }
    TakeDueCheckpoint(run);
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
    const bool drawn = !unseen || gDriver.ElapsedMs >= run.catchUp.renderFromMs;
    RunTimeline(DisplayDevice(), gDriver.ElapsedMs, partClockMs, &gDriver.frameInfo, drawn);
    NoteFrameDrawn(run, drawn);
    if (unseen && run.seek.timing.pending) {
        ++run.seek.timing.unseenFrames;
        run.seek.timing.drawnFrames += drawn ? 1 : 0;
    }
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
    if (gDriver.stream) {
        CheckMusicEnd(gDriver.stream, kMusicPath);
        WatchMusicOffset(&run.musicOffset, gDriver.stream, timeGetTime() - gDriver.ShowStartMs);
    }
    if (gDriver.ElapsedMs >= kShowEndMs)
        CloseShow();
    PostDueDisplayReset(&run.resets, gDriver.window, gDriver.ElapsedMs);
    ShowPlayerBarIfDue(run);
    ++gDriver.FramesShown;
    if (FlipFrame() == DDERR_SURFACELOST)
        RestoreSurfaces();
    ReportSeekTime(run);
    if (timed) {
        EndBenchFrame(&run.bench, gDriver.ElapsedMs);
        run.progress.Report(gDriver.ElapsedMs);
    }
    if (!run.seek.clockSet)
        AdvanceRunClock(run);
    HoldIfPaused(run);
    return 0;
}

uint32_t PlayerNowMs() {
    return PlayerNowMs(gRun);
}

bool PlayerPaused() {
    return gRun.player.paused;
}

LRESULT ShowWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            gRun.seek.checkpoints.Clear();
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
            if (gRun.options.player && gDriver.DisplayReady && HandlePlayerKey(gRun, wParam))
                return 0;
            break;
        case kPlayerSeekMessage:
            if (gRun.options.player && gDriver.DisplayReady)
                SeekForViewer(gRun, static_cast<uint32_t>(
                                        std::min<WPARAM>(wParam, kShowEndMs - kShowStepMs)));
            return 0;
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
    platform::HidePlayerBar();  // an earlier run's in this process
    gHeard = HeardClock{};
    gRun.musicOffset = StartMusicOffsetWatch();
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
        // A held picture waits for the next key as a minimised window does.
        const bool running = gDriver.Active && !gRun.player.holding;
        BOOL taken = running   ? PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)
                     : mayWait ? (GetMessageA(&msg, nullptr, 0, 0), TRUE)
                               : PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        if (taken) {
            if (msg.message == WM_QUIT)
                return false;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        if (running)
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

    if (run.seek.enabled)
        std::fprintf(stderr,
                     "lockstep: %s: checkpoints took %.1f MB at most, one every %u s at the most\n",
                     platform::kSubjectSeek,
                     static_cast<double>(run.seek.checkpoints.PeakBytes()) / (1 << 20),
                     run.seek.checkpoints.MostEveryMs() / 1000);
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
