// The show's entry point in a web page. The page calls main with the options its
// address asked for (page.js) as soon as the files are in: main reads them and
// does the whole start-up while the page shows "Preparing the show": every part
// loaded, the show's shader variants built (so that no frame waits for a
// compile), and with ?start= the way to the start, on the player's own seek.
// Then the page prompts; the viewer's click or key calls lockstep_begin, which
// lets the sound start and runs one turn of the message loop per browser frame
// (a loop of our own would never give the page back). A show on the page is a
// --player run: the viewer's keys and the page's control bar pause and seek it.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstring>

#include <string>

#include "driver/chapters.h"
#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/timeline.h"
#include "platform/files.h"
#include "platform/mmsystem.h"
#include "platform/options.h"
#include "platform/program_stats.h"
#include "platform/report.h"
#include "platform/win32.h"

namespace {

// The shader variants the show draws with (shader_variants.txt, made by a
// native run over the whole show).
constexpr platform::ProgramKey kShowVariants[] = {
#include "web/shader_variants.inc"
};

// How long one browser frame may spend on the unseen frames of a seek: long
// enough that a seek is not held to the page's frame rate, short enough that
// the page still answers (and paints the seek's progress) meanwhile.
constexpr double kSeekTurnMs = 50.0;
// The same before the prompt, on the way to ?start=, when only the progress
// line needs painting.
constexpr double kPrepareTurnMs = 200.0;

// Tells the page the run is over and how (page.js shows it and keeps the stills).
EM_JS(void, lockstep_show_ended, (int status), {
    if (Module.onShowEnded)
        Module.onShowEnded(status);
});

// Tells the page the start-up is done and the show waits for the viewer; with
// the parts as chapters (a line each: start ms, end ms, title), which the seek
// bar marks and the page's tests measure at.
EM_JS(void, lockstep_show_ready, (const char* chapters), {
    if (Module.onShowReady)
        Module.onShowReady(UTF8ToString(chapters));
});

// The way to ?start= before the prompt: the show time reached so far.
EM_JS(void, lockstep_show_preparing, (uint32_t reachedMs, uint32_t targetMs), {
    if (Module.onShowPreparing)
        Module.onShowPreparing(reachedMs, targetMs);
});

// The shader variants built ahead, and how long that took.
EM_JS(void, lockstep_variants_built, (int count, double ms), {
    if (Module.onVariantsBuilt)
        Module.onVariantsBuilt(count, ms);
});

// After each browser frame: whether it presented a frame, that frame's show
// time, how many shader variants the show has built so far (a frame that
// builds one is a slow one), and the player's state for the control bar.
EM_JS(void, lockstep_turn_done,
      (int shown, uint32_t elapsedMs, uint32_t programs, uint32_t nowMs, int paused, int seeking), {
          if (Module.onTurn)
              Module.onTurn(shown, elapsedMs, programs, nowMs, paused, seeking);
      });

EM_JS(void, lockstep_allow_sound, (), {
    if (Module.music)
        Module.music.allow();
});

// Until the viewer starts the show, its clock stands where the start-up left it.
DWORD HeldClock() {
    return 0;
}

bool gWaiting = false;

bool Given(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// Runs the message loop and frames for this browser frame: one frame, or while
// a seek is under way its unseen frames for up to budgetMs. False once the
// show has ended.
bool RunTurn(double budgetMs) {
    const double until = emscripten_get_now() + budgetMs;
    bool more = RunMessagesAndFrame(false);
    while (more && gRun.catchUp.active && emscripten_get_now() < until)
        more = RunMessagesAndFrame(false);
    return more;
}

void EndLoop() {
    emscripten_cancel_main_loop();
    lockstep_show_ended(FinishShow());
}

void Turn() {
    const uint32_t shown = gDriver.FramesShown;
    if (!RunTurn(kSeekTurnMs)) {
        EndLoop();
        return;
    }
    lockstep_turn_done(gDriver.FramesShown != shown, gDriver.ElapsedMs,
                       static_cast<uint32_t>(platform::ProgramCount()), PlayerNowMs(),
                       PlayerPaused(), gRun.catchUp.active);
}

void RunLoop(bool stills) {
    // A show at the browser's frame rate; stills, which run on their own clock,
    // as fast as the page can draw them.
    emscripten_set_main_loop(Turn, 0, false);
    if (stills)
        emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
}

void ShowReady() {
    std::string chapters;
    for (const Chapter& chapter : ShowChapters())
        chapters += std::to_string(chapter.startMs) + " " + std::to_string(chapter.endMs) + " " +
                    chapter.title + "\n";
    gWaiting = true;
    lockstep_show_ready(chapters.c_str());
}

// Before the prompt, on the way to ?start=: the unseen frames of the seek, a
// stretch per browser frame so that the page paints its progress, then the
// prompt with the show standing at its start.
void PrepareTurn() {
    if (!RunTurn(kPrepareTurnMs)) {
        EndLoop();
        return;
    }
    if (gRun.catchUp.active) {
        lockstep_show_preparing(gDriver.ElapsedMs, gRun.catchUp.targetMs);
        return;
    }
    emscripten_cancel_main_loop();
    ShowReady();
}

// The variants the show will draw with, built while the page says it prepares
// the show, before its prompt.
void BuildShowVariants() {
    const double started = emscripten_get_now();
    const size_t built = platform::BuildPrograms(kShowVariants, std::size(kShowVariants));
    lockstep_variants_built(static_cast<int>(built), emscripten_get_now() - started);
}

}  // namespace

// The viewer's gesture: the music (held by the page until now) and the clock
// start together, and the frames begin.
extern "C" EMSCRIPTEN_KEEPALIVE void lockstep_begin() {
    if (!gWaiting)
        return;
    gWaiting = false;
    // A played stream moved the clock on to the music; without one the system
    // clock takes over from the held reading.
    if (gDriver.stream == nullptr)
        platform::FollowRealClock(nullptr);
    lockstep_allow_sound();
    RunLoop(false);
}

// The control bar's play button (the key it stands for) and its seek bar,
// through the show's message loop as the viewer's keys go.
extern "C" EMSCRIPTEN_KEEPALIVE void lockstep_player_key(int key) {
    if (gDriver.window != nullptr && !gWaiting)
        PostMessageA(gDriver.window, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void lockstep_player_seek(uint32_t ms) {
    if (gDriver.window != nullptr && !gWaiting)
        PostMessageA(gDriver.window, kPlayerSeekMessage, ms, 0);
}

// 1 when the option of that name takes a value (the page passes a switch given
// as ?mute=1 without its value).
extern "C" EMSCRIPTEN_KEEPALIVE int lockstep_option_takes_value(const char* name) {
    for (const CommandLineOption& option : CommandLineOptions())
        if (std::strcmp(option.name, name) == 0 ||
            (option.shortName != nullptr && std::strcmp(option.shortName, name) == 0))
            return option.value != nullptr ? 1 : 0;
    return 0;
}

int main(int argc, char** argv) {
    CommandLine line = ParseCommandLine(argc, argv);
    if (!line.error.empty()) {
        platform::Report(platform::kSubjectCommandLine, "%s (see --help)", line.error.c_str());
        lockstep_show_ended(2);
        return 2;
    }
    if (line.help || line.version) {
        if (line.help)
            std::fputs(UsageText().c_str(), stdout);
        else
            std::printf("lockstep %s\n", kShowVersion);
        std::fflush(stdout);
        lockstep_show_ended(0);
        return 0;
    }
    if (!line.dataFolder.empty())
        platform::SetDataFolder(line.dataFolder);
    RunOptions options = line.run;
    // The canvas is the window: it follows the page's size, and stills are
    // seen on it as they are drawn. A show is sharp by default: drawn at the
    // largest whole scale the canvas holds (stills keep the show's own size).
    options.windowed = true;
    options.presentStills = true;
    if (options.kind != RunKind::kStills && !Given(argc, argv, "--scale"))
        options.scale = platform::kScaleToDisplay;
    if (options.kind == RunKind::kShow)
        options.player = true;
    platform::FollowRealClock(HeldClock);
    int failed = StartShow(options);
    if (failed >= 0) {
        platform::FollowRealClock(nullptr);
        lockstep_show_ended(failed);
        return failed;
    }
    if (options.kind == RunKind::kStills) {
        platform::FollowRealClock(nullptr);
        RunLoop(true);
        return 0;
    }
    // main returns, and the run lives on in the driver's state.
    if (options.kind == RunKind::kShow)
        BuildShowVariants();
    if (gRun.catchUp.active) {
        emscripten_set_main_loop(PrepareTurn, 0, false);
        return 0;
    }
    ShowReady();
    return 0;
}
