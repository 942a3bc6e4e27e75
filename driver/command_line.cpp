#include "driver/command_line.h"

#include <cstdio>
#include <set>

#include "driver/record_pieces.h"
#include "driver/recording.h"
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

constexpr uint32_t kMinWidth = 320, kMinHeight = 240, kMaxWidth = 3840, kMaxHeight = 2880;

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

// "WxH": even sides from 320 x 240 to 3840 x 2880.
bool ParseSize(const std::string& text, uint32_t* width, uint32_t* height) {
    const size_t x = text.find('x');
    return x != std::string::npos && ParseWhole(text.substr(0, x), kMinWidth, kMaxWidth, width) &&
           ParseWhole(text.substr(x + 1), kMinHeight, kMaxHeight, height) && *width % 2 == 0 &&
           *height % 2 == 0;
}

// --piece "I/N": piece I of N, 1 <= I <= N <= kMaxPieces.
bool ParsePiece(const std::string& text, RecordPiece* piece) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    uint32_t count = 0, index = 0;
    if (!ParseWhole(text.substr(slash + 1), 1, kMaxPieces, &count) ||
        !ParseWhole(text.substr(0, slash), 1, count, &index))
        return false;
    *piece = RecordPiece{index, count};
    return true;
}

bool ParseSamples(const std::string& text, int* samples) {
    if (text != "2" && text != "4" && text != "8")
        return false;
    *samples = text[0] - '0';
    return true;
}

bool SetFlag(bool* flag) {
    *flag = true;
    return true;
}

// A value that must not be empty: a folder or a file.
bool SetName(const std::string& value, std::string* name, const char* option, const char* what,
             CommandLine* line) {
    *name = value;
    if (value.empty())
        line->error = std::string(option) + " needs " + what;
    return !value.empty();
}

// A show time in seconds, for the option named.
bool SetShowTime(const std::string& value, uint32_t* ms, const char* option, CommandLine* line) {
    if (ParseSeconds(value, ms))
        return true;
    line->error = std::string(option) + ": '" + value + "' is not a time in seconds from 0 to 290";
    return false;
}

