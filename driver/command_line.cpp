#include "driver/command_line.h"

#include <cstdio>
#include <set>

#include "driver/timeline.h"

namespace {

// Digits, optionally a point and more digits: what a person writes for a number.
// Signs, blanks, exponents and hexadecimal are not numbers to a user here, even
// where strtod would take them.
bool IsDecimal(const std::string& text, bool allowPoint) {
    size_t digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && allowPoint && points == 0)
            ++points;
        else
            return false;
    }
    return digits > 0 && text.front() != '.' && text.back() != '.';
}

// Seconds as written by a person ("169.5") to whole milliseconds, rounded half up
// from the exact decimal; false unless it is a number whose milliseconds lie
// within the show.
bool ParseSeconds(const std::string& text, uint32_t* ms) {
    if (!IsDecimal(text, true))
        return false;
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // More digits than the show's length has would pass it in any case.
    if (whole.size() > 6)
        return false;
    constexpr uint64_t kPlaces[3] = {100, 10, 1};
    uint64_t value = std::stoull(whole) * 1000;
    for (size_t i = 0; i < 3 && i < fraction.size(); ++i)
        value += static_cast<uint64_t>(fraction[i] - '0') * kPlaces[i];
    if (fraction.size() > 3 && fraction[3] >= '5')
        ++value;
    if (value > kShowEndMs)
        return false;
    *ms = static_cast<uint32_t>(value);
    return true;
}

// "A:B:STEP": every STEP seconds from A up to B inclusive, in whole milliseconds
// so that no rounding adds up along the way. Counted before it is expanded, so
// that a list never holds more than kMaxShowTimes (*tooMany then).
bool ParseTimeRange(const std::string& item, std::vector<uint32_t>* times, bool* tooMany) {
    size_t first = item.find(':');
    size_t second = item.find(':', first + 1);
    if (second == std::string::npos || item.find(':', second + 1) != std::string::npos)
        return false;
    uint32_t from = 0, to = 0, step = 0;
    if (!ParseSeconds(item.substr(0, first), &from) ||
        !ParseSeconds(item.substr(first + 1, second - first - 1), &to) ||
        !ParseSeconds(item.substr(second + 1), &step) || step == 0 || to < from)
        return false;
    const size_t count = (to - from) / step + 1;
    if (count > kMaxShowTimes - times->size()) {
        *tooMany = true;
        return false;
    }
    for (uint32_t ms = from; ms <= to; ms += step)
        times->push_back(ms);
    return true;
}

}  // namespace

bool ParseShowTimes(const std::string& list, std::vector<uint32_t>* times, std::string* error) {
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? comma : comma - start);
        uint32_t ms = 0;
        const bool range = item.find(':') != std::string::npos;
        bool tooMany = !range && times->size() >= kMaxShowTimes;
        if (tooMany ||
            (range ? !ParseTimeRange(item, times, &tooMany) : !ParseSeconds(item, &ms))) {
            *error = tooMany ? "more than " + std::to_string(kMaxShowTimes) +
                                   " times (one for each millisecond of the show)"
                             : "'" + item + "' is not a time in seconds from 0 to 290";
            return false;
        }
        if (!range)
            times->push_back(ms);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

