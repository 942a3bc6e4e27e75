#include "driver/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "driver/timeline.h"

namespace {

// Seconds as written by a person ("169.5") to whole milliseconds; false unless
// the text is a number within the show.
bool ParseSeconds(const std::string& text, uint32_t* ms) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds < 0.0 ||
        seconds * 1000.0 > kShowEndMs)
        return false;
    *ms = static_cast<uint32_t>(std::llround(seconds * 1000.0));
    return true;
}

bool ParseTimes(const std::string& list, std::vector<uint32_t>* times, std::string* bad) {
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? comma : comma - start);
        uint32_t ms = 0;
        if (!ParseSeconds(item, &ms)) {
            *bad = item;
            return false;
        }
        times->push_back(ms);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool ParseStep(const std::string& text, uint32_t* step) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0' || value < 1 || value > 10000)
        return false;
    *step = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

const char* UsageText() {
    return "Usage: lockstep [options]\n"
           "Plays the show: 290 seconds of real-time 3D in step with its music.\n"
           "Escape or F12 ends it early.\n"
           "\n"
           "  --help                 this text\n"
           "  --version              the program's version\n"
           "  --windowed             a resizable window instead of the full screen\n"
           "  --data DIR             read the show's files from DIR instead of the data\n"
           "                         folder beside the program, in the working folder or\n"
           "                         installed in ../share/lockstep/data from the program\n"
           "  --frames T1,T2,...     render without a window or sound on a virtual clock\n"
           "                         and write the frame at each show time Ti (seconds,\n"
           "                         0 to 290, e.g. 169.5) as DIR/frame_<ms>.png\n"
           "  --out DIR              the folder for --frames (made when missing)\n"
           "  --step MS              virtual milliseconds per frame for --frames or\n"
           "                         --bench (1 to 10000; default 20)\n"
           "  --bench                time every frame without a window or sound on the\n"
           "                         virtual clock, each finished before the next, and\n"
           "                         print a table per part against a measured floor\n"
           "  --from S, --to S       the show times --bench runs between (seconds;\n"
           "                         default the whole show)\n"
           "  --json FILE            --bench also writes its figures to FILE\n";
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool haveFrames = false, haveOut = false, haveStep = false;
    bool haveFrom = false, haveTo = false, haveJson = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                line.error = arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "--windowed") {
            line.run.windowed = true;
        } else if (arg == "--data") {
            if (!value(&line.dataFolder))
                return line;
            if (line.dataFolder.empty()) {
                line.error = "--data needs a folder";
                return line;
            }
        } else if (arg == "--frames") {
            if (!value(&text))
                return line;
            std::string bad;
            if (!ParseTimes(text, &line.run.stillTimesMs, &bad)) {
                line.error = "--frames: '" + bad + "' is not a time in seconds from 0 to 290";
                return line;
            }
            haveFrames = true;
        } else if (arg == "--out") {
            if (!value(&line.run.outDir))
                return line;
            haveOut = !line.run.outDir.empty();
        } else if (arg == "--step") {
            if (!value(&text))
                return line;
            if (!ParseStep(text, &line.run.stepMs)) {
                line.error = "--step: '" + text + "' is not a whole number of ms from 1 to 10000";
                return line;
            }
            haveStep = true;
        } else if (arg == "--bench") {
            line.run.bench = true;
        } else if (arg == "--from" || arg == "--to") {
            if (!value(&text))
                return line;
            uint32_t* ms = arg == "--from" ? &line.run.fromMs : &line.run.toMs;
            if (!ParseSeconds(text, ms)) {
                line.error = arg + ": '" + text + "' is not a time in seconds from 0 to 290";
                return line;
            }
            (arg == "--from" ? haveFrom : haveTo) = true;
        } else if (arg == "--json") {
            if (!value(&line.run.jsonPath))
                return line;
            if (line.run.jsonPath.empty()) {
                line.error = "--json needs a file";
                return line;
            }
            haveJson = true;
        } else {
            line.error = "unknown option '" + arg + "'";
            return line;
        }
    }
    if (line.help || line.version)
        return line;
    const bool bench = line.run.bench;
    if (haveFrames && bench)
        line.error = "--frames and --bench are two different runs";
    else if (haveFrames && !haveOut)
        line.error = "--frames needs --out DIR";
    else if (!haveFrames && haveOut)
        line.error = "--out goes with --frames";
    else if (!haveFrames && !bench && haveStep)
        line.error = "--step goes with --frames or --bench";
    else if (!bench && (haveFrom || haveTo || haveJson))
        line.error = std::string(haveFrom ? "--from"
                                 : haveTo ? "--to"
                                          : "--json") +
                     " goes with --bench";
    else if (bench && line.run.fromMs >= line.run.toMs)
        line.error = "--from must come before --to";
    line.run.stills = haveFrames;
    return line;
}
