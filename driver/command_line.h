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
// A comma-separated list of show times in seconds ("1,169.5") appended to times
// as milliseconds; false with the first item that is not one.
bool ParseShowTimes(const std::string& list, std::vector<uint32_t>* times, std::string* bad);
// The --help text.
const char* UsageText();
