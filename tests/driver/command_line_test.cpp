#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/command_line.h"

namespace {

CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "lockstep");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, NoOptionsIsTheShowAsItWas) {
    CommandLine line = Parse({});
    EXPECT_TRUE(line.error.empty());
    EXPECT_FALSE(line.help);
    EXPECT_FALSE(line.version);
    EXPECT_FALSE(line.run.windowed);
    EXPECT_EQ(line.run.kind, RunKind::kShow);
    EXPECT_TRUE(line.dataFolder.empty());
}

TEST(CommandLine, PlainOptions) {
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_TRUE(Parse({"-h"}).help);
    EXPECT_FALSE(Parse({"--no-vsync"}).run.vsync);
    EXPECT_TRUE(Parse({"--mute"}).run.mute);
    EXPECT_TRUE(Parse({"--version"}).version);
    EXPECT_TRUE(Parse({"--windowed"}).run.windowed);
    EXPECT_EQ(Parse({"--data", "/some/where"}).dataFolder, "/some/where");
}

TEST(CommandLine, FramesInSecondsBecomeMilliseconds) {
    CommandLine line = Parse({"--frames", "1,100,169.5,289", "--out", "stills"});
    ASSERT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.run.kind, RunKind::kStills);
    EXPECT_EQ(line.run.stillTimesMs, (std::vector<uint32_t>{1000, 100000, 169500, 289000}));
    EXPECT_EQ(line.run.outDir, "stills");
    EXPECT_EQ(line.run.stepMs, 20u);
}

TEST(CommandLine, EdgesOfTheShowAreAccepted) {
    CommandLine line = Parse({"--frames", "0,290,0.001", "--out", "d", "--step", "1"});
    ASSERT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.run.stillTimesMs, (std::vector<uint32_t>{0, 290000, 1}));
    EXPECT_EQ(line.run.stepMs, 1u);
    EXPECT_EQ(Parse({"--frames", "5", "--out", "d", "--step", "10000"}).run.stepMs, 10000u);
}

TEST(CommandLine, FrameRangesRunFromAToBInclusive) {
    struct Case {
        const char* frames;
        std::vector<uint32_t> ms;
    };
    const Case cases[] = {
        {"169:170:0.5", {169000, 169500, 170000}},
        {"1:1.05:0.02", {1000, 1020, 1040}},  // 1.05 is not on the way: the last is 1.04
        {"0:0:1", {0}},
        {"288:290:1,5", {288000, 289000, 290000, 5000}},
        // Whole milliseconds: 0.333 s steps stay 333 ms apart, and 1 s is not on the way.
        {"0:1:0.333", {0, 333, 666, 999}},
    };
    for (const Case& c : cases) {
        CommandLine line = Parse({"--frames", c.frames, "--out", "d"});
        ASSERT_TRUE(line.error.empty()) << c.frames << ": " << line.error;
        EXPECT_EQ(line.run.stillTimesMs, c.ms) << c.frames;
    }
}

TEST(CommandLine, RecordAndStartOptions) {
    CommandLine record = Parse({"--record", "show.mp4"});
    ASSERT_TRUE(record.error.empty()) << record.error;
    EXPECT_EQ(record.run.kind, RunKind::kRecord);
    EXPECT_EQ(record.run.recordPath, "show.mp4");
    EXPECT_EQ(record.run.framesPerSecond, 60u);
    EXPECT_EQ(record.run.fromMs, 0u);
    EXPECT_EQ(record.run.toMs, 290000u);

    CommandLine cut = Parse({"--record", "c.mp4", "--fps", "25", "--from", "168", "--to", "171.5"});
    ASSERT_TRUE(cut.error.empty()) << cut.error;
    EXPECT_EQ(cut.run.framesPerSecond, 25u);
    EXPECT_EQ(cut.run.fromMs, 168000u);
    EXPECT_EQ(cut.run.toMs, 171500u);
    EXPECT_EQ(Parse({"--record", "c.mp4", "--fps", "1"}).run.framesPerSecond, 1u);
    EXPECT_EQ(Parse({"--record", "c.mp4", "--fps", "120"}).run.framesPerSecond, 120u);

    CommandLine stills = Parse({"--frames", "169.5", "--out", "d", "--from", "169.5"});
    ASSERT_TRUE(stills.error.empty()) << stills.error;
    EXPECT_EQ(stills.run.fromMs, 169500u);

    CommandLine start = Parse({"--start", "212.25"});
    ASSERT_TRUE(start.error.empty()) << start.error;
    EXPECT_EQ(start.run.fromMs, 212250u);
    EXPECT_EQ(start.run.kind, RunKind::kShow);
}

