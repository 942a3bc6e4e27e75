// Entry point of the show.
#include <cstdio>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "driver/command_line.h"
#include "driver/display_resets.h"
#include "platform/files.h"
#include "platform/report.h"

namespace {

// glibc raises its mmap threshold each time a large block is freed, so that
// after the first decoded pictures every later large block comes from the
// heap, which keeps what is freed: the loading's decode and stretch buffers
// then stay resident for the whole show. A fixed threshold hands them back.
void HandLargeBlocksBack() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    HandLargeBlocksBack();
    CommandLine line = ParseCommandLine(argc, argv);
    if (!line.error.empty()) {
        platform::Report("command line", "%s (see --help)", line.error.c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("lockstep %s\n", kShowVersion);
        return 0;
    }
    if (const char* resets = std::getenv(kResetTimesVariable); resets && *resets) {
        std::string bad;
        if (!ParseShowTimes(resets, &line.run.resetTimesMs, &bad)) {
            platform::Report(kResetTimesVariable, "'%s' is not a time in seconds from 0 to 290",
                             bad.c_str());
            return 2;
        }
    }
    if (!line.dataFolder.empty())
        platform::SetDataFolder(line.dataFolder);
    return RunShow(line.run);
}
