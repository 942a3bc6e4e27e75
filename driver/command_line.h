// The command line. With no options the show runs exactly as it always did.
#pragma once

#include <string>

#include "driver/driver.h"

inline constexpr const char* kShowVersion = "0.1.0";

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
