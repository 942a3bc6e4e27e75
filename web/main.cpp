// The show's entry point in a web page. The page calls main with the options its
// address asked for (page.js) as soon as the files are in: main reads them and
// does the whole start-up, loading every part, while the page still shows its
// prompt. The viewer's click or key then calls lockstep_begin, which lets the
// sound start and runs one turn of the message loop per browser frame (a loop
// of our own would never give the page back).
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstring>

#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/timeline.h"
#include "platform/files.h"
#include "platform/mmsystem.h"
#include "platform/options.h"
#include "platform/program_stats.h"
#include "platform/report.h"

namespace {

// Tells the page the run is over and how (page.js shows it and keeps the stills).
EM_JS(void, lockstep_show_ended, (int status), {
    if (Module.onShowEnded)
        Module.onShowEnded(status);
});

// Tells the page the start-up is done and the show waits for the viewer; with
// the parts' start times, which the page's tests measure at.
EM_JS(void, lockstep_show_ready, (const uint32_t* starts, int count), {
    const list = [];
    for (let i = 0; i < count; ++i)
        list.push(HEAPU32[(starts >> 2) + i]);
    if (Module.onShowReady)
        Module.onShowReady(list);
});

// The show time of the frame just handed to the browser, and how many shader
// variants the show has built so far (a frame that builds one is a slow one).
EM_JS(void, lockstep_frame_shown, (uint32_t elapsedMs, uint32_t programs), {
    if (Module.onFrameShown)
        Module.onFrameShown(elapsedMs, programs);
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

void Turn() {
    if (RunMessagesAndFrame(false)) {
        lockstep_frame_shown(gDriver.ElapsedMs, static_cast<uint32_t>(platform::ProgramCount()));
        return;
    }
    emscripten_cancel_main_loop();
    lockstep_show_ended(FinishShow());
}

void RunLoop(bool stills) {
    // A show at the browser's frame rate; stills, which run on their own clock,
    // as fast as the page can draw them.
    emscripten_set_main_loop(Turn, 0, false);
    if (stills)
        emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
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
    uint32_t starts[kShowPartCount];
    for (int i = 0; i < kShowPartCount; ++i)
        starts[i] = kTimeline[i].startMs;
    gWaiting = true;
    lockstep_show_ready(starts, kShowPartCount);
    return 0;
}