const CommandLineOption kOptions[] = {
    {"--help", "-h", nullptr, "print this list of options and exit",
     [](const std::string&, CommandLine* line) { return SetFlag(&line->help); }},
    {"--version", nullptr, nullptr, "print the program's version and exit",
     [](const std::string&, CommandLine* line) { return SetFlag(&line->version); }},
    {"--chapters", nullptr, nullptr,
     "print the parts as a chapter list (\"0:00 Letters\", one a line, as video sites read it "
     "from a description) and exit",
     [](const std::string&, CommandLine* line) { return SetFlag(&line->chapters); }},
    {"--windowed", nullptr, nullptr,
     "start in a resizable window (default: the full screen at the display's own resolution)",
     [](const std::string&, CommandLine* line) { return SetFlag(&line->run.windowed); }},
    {"--scale", nullptr, "N|auto",
     "draw at N times 640 x 480 inside (N from 1 to 4; default 1); auto: the largest N that fits "
     "the display, 1 with --frames. Lines stay one pixel wide, so they look thinner at higher N",
     [](const std::string& value, CommandLine* line) {
         if (ParseScale(value, &line->run.scale))
             return true;
         line->error = "--scale: '" + value + "' is not 1, 2, 3, 4 or auto";
         return false;
     }},
    {"--size", nullptr, "WxH",
     "draw --record or --frames at W x H device pixels directly (even sides, 320 x 240 to "
     "3840 x 2880; e.g. 1440x1080), in place of --scale; lines stay one pixel wide",
     [](const std::string& value, CommandLine* line) {
         if (ParseSize(value, &line->run.width, &line->run.height))
             return true;
         line->error =
             "--size: '" + value + "' is not WxH with even sides from 320x240 to 3840x2880";
         return false;
     }},
    {"--height", nullptr, "H",
     "as --size with the width that keeps the show's 4:3 (H even, 240 to 2880; e.g. 1080 for "
     "1440 x 1080)",
     [](const std::string& value, CommandLine* line) {
         uint32_t height = 0;
         // 4:3 gives a whole, even width only for an even H that 3 divides.
         if (ParseWhole(value, kMinHeight, kMaxHeight, &height) && height % 6 == 0) {
             line->run.height = height;
             line->run.width = height / 3 * 4;
             return true;
         }
         line->error = "--height: '" + value +
                       "' is not a height from 240 to 2880 whose 4:3 width is even (a multiple "
                       "of 6)";
         return false;
     }},
    {"--msaa", nullptr, "N",
     "smooth edges with N samples per pixel (2, 4 or 8; default none); fewer when the graphics "
     "driver has fewer, said on stderr",
     [](const std::string& value, CommandLine* line) {
         if (ParseSamples(value, &line->run.msaa))
             return true;
         line->error = "--msaa: '" + value + "' is not 2, 4 or 8";
         return false;
     }},
    {"--no-vsync", nullptr, nullptr,
     "present frames as fast as they come (default: in step with the display, without tearing)",
     [](const std::string&, CommandLine* line) {
         line->run.vsync = false;
         return true;
     }},
    {"--mute", nullptr, nullptr,
     "no sound device and no music, and with --record a silent video without an audio stream "
     "(default: the music plays, and the show will not start without sound)",
     [](const std::string&, CommandLine* line) { return SetFlag(&line->run.mute); }},
    {"--data", nullptr, "DIR",
     "read the show's files from DIR (default: $LOCKSTEP_DATA when set, else the data folder "
     "beside the program, in the working folder or installed in ../share/lockstep/data from the "
     "program)",
     [](const std::string& value, CommandLine* line) {
         return SetName(value, &line->dataFolder, "--data", "a folder", line);
     }},
    {"--frames", nullptr, "T1,T2,...",
     "render without a window or sound on a virtual clock and write the frame at each show time "
     "Ti (seconds, 0 to 290, rounded to the millisecond, e.g. 169.5) as DIR/frame_<ms>.png, an "
     "RGB PNG of 640 x 480 pixels (times N with --scale N, W x H with --size), the milliseconds "
     "in nine digits "
     "(frame_000169500.png); an item A:B:STEP stands for every STEP seconds from A to B; not with "
     "--windowed",
     [](const std::string& value, CommandLine* line) {
         std::string why;
         if (ParseShowTimes(value, &line->run.stillTimesMs, &why)) {
             line->run.kind = RunKind::kStills;
             return true;
         }
         line->error = "--frames: " + why;
         return false;
     }},
    {"--out", nullptr, "DIR", "the folder for --frames (made when missing)",
     [](const std::string& value, CommandLine* line) {
         return SetName(value, &line->run.outDir, "--out", "a folder", line);
     }},
    {"--step", nullptr, "MS",
     "virtual milliseconds per frame for --frames or --bench (1 to 10000; default 20)",
     [](const std::string& value, CommandLine* line) {
         if (ParseWhole(value, 1, 10000, &line->run.stepMs))
             return true;
         line->error = "--step: '" + value + "' is not a whole number of ms from 1 to 10000";
         return false;
     }},
    {"--bench", nullptr, nullptr,
     "time every frame without a window or sound on the virtual clock, each finished before the "
     "next, and print a table per part against a measured floor; --from and --to limit it",
     [](const std::string&, CommandLine* line) {
         line->run.kind = RunKind::kBench;
         return true;
     }},
    {"--json", nullptr, "FILE", "--bench also writes its figures to FILE",
     [](const std::string& value, CommandLine* line) {
         return SetName(value, &line->run.jsonPath, "--json", "a file", line);
     }},
    {"--record", nullptr, "FILE",
     "record a video of the show without a window or sound device at --fps frames a second "
     "with the music, encoded as --preset says (FILE.mp4; written as FILE.part until complete)",
     [](const std::string& value, CommandLine* line) {
         if (!SetName(value, &line->run.recordPath, "--record", "a file name", line))
             return false;
         line->run.kind = RunKind::kRecord;
         return true;
     }},
    {"--preset", nullptr, "NAME",
     "how --record encodes, named by its use: web (default: H.264 High at CRF 18, closed groups "
     "of half a second, 2 B-frames, AAC-LC 48 kHz 320 kb/s, the index at the front; .mp4, .m4v, "
     ".mov), master (lossless: FFV1 in RGB with FLAC, .mkv) or party (H.264 High at a "
     "constant 0.32 bits per pixel, AAC 320 kb/s, 1440 x 1080 unless --size, --height or --scale "
     "says otherwise; .mp4 or .mov). The file's ending chooses the container",
     [](const std::string& value, CommandLine* line) {
         line->run.preset = FindEncodingPreset(value);
         if (line->run.preset)
             return true;
         line->error = "--preset: '" + value + "' is not " + EncodingPresetNames();
         return false;
     }},
    {"--flash-report", nullptr, nullptr,
     "report where the picture flashes: each moment its mean luminance swings by 10 % of full "
     "scale or more one way and back within a third of a second, the count per second and a "
     "verdict against the rule of at most three flashes in any one second, on stdout; with "
     "--record also written to FILE.flashes.txt, alone a run without a window or sound over "
     "--from to --to at --fps frames a second",
     [](const std::string&, CommandLine* line) { return SetFlag(&line->run.flashReport); }},
    {"--jobs", nullptr, "N",
     "render --record in N processes at once (1 to 64; default: half the processors, one "
     "for every 10 s of show at most, and no more than 8; 1: in this process alone): the range "
     "cut into pieces on key frames, each rendered from its own later start, then joined "
     "without encoding the video again, with the sound encoded once for the whole range",
     [](const std::string& value, CommandLine* line) {
         if (ParseWhole(value, 1, kMaxPieces, &line->run.jobs))
             return true;
         line->error = "--jobs: '" + value + "' is not a whole number from 1 to 64";
         return false;
     }},
    {"--piece", nullptr, "I/N",
     "with --record: render only piece I of N of the range (video alone, with the piece named "
     "in the file's comment), for --join to put together; the pieces may be rendered anywhere",
     [](const std::string& value, CommandLine* line) {
         if (ParsePiece(value, &line->run.piece))
             return true;
         line->error = "--piece: '" + value + "' is not I/N with 1 <= I <= N <= 64";
         return false;
     }},
    {"--join", nullptr, "FILE",
     "with the pieces after it (--join FILE PIECE...): join the pieces --piece rendered into "
     "FILE as a single --record would have written it, in any order, the sound encoded from "
     "the music; nothing else goes with it but --data",
     [](const std::string& value, CommandLine* line) {
         return SetName(value, &line->joinPath, "--join", "a file name", line);
     }},
    {"--fps", nullptr, "N", "frames a second for --record or --flash-report (1 to 120; default 60)",
     [](const std::string& value, CommandLine* line) {
         if (ParseWhole(value, 1, 120, &line->run.framesPerSecond))
             return true;
         line->error = "--fps: '" + value + "' is not a whole number from 1 to 120";
         return false;
     }},
    {"--from", nullptr, "S",
     "where --frames, --record or --bench begin (seconds; default 0): the show runs unseen up to "
     "S as it would from 0",
     [](const std::string& value, CommandLine* line) {
         return SetShowTime(value, &line->run.fromMs, "--from", line);
     }},
    {"--to", nullptr, "S", "where --record or --bench ends (seconds; default 290)",
     [](const std::string& value, CommandLine* line) {
         return SetShowTime(value, &line->run.toMs, "--to", line);
     }},
    {"--seek", nullptr, nullptr,
     "with --frames: write the stills in the order given, each reached from the one before by "
     "the player's seek (backward or forward) instead of in time order; the pictures are the same",
     [](const std::string&, CommandLine* line) { return SetFlag(&line->run.seekStills); }},
    {"--player", nullptr, nullptr,
     "on screen, a video player's keys: Space pauses and resumes, Left/Right seek 5 s, Up/Down "
     "30 s, Page Up/Page Down go to the previous/next part, Home to the start; while paused . "
     "and , step one frame (20 ms) forward and back; after each key, and while paused, a bar over "
     "the picture shows the time, the part and the parts",
     [](const std::string&, CommandLine* line) { return SetFlag(&line->run.player); }},
    {"--start", nullptr, "S",
     "begin a run on screen at S seconds, with the music from the same point (default 0)",
     [](const std::string& value, CommandLine* line) {
         return SetShowTime(value, &line->run.fromMs, "--start", line);
     }},
};

