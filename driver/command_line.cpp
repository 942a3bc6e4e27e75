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
           "  --mute                 play without sound\n"
           "  --data DIR             read the show's files from DIR instead of the data\n"
           "                         folder beside the program, in the working folder or\n"
           "                         installed in ../share/lockstep/data from the program\n"
           "  --frames T1,T2,...     render without a window or sound on a virtual clock\n"
           "                         and write the frame at each show time Ti (seconds,\n"
           "                         0 to 290, e.g. 169.5) as DIR/frame_<ms>.png\n"
           "  --out DIR              the folder for --frames (made when missing)\n"
           "  --step MS              virtual milliseconds per frame for --frames (1 to\n"
           "                         10000; default 20)\n";
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool haveFrames = false, haveOut = false, haveStep = false;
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
        } else if (arg == "--mute") {
            line.run.mute = true;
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
        } else {
            line.error = "unknown option '" + arg + "'";
            return line;
        }
    }
    if (line.help || line.version)
        return line;
    if (haveFrames && !haveOut)
        line.error = "--frames needs --out DIR";
    else if (!haveFrames && (haveOut || haveStep))
        line.error = std::string(haveOut ? "--out" : "--step") + " goes with --frames";
    line.run.stills = haveFrames;
    return line;
}