namespace {

bool ParseWhole(const std::string& text, uint32_t low, uint32_t high, uint32_t* out) {
    if (!IsDecimal(text, false) || text.size() > 9)
        return false;
    const unsigned long value = std::stoul(text);
    if (value < low || value > high)
        return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

// --scale: a whole number from 1 to 4, or "auto" (0).
bool ParseScale(const std::string& text, int* scale) {
    if (text == "auto") {
        *scale = 0;
        return true;
    }
    if (text.size() != 1 || text[0] < '1' || text[0] > '4')
        return false;
    *scale = text[0] - '0';
    return true;
}

bool ParseSamples(const std::string& text, int* samples) {
    if (text != "2" && text != "4" && text != "8")
        return false;
    *samples = text[0] - '0';
    return true;
}

// One option of the command line: its name, whether it takes a value, and what
// it does to the line; false (with a reason in line->error) when the value does
// not do.
struct Option {
    const char* name;
    bool takesValue;
    bool (*apply)(const std::string& value, CommandLine* line);
};

const Option kOptions[] = {
    {"--help", false, [](const std::string&, CommandLine* line) { return line->help = true; }},
    {"-h", false, [](const std::string&, CommandLine* line) { return line->help = true; }},
    {"--version", false,
     [](const std::string&, CommandLine* line) { return line->version = true; }},
    {"--windowed", false,
     [](const std::string&, CommandLine* line) { return line->run.windowed = true; }},
    {"--scale", true,
     [](const std::string& value, CommandLine* line) {
         if (ParseScale(value, &line->run.scale))
             return true;
         line->error = "--scale: '" + value + "' is not 1, 2, 3, 4 or auto";
         return false;
     }},
    {"--msaa", true,
     [](const std::string& value, CommandLine* line) {
         if (ParseSamples(value, &line->run.msaa))
             return true;
         line->error = "--msaa: '" + value + "' is not 2, 4 or 8";
         return false;
     }},
    {"--no-vsync", false,
     [](const std::string&, CommandLine* line) {
         line->run.vsync = false;
         return true;
     }},
    {"--mute", false, [](const std::string&, CommandLine* line) { return line->run.mute = true; }},
    {"--data", true,
     [](const std::string& value, CommandLine* line) {
         line->dataFolder = value;
         if (value.empty())
             line->error = "--data needs a folder";
         return !value.empty();
     }},
    {"--frames", true,
     [](const std::string& value, CommandLine* line) {
         std::string why;
         if (ParseShowTimes(value, &line->run.stillTimesMs, &why))
             return line->run.stills = true;
         line->error = "--frames: " + why;
         return false;
     }},
    {"--out", true,
     [](const std::string& value, CommandLine* line) {
         line->run.outDir = value;
         if (value.empty())
             line->error = "--out needs a folder";
         return !value.empty();
     }},
    {"--step", true,
     [](const std::string& value, CommandLine* line) {
         if (ParseWhole(value, 1, 10000, &line->run.stepMs))
             return true;
         line->error = "--step: '" + value + "' is not a whole number of ms from 1 to 10000";
         return false;
     }},
    {"--record", true,
     [](const std::string& value, CommandLine* line) {
         line->run.recordPath = value;
         if (value.empty())
             line->error = "--record needs a file name";
         return line->run.record = !value.empty();
     }},
    {"--fps", true,
     [](const std::string& value, CommandLine* line) {
         if (ParseWhole(value, 1, 120, &line->run.framesPerSecond))
             return true;
         line->error = "--fps: '" + value + "' is not a whole number from 1 to 120";
         return false;
     }},
    {"--from", true,
     [](const std::string& value, CommandLine* line) {
         if (ParseSeconds(value, &line->run.startMs))
             return true;
         line->error = "--from: '" + value + "' is not a time in seconds from 0 to 290";
         return false;
     }},
    {"--to", true,
     [](const std::string& value, CommandLine* line) {
         if (ParseSeconds(value, &line->run.recordToMs))
             return true;
         line->error = "--to: '" + value + "' is not a time in seconds from 0 to 290";
         return false;
     }},
    {"--bench", false,
     [](const std::string&, CommandLine* line) { return line->run.bench = true; }},
    {"--json", true,
     [](const std::string& value, CommandLine* line) {
         line->run.jsonPath = value;
         if (value.empty())
             line->error = "--json needs a file";
         return !value.empty();
     }},
    {"--start", true,
     [](const std::string& value, CommandLine* line) {
         if (ParseSeconds(value, &line->run.startMs))
             return true;
         line->error = "--start: '" + value + "' is not a time in seconds from 0 to 290";
         return false;
     }},
};

// Options that only mean something beside another, and pairs that cannot go
// together.
struct Pairing {
    const char* option;
    const char* other;
};
const Pairing kNeeds[] = {
    {"--frames", "--out"}, {"--out", "--frames"}, {"--fps", "--record"}, {"--json", "--bench"}};
const Pairing kExcludes[] = {{"--windowed", "--frames"}, {"--record", "--frames"},
                             {"--windowed", "--record"}, {"--start", "--frames"},
                             {"--start", "--record"},    {"--start", "--from"},
                             {"--bench", "--frames"},    {"--bench", "--record"},
                             {"--windowed", "--bench"},  {"--start", "--bench"}};

const Option* FindOption(const std::string& name) {
    for (const Option& option : kOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

// Checked once the whole line is read, so the order of options does not matter.
bool CheckPairings(const std::set<std::string>& given, CommandLine* line) {
    for (const Pairing& p : kExcludes)
        if (given.count(p.option) && given.count(p.other)) {
            line->error = std::string(p.option) + " cannot go with " + p.other;
            return false;
        }
    for (const Pairing& p : kNeeds)
        if (given.count(p.option) && !given.count(p.other)) {
            line->error = std::string(p.option) + " goes with " + p.other;
            return false;
        }
    // Options that go with either of two runs.
    const Pairing eitherOf[] = {{"--step", "--frames"}, {"--to", "--record"}};
    for (const Pairing& p : eitherOf)
        if (given.count(p.option) && !given.count(p.other) && !given.count("--bench")) {
            line->error = std::string(p.option) + " goes with " + p.other + " or --bench";
            return false;
        }
    return true;
}

std::string SecondsText(uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

// Where a run starts and a recording ends, against the show and the stills.
bool CheckShowTimes(const std::set<std::string>& given, CommandLine* line) {
    const RunOptions& run = line->run;
    if (given.count("--from") && !run.stills && !run.record && !run.bench)
        line->error =
            "--from goes with --frames, --record or --bench (a run on screen takes --start)";
    else if (run.startMs >= kShowEndMs)
        line->error = "the show ends at 290 s, so it cannot start at " + SecondsText(run.startMs);
    else if ((run.record || run.bench) && run.recordToMs <= run.startMs)
        line->error = "--to must come after --from";
    for (uint32_t ms : run.stillTimesMs)
        if (line->error.empty() && ms < run.startMs)
            line->error = "--frames: " + SecondsText(ms) + " comes before --from";
    return line->error.empty();
}

}  // namespace

const char* UsageText() {
    return "Usage: lockstep [options]\n"
           "Plays the show: 290 seconds of real-time 3D in step with its music, on the\n"
           "whole screen. Escape or F12 ends it early; Alt+Enter switches between the\n"
           "full screen and a window. Each option may be given once; numbers are plain\n"
           "decimals (169.5, not +169.5 or 1.695e2).\n"
           "\n"
           "  -h, --help             this text\n"
           "  --version              the program's version\n"
           "  --windowed             start in a resizable window (default: the full\n"
           "                         screen at the display's own resolution)\n"
           "  --scale N|auto         draw at N times 640 x 480 inside (N from 1 to 4;\n"
           "                         default 1); auto: the largest N that fits the\n"
           "                         display, 1 with --frames. Lines stay one pixel wide,\n"
           "                         so they look thinner at higher N\n"
           "  --msaa N               smooth edges with N samples per pixel (2, 4 or 8;\n"
           "                         default none); fewer when the graphics driver has\n"
           "                         fewer, said on stderr\n"
           "  --no-vsync             present frames as fast as they come (default: in\n"
           "                         step with the display, without tearing)\n"
           "  --mute                 no sound device and no music (default: the music\n"
           "                         plays, and the show will not start without sound)\n"
           "  --data DIR             read the show's files from DIR (default:\n"
           "                         $LOCKSTEP_DATA when set, else the data folder beside\n"
           "                         the program, in the working folder or installed in\n"
           "                         ../share/lockstep/data from the program)\n"
           "  --frames T1,T2,...     render without a window or sound on a virtual clock\n"
           "                         and write the frame at each show time Ti (seconds,\n"
           "                         0 to 290, rounded to the millisecond, e.g. 169.5)\n"
           "                         as DIR/frame_<ms>.png, an RGB PNG of 640 x 480\n"
           "                         pixels (times N with --scale N), the milliseconds\n"
           "                         in nine digits (frame_000169500.png); an item\n"
           "                         A:B:STEP stands for every STEP seconds from A to B;\n"
           "                         not with --windowed\n"
           "  --out DIR              the folder for --frames (made when missing)\n"
           "  --step MS              virtual milliseconds per frame for --frames or\n"
           "                         --bench (1 to 10000; default 20)\n"
           "  --bench                time every frame without a window or sound on the\n"
           "                         virtual clock, each finished before the next, and\n"
           "                         print a table per part against a measured floor;\n"
           "                         --from and --to limit it\n"
           "  --json FILE            --bench also writes its figures to FILE\n"
           "  --record FILE          record a video of the show without a window or sound\n"
           "                         device: H.264 at --fps frames a second with the\n"
           "                         music as AAC (FILE.mp4; written as FILE.part until\n"
           "                         complete)\n"
           "  --fps N                frames a second for --record (1 to 120; default 60)\n"
           "  --from S               where --frames, --record or --bench begin (seconds;\n"
           "                         default 0):\n"
           "                         the show runs unseen up to S as it would from 0\n"
           "  --to S                 where --record or --bench ends (seconds; default 290)\n"
           "  --start S              begin a run on screen at S seconds, with the music\n"
           "                         from the same point (default 0)\n"
           "\n"
           "Exit status: 0 when the show ran to its end or was ended by the viewer; 1\n"
           "when it could not start (no display, no sound device, no music, an unusable\n"
           "data or stills folder, an output name that is a folder, a link or another\n"
           "run's file, a failed display set-up), could not rebuild its display, left\n"
           "stills unwritten or could not write a recording or --json file (nothing is\n"
           "left under its name), with one line on stderr; 2 for a command line it\n"
           "cannot use; 128 + the signal when SIGINT (Ctrl-C: 130), SIGTERM (143) or\n"
           "SIGHUP (129) ended any run, with one line and no file left half written.\n"
           "\n"
           "Without a display, render with --frames or --record instead.\n";
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const Option* option = FindOption(name);
        if (option == nullptr) {
            line.error = "unknown option '" + name + "'";
            return line;
        }
        if (!given.insert(name).second) {
            line.error = name + " is given more than once";
            return line;
        }
        std::string value;
        if (option->takesValue) {
            if (i + 1 >= argc) {
                line.error = name + " needs a value";
                return line;
            }
            value = argv[++i];
        }
        if (!option->apply(value, &line))
            return line;
    }
    if (line.help || line.version)
        return line;
    if (CheckPairings(given, &line))
        CheckShowTimes(given, &line);
    return line;
}