TEST(CommandLine, ScaleAndSamples) {
    const CommandLine plain = Parse({});
    EXPECT_EQ(plain.run.scale, 1);
    EXPECT_EQ(plain.run.msaa, 0);
    EXPECT_TRUE(plain.run.vsync);
    EXPECT_FALSE(plain.run.mute);
    struct Case {
        std::vector<const char*> args;
        int scale, msaa;
    };
    const Case cases[] = {
        {{"--scale", "1"}, 1, 0},
        {{"--scale", "4"}, 4, 0},
        {{"--scale", "auto"}, 0, 0},
        {{"--msaa", "2"}, 1, 2},
        {{"--msaa", "8"}, 1, 8},
        {{"--scale", "3", "--msaa", "4"}, 3, 4},
        {{"--frames", "1", "--out", "d", "--scale", "2"}, 2, 0},
    };
    for (const Case& c : cases) {
        const CommandLine line = Parse(c.args);
        ASSERT_TRUE(line.error.empty()) << line.error;
        EXPECT_EQ(line.run.scale, c.scale) << c.args[1];
        EXPECT_EQ(line.run.msaa, c.msaa) << c.args[1];
    }
}

// The drawing size and the preset a recording or stills take; the party preset
// draws 1080 lines unless the line asks for a size.
TEST(CommandLine, SizesAndPresetsOfRecordingsAndStills) {
    struct Case {
        std::vector<const char*> args;
        uint32_t width, height;
        const char* preset;
    };
    const Case cases[] = {
        {{"--record", "a.mp4"}, 0, 0, "web"},
        {{"--record", "a.mp4", "--size", "1440x1080"}, 1440, 1080, "web"},
        {{"--record", "a.mp4", "--size", "320x240"}, 320, 240, "web"},
        {{"--record", "a.mp4", "--size", "3840x2880"}, 3840, 2880, "web"},
        {{"--record", "a.mp4", "--size", "1920x1080"}, 1920, 1080, "web"},
        {{"--frames", "1", "--out", "d", "--height", "1080"}, 1440, 1080, "web"},
        {{"--frames", "1", "--out", "d", "--height", "2160"}, 2880, 2160, "web"},
        {{"--record", "a.MKV", "--preset", "master"}, 0, 0, "master"},
        {{"--record", "a.mp4", "--preset", "party"}, 1440, 1080, "party"},
        {{"--record", "a.mov", "--preset", "party", "--height", "720"}, 960, 720, "party"},
        {{"--record", "a.mov", "--preset", "party", "--scale", "2"}, 0, 0, "party"},
        {{"--record", "a.m4v", "--preset", "web"}, 0, 0, "web"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CommandLine line = Parse(c.args);
        ASSERT_TRUE(line.error.empty()) << line.error;
        EXPECT_EQ(line.run.width, c.width);
        EXPECT_EQ(line.run.height, c.height);
        EXPECT_STREQ(line.run.preset->name, c.preset);
    }
}

// The flash report alone is a run of its own over --from to --to at --fps;
// beside a recording it is part of that run.
TEST(CommandLine, FlashReportAloneOrBesideARecording) {
    struct Case {
        std::vector<const char*> args;
        RunKind kind;
        uint32_t fromMs, toMs, fps;
    };
    const Case cases[] = {
        {{"--flash-report"}, RunKind::kFlashes, 0, 290000, 60},
        {{"--fps", "30", "--flash-report", "--from", "10", "--to", "20"},
         RunKind::kFlashes,
         10000,
         20000,
         30},
        {{"--flash-report", "--record", "a.mp4"}, RunKind::kRecord, 0, 290000, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        const CommandLine line = Parse(c.args);
        ASSERT_TRUE(line.error.empty()) << line.error;
        EXPECT_EQ(line.run.kind, c.kind);
        EXPECT_TRUE(line.run.flashReport);
        EXPECT_EQ(line.run.fromMs, c.fromMs);
        EXPECT_EQ(line.run.toMs, c.toMs);
        EXPECT_EQ(line.run.framesPerSecond, c.fps);
    }
}

TEST(CommandLine, JobsPiecesAndJoins) {
    CommandLine jobs = Parse({"--record", "a.mp4", "--jobs", "4"});
    ASSERT_TRUE(jobs.error.empty()) << jobs.error;
    EXPECT_EQ(jobs.run.jobs, 4u);
    EXPECT_EQ(Parse({"--record", "a.mp4"}).run.jobs, 0u);
    CommandLine piece = Parse({"--record", "p.mp4", "--piece", "2/5", "--from", "10"});
    ASSERT_TRUE(piece.error.empty()) << piece.error;
    EXPECT_EQ(piece.run.piece.index, 2u);
    EXPECT_EQ(piece.run.piece.count, 5u);
    CommandLine join = Parse({"--join", "out.mp4", "p2.mp4", "p1.mp4", "--data", "d"});
    ASSERT_TRUE(join.error.empty()) << join.error;
    EXPECT_EQ(join.joinPath, "out.mp4");
    EXPECT_EQ(join.joinPieces, (std::vector<std::string>{"p2.mp4", "p1.mp4"}));
    EXPECT_EQ(join.dataFolder, "d");
}

TEST(CommandLine, TimesAreRoundedToTheMillisecondBeforeTheRangeIsJudged) {
    struct Rounding {
        const char* text;
        uint32_t ms;
    };
    const Rounding cases[] = {
        {"289.9995", 290000}, {"290.0004", 290000}, {"290.000", 290000}, {"0.0005", 1},
        {"0.0004", 0},        {"169.5", 169500},    {"1.2345678", 1235}, {"007", 7000},
    };
    for (const Rounding& c : cases) {
        CommandLine line = Parse({"--frames", c.text, "--out", "d"});
        ASSERT_TRUE(line.error.empty()) << c.text << ": " << line.error;
        EXPECT_EQ(line.run.stillTimesMs, std::vector<uint32_t>{c.ms}) << c.text;
    }
}

TEST(CommandLine, BenchRunsBetweenTwoTimes) {
    CommandLine whole = Parse({"--bench"});
    ASSERT_TRUE(whole.error.empty()) << whole.error;
    EXPECT_EQ(whole.run.kind, RunKind::kBench);
    EXPECT_EQ(whole.run.fromMs, 0u);
    EXPECT_EQ(whole.run.toMs, 290000u);
    EXPECT_TRUE(whole.run.jsonPath.empty());

    CommandLine part =
        Parse({"--bench", "--from", "210", "--to", "245.5", "--step", "40", "--json", "out.json"});
    ASSERT_TRUE(part.error.empty()) << part.error;
    EXPECT_EQ(part.run.fromMs, 210000u);
    EXPECT_EQ(part.run.toMs, 245500u);
    EXPECT_EQ(part.run.stepMs, 40u);
    EXPECT_EQ(part.run.jsonPath, "out.json");
}

struct BadCase {
    std::vector<const char*> args;
    const char* mentions;  // the error names this
};

TEST(CommandLine, BadLinesAreRefusedWithAReason) {
    const BadCase cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--data"}, "--data"},
        {{"--frames"}, "--frames"},
        {{"--frames", "1,2"}, "--out"},
        {{"--out", "d"}, "--frames"},
        {{"--step", "20"}, "--frames"},
        {{"--frames", "1,,2", "--out", "d"}, "''"},
        {{"--frames", "abc", "--out", "d"}, "abc"},
        {{"--frames", "-1", "--out", "d"}, "-1"},
        {{"--frames", "290.5", "--out", "d"}, "290.5"},
        {{"--frames", "1s", "--out", "d"}, "1s"},
        {{"--frames", "nan", "--out", "d"}, "nan"},
        {{"--frames", "1", "--out", "d", "--step", "0"}, "--step"},
        {{"--frames", "1", "--out", "d", "--step", "10001"}, "--step"},
        {{"--frames", "1", "--out", "d", "--step", "2.5"}, "--step"},
        {{"--frames", "1", "--out", "d", "--step"}, "--step"},
        {{"--frames", "2:1:1", "--out", "d"}, "2:1:1"},
        {{"--frames", "1:2:0", "--out", "d"}, "1:2:0"},
        {{"--frames", "1:2", "--out", "d"}, "1:2"},
        {{"--frames", "1:2:3:4", "--out", "d"}, "1:2:3:4"},
        {{"--frames", "1:300:1", "--out", "d"}, "1:300:1"},
        {{"--frames", "100", "--out", "d", "--from", "169.5"}, "before --from"},
        {{"--record"}, "--record"},
        {{"--record", ""}, "--record"},
        {{"--record", "a.mp4", "--fps", "0"}, "--fps"},
        {{"--record", "a.mp4", "--fps", "121"}, "--fps"},
        {{"--record", "a.mp4", "--fps", "29.97"}, "--fps"},
        {{"--record", "a.mp4", "--fps", "-5"}, "--fps"},
        {{"--record", "a.mp4", "--from", "171", "--to", "168"}, "--to"},
        {{"--record", "a.mp4", "--from", "170", "--to", "170"}, "--to"},
        {{"--record", "a.mp4", "--from", "290"}, "290"},
        {{"--record", "a.mp4", "--to", "291"}, "291"},
        {{"--record", "a.mp4", "--frames", "1", "--out", "d"}, "--record cannot go with --frames"},
        {{"--record", "a.mp4", "--out", "d"}, "--out"},
        {{"--record", "a.mp4", "--step", "20"}, "--step"},
        {{"--record", "a.mp4", "--start", "10"}, "--start"},
        {{"--frames", "20", "--out", "d", "--start", "10"}, "--start"},
        {{"--fps", "30"}, "--record"},
        {{"--to", "30"}, "--record"},
        {{"--from", "30"}, "--start"},
        {{"--start", "x"}, "--start"},
        {{"--start", "290"}, "290"},
        // Only plain decimals are numbers.
        {{"--frames", "0x10", "--out", "d"}, "0x10"},
        {{"--frames", " 5", "--out", "d"}, "' 5'"},
        {{"--frames", "+5", "--out", "d"}, "+5"},
        {{"--frames", "1e2", "--out", "d"}, "1e2"},
        {{"--frames", "inf", "--out", "d"}, "inf"},
        {{"--frames", "5.", "--out", "d"}, "5."},
        {{"--frames", ".5", "--out", "d"}, ".5"},
        {{"--frames", "290.0005", "--out", "d"}, "290.0005"},
        {{"--frames", "1", "--out", "d", "--step", "+20"}, "--step"},
        {{"--frames", "1", "--out", "d", "--step", " 20"}, "--step"},
        {{"--frames", "1", "--out", "d", "--step", "0x14"}, "--step"},
        // Each option once, whatever it is.
        {{"--frames", "1", "--frames", "2", "--out", "d"}, "--frames is given more than once"},
        {{"--windowed", "--windowed"}, "--windowed is given more than once"},
        {{"--data", "a", "--data", "b"}, "--data is given more than once"},
        {{"--frames", "1", "--out", "d", "--out", "e"}, "--out is given more than once"},
        // A stills run has no window to make resizable, in either order.
        {{"--windowed", "--frames", "1", "--out", "d"}, "--windowed cannot go with --frames"},
        {{"--frames", "1", "--out", "d", "--windowed"}, "--windowed cannot go with --frames"},
        {{"--frames", "1", "--out", ""}, "--out"},
        {{"--scale"}, "--scale"},
        {{"--record", "a.mp4", "--preset", "lossless"}, "'lossless'"},
        {{"--preset", "web"}, "--record"},
        {{"--jobs", "2"}, "--jobs goes with --record"},
        {{"--record", "a.mp4", "--jobs", "0"}, "'0'"},
        {{"--record", "a.mp4", "--jobs", "65"}, "'65'"},
        {{"--record", "a.mp4", "--jobs", "2", "--piece", "1/2"}, "--jobs cannot go with --piece"},
        {{"--record", "a.mp4", "--jobs", "2", "--flash-report"}, "cannot go with"},
        {{"--piece", "1/2"}, "--piece goes with --record"},
        {{"--record", "a.mp4", "--piece", "3/2"}, "'3/2'"},
        {{"--record", "a.mp4", "--piece", "0/2"}, "'0/2'"},
        {{"--record", "a.mp4", "--piece", "1/65"}, "'1/65'"},
        {{"--record", "a.mp4", "--piece", "12"}, "'12'"},
        // 1 s at 60 fps is two groups of half a second: no third piece.
        {{"--record", "a.mp4", "--from", "10", "--to", "11", "--piece", "1/3"}, "2 groups"},
        {{"--join", "a.mp4"}, "--join needs the pieces"},
        {{"--join", "a.mp4", "p1.mp4", "--fps", "30"}, "--join cannot go with --fps"},
        {{"--join", "a.mp4", "p1.mp4", "--record", "b.mp4"}, "--join cannot go with --record"},
        {{"--record", "a.mp4", "p1.mp4"}, "unknown option 'p1.mp4'"},
        {{"--flash-report", "--bench"}, "--flash-report cannot go with --bench"},
        {{"--flash-report", "--frames", "1", "--out", "d"}, "--flash-report cannot go with"},
        {{"--flash-report", "--windowed"}, "--flash-report cannot go with --windowed"},
        {{"--flash-report", "--from", "20", "--to", "10"}, "--to must come after --from"},
        {{"--fps", "30", "--bench"}, "--fps goes with --record or --flash-report"},
        {{"--record", "a.mp4", "--size", "1441x1080"}, "'1441x1080'"},
        {{"--record", "a.mp4", "--size", "318x240"}, "'318x240'"},
        {{"--record", "a.mp4", "--size", "3842x2880"}, "'3842x2880'"},
        {{"--record", "a.mp4", "--size", "1440x2882"}, "'1440x2882'"},
        {{"--record", "a.mp4", "--size", "1440*1080"}, "'1440*1080'"},
        {{"--record", "a.mp4", "--size", "x1080"}, "'x1080'"},
        {{"--record", "a.mp4", "--height", "1081"}, "'1081'"},
        {{"--record", "a.mp4", "--height", "1000"}, "'1000'"},
        {{"--record", "a.mp4", "--size", "640x480", "--scale", "2"},
         "--size cannot go with --scale"},
        {{"--record", "a.mp4", "--size", "640x480", "--height", "480"}, "cannot go with"},
        {{"--size", "640x480"}, "--size goes with --record or --frames"},
        {{"--height", "480", "--bench"}, "--height goes with --record or --frames"},
        {{"--scale", "0"}, "'0'"},
        {{"--scale", "5"}, "'5'"},
        {{"--scale", "2.0"}, "'2.0'"},
        {{"--scale", "Auto"}, "'Auto'"},
        {{"--scale", ""}, "--scale"},
        {{"--msaa"}, "--msaa"},
        {{"--msaa", "1"}, "'1'"},
        {{"--msaa", "3"}, "'3'"},
        {{"--msaa", "16"}, "'16'"},
        {{"--scale", "2", "--scale", "3"}, "--scale is given more than once"},
        {{"--bench", "--frames", "1", "--out", "d"}, "--bench cannot go with --frames"},
        {{"--bench", "--record", "a.mp4"}, "--bench cannot go with --record"},
        {{"--windowed", "--bench"}, "--windowed cannot go with --bench"},
        {{"--start", "10", "--bench"}, "--start cannot go with --bench"},
        {{"--json", "f.json"}, "--json goes with --bench"},
        {{"--bench", "--json"}, "--json"},
        {{"--bench", "--json", ""}, "--json"},
        {{"--bench", "--from", "300"}, "300"},
        {{"--bench", "--to", "x"}, "x"},
        {{"--bench", "--from", "20", "--to", "20"}, "--to must come after --from"},
        {{"--bench", "--out", "d"}, "--frames"},
    };
    for (const BadCase& c : cases) {
        CommandLine line = Parse(c.args);
        std::string joined;
        for (const char* a : c.args)
            joined += std::string(a) + " ";
        EXPECT_FALSE(line.error.empty()) << joined;
        EXPECT_NE(line.error.find(c.mentions), std::string::npos) << joined << ": " << line.error;
    }
}

// A list never holds more times than the show has milliseconds, however short
// its text: ranges are counted before they are expanded.
TEST(CommandLine, FrameListsAreBoundedByTheShowsMilliseconds) {
    auto repeated = [](const std::string& item, size_t times) {
        std::string list = item;
        for (size_t i = 1; i < times; ++i)
            list += "," + item;
        return list;
    };
    struct Case {
        std::string frames;
        size_t accepted;  // 0: refused
    };
    const Case cases[] = {
        {"0:290:0.001", 290001},
        {repeated("0:290:0.001", 2), 0},
        {repeated("0:290:0.001", 10000), 0},
        {"0:290:0.001,5", 0},
        {"5,0:290:0.001", 0},
        {"0:145:0.001,145.001:290:0.001", 290001},
        {repeated("1", 290001), 290001},
        {repeated("1", 290002), 0},
        {repeated("0:1:0.001", 300), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames.substr(0, 40));
        CommandLine line = Parse({"--frames", c.frames.c_str(), "--out", "d"});
        if (c.accepted) {
            EXPECT_EQ(line.error, "");
            EXPECT_EQ(line.run.stillTimesMs.size(), c.accepted);
        } else {
            EXPECT_EQ(line.error,
                      "--frames: more than 290001 times (one for each millisecond of the show)");
            EXPECT_LE(line.run.stillTimesMs.size(), 290001u);
        }
    }
}

// "-h, --help", "--scale N|auto": how the help shows an option's names.
std::string Term(const CommandLineOption& option) {
    std::string term;
    if (option.shortName != nullptr)
        term += std::string(option.shortName) + ", ";
    term += option.name;
    if (option.value != nullptr)
        term += std::string(" ") + option.value;
    return term;
}

// Runs of blanks and line breaks as one space, so that wrapped text compares
// with the unwrapped text it came from.
std::string Collapsed(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (blank && (out.empty() || out.back() == ' '))
            continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

TEST(CommandLine, UsageListsEveryOptionOfTheTableWithAllItsHelp) {
    const std::string usage = UsageText();
    const auto options = CommandLineOptions();
    ASSERT_FALSE(options.empty());
    for (size_t i = 0; i < options.size(); ++i) {
        // Each entry starts a line of its own, and runs to the next entry.
        const std::string term = "\n  " + Term(options[i]) + " ";
        const size_t at = usage.find(term);
        ASSERT_NE(at, std::string::npos) << Term(options[i]);
        const size_t end = i + 1 < options.size()
                               ? usage.find("\n  " + Term(options[i + 1]) + " ", at)
                               : usage.find("\n\n", at);
        ASSERT_NE(end, std::string::npos) << Term(options[i]) << " is out of the table's order";
        EXPECT_EQ(Collapsed(usage.substr(at + term.size(), end - at - term.size())),
                  options[i].help)
            << Term(options[i]);
    }
    for (const char* words : {"A:B:STEP", "default 60", "default 290", "Exit status:"})
        EXPECT_NE(usage.find(words), std::string::npos) << words;
}

TEST(CommandLine, UsageFitsEightyColumns) {
    const std::string usage = UsageText();
    size_t start = 0, lines = 0;
    while (start < usage.size()) {
        const size_t end = usage.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the last line is not ended";
        EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
        start = end + 1;
        ++lines;
    }
    EXPECT_GT(lines, CommandLineOptions().size());
}

TEST(CommandLine, EveryOptionOfTheTableIsKnownByEachOfItsNames) {
    for (const CommandLineOption& option : CommandLineOptions()) {
        for (const char* name : {option.name, option.shortName}) {
            if (name == nullptr)
                continue;
            CommandLine line = option.value != nullptr ? Parse({name, "x"}) : Parse({name});
            EXPECT_EQ(line.error.find("unknown option"), std::string::npos)
                << name << ": " << line.error;
        }
    }
}

}  // namespace
