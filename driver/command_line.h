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
// More times than the show has milliseconds would only repeat them.
inline constexpr size_t kMaxShowTimes = kShowEndMs + 1;
// A comma-separated list of show times in seconds ("1,169.5") appended to times
// as milliseconds; false with the reason ("'x' is not a time ...") at the first
// item that is not one, or once the list holds more than kMaxShowTimes.
bool ParseShowTimes(const std::string& list, std::vector<uint32_t>* times, std::string* error);
// The --help text.
const char* UsageText();