// Options that only mean something beside another, and pairs that cannot go
// together.
struct Pairing {
    const char* option;
    const char* other;
};
const Pairing kNeeds[] = {{"--frames", "--out"},  {"--out", "--frames"},   {"--preset", "--record"},
                          {"--jobs", "--record"}, {"--piece", "--record"}, {"--json", "--bench"},
                          {"--seek", "--frames"}};
const Pairing kExcludes[] = {{"--windowed", "--frames"},     {"--record", "--frames"},
                             {"--windowed", "--record"},     {"--start", "--frames"},
                             {"--start", "--record"},        {"--start", "--from"},
                             {"--bench", "--frames"},        {"--bench", "--record"},
                             {"--windowed", "--bench"},      {"--start", "--bench"},
                             {"--size", "--scale"},          {"--height", "--scale"},
                             {"--size", "--height"},         {"--flash-report", "--frames"},
                             {"--flash-report", "--bench"},  {"--flash-report", "--windowed"},
                             {"--flash-report", "--start"},  {"--seek", "--from"},
                             {"--seek", "--step"},           {"--player", "--frames"},
                             {"--player", "--record"},       {"--player", "--bench"},
                             {"--player", "--flash-report"}, {"--jobs", "--piece"},
                             {"--jobs", "--flash-report"},   {"--piece", "--flash-report"}};

