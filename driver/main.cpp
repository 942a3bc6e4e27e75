// Entry point of the show.
#include <cstdio>
#include <cstdlib>

#include "driver/chapters.h"
#include "driver/command_line.h"
#include "driver/display_resets.h"
#include "driver/driver.h"
#include "driver/interrupt.h"
#include "driver/join.h"
#include "driver/record_jobs.h"
#include "platform/files.h"
#include "platform/report.h"

int main(int argc, char** argv) {
    // Before anything is made: a signal at any moment from here on ends the
    // run with its status and nothing half written.
    TakeSignalsAtStart();
    CommandLine line = ParseCommandLine(argc, argv);
    if (!line.error.empty()) {
        platform::Report(platform::kSubjectCommandLine, "%s (see --help)", line.error.c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (line.chapters) {
        std::fputs(ChapterList().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("lockstep %s\n", kShowVersion);
        return 0;
    }
    if (const char* resets = std::getenv(kResetTimesVariable); resets && *resets) {
        std::string why;
        if (!ParseShowTimes(resets, &line.run.resetTimesMs, &why)) {
            platform::Report(kResetTimesVariable, "%s", why.c_str());
            return 2;
        }
    }
    if (!line.dataFolder.empty())
        platform::SetDataFolder(line.dataFolder);
    if (!line.joinPath.empty())
        return RunJoin(line.joinPath, line.joinPieces);
    if (RecordJobs(line.run) > 1)
        return RunRecordJobs(line.run, line.dataFolder);
    return RunShow(line.run);
}
