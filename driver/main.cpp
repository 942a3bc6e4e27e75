// Entry point of the show.
#include <cstdio>
#include <cstdlib>

#include "driver/command_line.h"
#include "driver/display_resets.h"
#include "driver/driver.h"
#include "platform/files.h"
#include "platform/report.h"

int main(int argc, char** argv) {
    CommandLine line = ParseCommandLine(argc, argv);
    if (!line.error.empty()) {
        platform::Report(platform::kSubjectCommandLine, "%s (see --help)", line.error.c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(UsageText().c_str(), stdout);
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