// Options that go with any of a few runs.
struct GoesWith {
    const char* option;
    std::vector<const char*> runs;
};
const GoesWith kGoesWith[] = {
    {"--step", {"--frames", "--bench"}},       {"--to", {"--record", "--bench", "--flash-report"}},
    {"--fps", {"--record", "--flash-report"}}, {"--size", {"--record", "--frames"}},
    {"--height", {"--record", "--frames"}},
};

// "--a", "--a or --b", "--a, --b or --c".
std::string Alternatives(const std::vector<const char*>& runs) {
    std::string text;
    for (size_t i = 0; i < runs.size(); ++i)
        text += (i == 0 ? "" : i + 1 == runs.size() ? " or " : ", ") + std::string(runs[i]);
    return text;
}

const CommandLineOption* FindOption(const std::string& name) {
    for (const CommandLineOption& option : kOptions)
        if (name == option.name || (option.shortName != nullptr && name == option.shortName))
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
    for (const GoesWith& g : kGoesWith) {
        if (!given.count(g.option))
            continue;
        bool found = false;
        for (const char* run : g.runs)
            found = found || given.count(run) != 0;
        if (!found) {
            line->error = std::string(g.option) + " goes with " + Alternatives(g.runs);
            return false;
        }
    }
    return true;
}

// A piece of more groups of pictures than the range has would be empty.
bool CheckPiece(CommandLine* line) {
    const RunOptions& run = line->run;
    if (run.piece.count == 0)
        return true;
    const RecordSettings settings{"", run.framesPerSecond, run.fromMs, run.toMs};
    const int64_t frames = RecordFrameCount(settings);
    const int64_t alignment = PieceAlignment(*run.preset, run.framesPerSecond);
    const uint32_t usable = UsablePieces(frames, alignment, run.piece.count);
    if (usable >= run.piece.count)
        return true;
    line->error = "--piece: the range has " + std::to_string(usable) +
                  " groups of pictures, so it cannot be cut into " +
                  std::to_string(run.piece.count) + " pieces";
    return false;
}

// --join takes its pieces and a data folder, nothing else.
bool CheckJoin(const std::set<std::string>& given, CommandLine* line) {
    if (line->joinPath.empty()) {
        if (!line->joinPieces.empty())
            line->error = "unknown option '" + line->joinPieces.front() + "'";
        return line->joinPieces.empty();
    }
    for (const std::string& option : given)
        if (option != "--join" && option != "--data") {
            line->error = "--join cannot go with " + option;
            return false;
        }
    if (line->joinPieces.empty())
        line->error = "--join needs the pieces after FILE (--join FILE PIECE...)";
    return !line->joinPieces.empty();
}

