// The command line. With no options the show runs exactly as it always did.
#pragma once

#include <string>

#include "driver/driver.h"
#include "driver/version.h"

struct CommandLine {
    bool help = false;
    bool version = false;
    std::string dataFolder;  // empty: the usual search
    RunOptions run;
    std::string error;  // set when the line cannot be used
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
// The --help text.
const char* UsageText();
