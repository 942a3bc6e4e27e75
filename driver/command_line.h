// The command line. With no options the show runs exactly as it always did.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "driver/run_options.h"
#include "driver/version.h"

struct CommandLine {
    bool help = false;
    bool version = false;
    bool chapters = false;
    std::string dataFolder;  // empty: the usual search
    RunOptions run;
    // --join FILE PIECE...: the pieces of a recording joined into FILE (join.h).
    std::string joinPath;
    std::vector<std::string> joinPieces;
    std::string error;  // set when the line cannot be used
};

// One option of the command line: its names, the name of its value in the help
// (nullptr when it takes none), what the help says of it (one paragraph, wrapped
// where it is shown), and what it does to the line; apply returns false, with a
// reason in line->error, when the value does not do.
struct CommandLineOption {
    const char* name;       // "--help"
    const char* shortName;  // "-h", or nullptr
    const char* value;      // "DIR", or nullptr
    const char* help;
    bool (*apply)(const std::string& value, CommandLine* line);
};

// Every option, in the order the help lists them: the one list that the parser,
// --help and the manual page are made from.
std::span<const CommandLineOption> CommandLineOptions();

// What --help and the manual page say beyond the options, each said once.
inline constexpr const char* kShowDescription =
    "Plays the show: 290 seconds of real-time 3D in step with its music, on the whole screen. "
    "Escape or F12 ends it early; Alt+Enter switches between the full screen and a window. Each "
    "option may be given once; numbers are plain decimals (169.5, not +169.5 or 1.695e2).";
inline constexpr const char* kWithoutDisplay =
    "Without a display, render with --frames or --record instead.";
inline constexpr const char* kExitStatus =
    "0 when the show ran to its end or was ended by the viewer; 1 when it could not start (no "
    "display for a run on screen; a data folder that is missing, is a file or holds none of the "
    "show's files; no sound device without --mute; no music; a failed display set-up; an --out "
    "folder that cannot take files; an output name that is a folder, a link or another run's "
    "file), could not rebuild its display after a restore, left stills unwritten or could not "
    "write a --record or --json file (nothing is left under its name), with one line on stderr; 2 "
    "for a command line it cannot use; 128 + the signal when SIGINT (Ctrl-C: 130), SIGTERM (143) "
    "or SIGHUP (129) ended any run, with one line and no file left half written (finished stills "
    "stay).";

CommandLine ParseCommandLine(int argc, const char* const* argv);
// More times than the show has milliseconds would only repeat them.
inline constexpr size_t kMaxShowTimes = kShowEndMs + 1;
// A comma-separated list of show times in seconds ("1,169.5") appended to times
// as milliseconds; false with the reason ("'x' is not a time ...") at the first
// item that is not one, or once the list holds more than kMaxShowTimes.
bool ParseShowTimes(const std::string& list, std::vector<uint32_t>* times, std::string* error);
// The --help text, made from the option table.
std::string UsageText();
