#include "driver/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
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

// "A:B:STEP": every STEP seconds from A up to B inclusive, in whole milliseconds
// so that no rounding adds up along the way.
bool ParseTimeRange(const std::string& item, std::vector<uint32_t>* times) {
    size_t first = item.find(':');
    size_t second = item.find(':', first + 1);
    if (second == std::string::npos || item.find(':', second + 1) != std::string::npos)
        return false;
    uint32_t from = 0, to = 0, step = 0;
    if (!ParseSeconds(item.substr(0, first), &from) ||
        !ParseSeconds(item.substr(first + 1, second - first - 1), &to) ||
        !ParseSeconds(item.substr(second + 1), &step) || step == 0 || to < from)
        return false;
    for (uint32_t ms = from; ms <= to; ms += step)
        times->push_back(ms);
    return true;
}

bool ParseTimes(const std::string& list, std::vector<uint32_t>* times, std::string* bad) {
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? comma : comma - start);
        uint32_t ms = 0;
        const bool range = item.find(':') != std::string::npos;
        if (range ? !ParseTimeRange(item, times) : !ParseSeconds(item, &ms)) {
            *bad = item;
            return false;
        }
        if (!range)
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

bool ParseFramesPerSecond(const std::string& text, uint32_t* fps) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 1 || value > 120)
        return false;
    *fps = static_cast<uint32_t>(value);
    return true;
}

// Which of the options that start elsewhere than 0 or record a video were given.
struct ShowTimeOptions {
    bool record = false, fps = false, from = false, to = false, start = false;
};

// How the start, recording and stills options go together; empty when they do.
std::string CheckShowTimeOptions(const ShowTimeOptions& given, bool frames, const RunOptions& run) {
    auto seconds = [](uint32_t ms) {
        char text[32];
        std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
        return std::string(text);
    };
    if (given.record && frames)
        return "--record and --frames do not go together";
    if (!given.record && (given.fps || given.to))
        return std::string(given.fps ? "--fps" : "--to") + " goes with --record";
    if (given.from && !given.record && !frames)
        return "--from goes with --frames or --record (a run on screen takes --start)";
    if (given.start && (given.record || frames))
        return "--start is for a run on screen; --frames and --record take --from";
    if (run.startMs >= kShowEndMs)
        return "the show ends at 290 s, so it cannot start at " + seconds(run.startMs);
    if (given.record && run.recordToMs <= run.startMs)
        return "--to must come after --from";
    for (uint32_t ms : run.stillTimesMs)
        if (ms < run.startMs)
            return "--frames: " + seconds(ms) + " comes before --from";
    return {};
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
           "                         0 to 290, e.g. 169.5) as DIR/frame_<ms>.png, the\n"
           "                         milliseconds in nine digits (frame_000169500.png);\n"
           "                         an item A:B:STEP stands for every STEP seconds\n"
           "                         from A to B\n"
           "  --out DIR              the folder for --frames (made when missing)\n"
           "  --step MS              virtual milliseconds per frame for --frames (1 to\n"
           "                         10000; default 20)\n"
           "  --record FILE          record a video of the show without a window or sound\n"
           "                         device: H.264 at --fps frames a second with the\n"
           "                         music as AAC (FILE.mp4; written as FILE.part until\n"
           "                         complete)\n"
           "  --fps N                frames a second for --record (1 to 120; default 60)\n"
           "  --from S               where --frames or --record begin (seconds; default 0):\n"
           "                         the show runs unseen up to S as it would from 0\n"
           "  --to S                 where --record ends (seconds; default 290)\n"
           "  --start S              begin a run on screen at S seconds, with the music\n"
           "                         from the same point (default 0)\n";
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool haveFrames = false, haveOut = false, haveStep = false;
    ShowTimeOptions given;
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
        } else if (arg == "--record") {
            if (!value(&line.run.recordPath))
                return line;
            if (line.run.recordPath.empty()) {
                line.error = "--record needs a file name";
                return line;
            }
            line.run.record = given.record = true;
        } else if (arg == "--fps") {
            if (!value(&text))
                return line;
            if (!ParseFramesPerSecond(text, &line.run.framesPerSecond)) {
                line.error = "--fps: '" + text + "' is not a whole number from 1 to 120";
                return line;
            }
            given.fps = true;
        } else if (arg == "--from" || arg == "--to" || arg == "--start") {
            if (!value(&text))
                return line;
            uint32_t ms = 0;
            if (!ParseSeconds(text, &ms)) {
                line.error = arg + ": '" + text + "' is not a time in seconds from 0 to 290";
                return line;
            }
            if (arg == "--to") {
                line.run.recordToMs = ms;
                given.to = true;
            } else {
                line.run.startMs = ms;
                (arg == "--from" ? given.from : given.start) = true;
            }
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
    else
        line.error = CheckShowTimeOptions(given, haveFrames, line.run);
    line.run.stills = haveFrames;
    return line;
}