// The party preset's own height where no size was asked for.
void TakePresetSize(const std::set<std::string>& given, CommandLine* line) {
    RunOptions& run = line->run;
    if (run.kind != RunKind::kRecord)
        return;
    const bool sized = given.count("--size") || given.count("--height") || given.count("--scale");
    if (!sized && run.preset->defaultHeight != 0) {
        run.height = run.preset->defaultHeight;
        run.width = run.height / 3 * 4;
    }
}

std::string SecondsText(uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

// Where a run starts and a recording ends, against the show and the stills.
bool CheckShowTimes(const std::set<std::string>& given, CommandLine* line) {
    const RunOptions& run = line->run;
    if (given.count("--from") && run.kind == RunKind::kShow)
        line->error =
            "--from goes with --frames, --record, --bench or --flash-report (a run on screen "
            "takes --start)";
    else if (run.fromMs >= kShowEndMs)
        line->error = "the show ends at 290 s, so it cannot start at " + SecondsText(run.fromMs);
    else if ((run.kind == RunKind::kRecord || run.kind == RunKind::kBench ||
              run.kind == RunKind::kFlashes) &&
             run.toMs <= run.fromMs)
        line->error = "--to must come after --from";
    for (uint32_t ms : run.stillTimesMs)
        if (line->error.empty() && ms < run.fromMs)
            line->error = "--frames: " + SecondsText(ms) + " comes before --from";
    return line->error.empty();
}

}  // namespace

std::span<const CommandLineOption> CommandLineOptions() {
    return kOptions;
}

namespace {

constexpr size_t kHelpWidth = 79;
constexpr size_t kHelpColumn = 25;  // where an option's help begins

// The words of text filled into lines of at most kHelpWidth, the first going on
// from column `column` of the current line, the rest starting at indent.
void FillWords(const std::string& text, size_t indent, size_t column, std::string* out) {
    size_t start = 0;
    bool lineEmpty = true;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const size_t length = end - start;
        if (!lineEmpty && column + 1 + length > kHelpWidth) {
            *out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            *out += ' ';
            ++column;
        }
        out->append(text, start, length);
        column += length;
        lineEmpty = false;
        start = end + 1;
    }
    *out += '\n';
}

// "  -h, --help", "  --scale N|auto": an option's names as the help lists them.
std::string OptionTerm(const CommandLineOption& option) {
    std::string term = "  ";
    if (option.shortName != nullptr)
        term += std::string(option.shortName) + ", ";
    term += option.name;
    if (option.value != nullptr)
        term += std::string(" ") + option.value;
    return term;
}

}  // namespace

std::string UsageText() {
    std::string text = "Usage: lockstep [options]\n";
    FillWords(kShowDescription, 0, 0, &text);
    text += "\n";
    for (const CommandLineOption& option : kOptions) {
        std::string term = OptionTerm(option);
        if (term.size() + 1 > kHelpColumn) {
            text += term + "\n";
            term.clear();
        }
        text += term + std::string(kHelpColumn - term.size(), ' ');
        FillWords(option.help, kHelpColumn, kHelpColumn, &text);
    }
    text += "\nExit status: ";
    FillWords(kExitStatus, 0, 13, &text);
    text += "\n";
    FillWords(kWithoutDisplay, 0, 0, &text);
    return text;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const CommandLineOption* option = FindOption(name);
        // After --join FILE, the pieces.
        if (option == nullptr && given.count("--join") && !name.empty() && name[0] != '-') {
            line.joinPieces.push_back(name);
            continue;
        }
        if (option == nullptr) {
            line.error = "unknown option '" + name + "'";
            return line;
        }
        if (!given.insert(name).second) {
            line.error = name + " is given more than once";
            return line;
        }
        std::string value;
        if (option->value != nullptr) {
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
    // Alone, the report is a run of its own; beside --record, part of it.
    if (line.run.flashReport && line.run.kind == RunKind::kShow)
        line.run.kind = RunKind::kFlashes;
    if (!CheckJoin(given, &line) || !line.joinPath.empty())
        return line;
    if (CheckPairings(given, &line) && CheckShowTimes(given, &line) && CheckPiece(&line))
        TakePresetSize(given, &line);
    return line;
}
