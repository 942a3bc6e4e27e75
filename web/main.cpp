// The show's entry point in a web page. The page calls main with the options its
// address asked for (page.js); the browser then calls one turn of the message
// loop per frame, since a loop of our own would never give the page back.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "driver/command_line.h"
#include "driver/driver.h"
#include "platform/files.h"
#include "platform/report.h"

namespace {

// Tells the page the run is over and how (page.js shows it and keeps the stills).
EM_JS(void, lockstep_show_ended, (int status), {
    if (Module.onShowEnded)
        Module.onShowEnded(status);
});

void Turn() {
    if (RunMessagesAndFrame(false))
        return;
    emscripten_cancel_main_loop();
    lockstep_show_ended(FinishShow());
}

}  // namespace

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
        lockstep_show_ended(0);
        return 0;
    }
    if (!line.dataFolder.empty())
        platform::SetDataFolder(line.dataFolder);
    RunOptions options = line.run;
    // The canvas is the window: it follows the page's size, and stills are
    // seen on it as they are drawn.
    options.windowed = true;
    options.presentStills = true;
    int failed = StartShow(options);
    if (failed >= 0) {
        lockstep_show_ended(failed);
        return failed;
    }
    // A show at the browser's frame rate; stills, which run on their own clock,
    // as fast as the page can draw them. main returns, and the run lives on in
    // the driver's state.
    emscripten_set_main_loop(Turn, 0, false);
    if (options.kind == RunKind::kStills)
        emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    return 0;
}
