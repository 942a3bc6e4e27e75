// Entry point of the show.
#include <cstdio>

#include "driver/command_line.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    CommandLine line = ParseCommandLine(argc, argv);
    if (!line.error.empty()) {
        std::fprintf(stderr, "lockstep: %s (see --help)\n", line.error.c_str());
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
    if (!line.dataFolder.empty())
        platform::SetDataFolder(line.dataFolder);
    return RunShow(line.run);
}
