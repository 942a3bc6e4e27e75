#include <gtest/gtest.h>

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
    EXPECT_FALSE(line.run.mute);
    EXPECT_FALSE(line.run.stills);
    EXPECT_TRUE(line.dataFolder.empty());
}

TEST(CommandLine, PlainOptions) {
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_TRUE(Parse({"--version"}).version);
    EXPECT_TRUE(Parse({"--windowed"}).run.windowed);
    EXPECT_TRUE(Parse({"--mute"}).run.mute);
    EXPECT_EQ(Parse({"--data", "/some/where"}).dataFolder, "/some/where");
}

TEST(CommandLine, FramesInSecondsBecomeMilliseconds) {
    CommandLine line = Parse({"--frames", "1,100,169.5,289", "--out", "stills"});
    ASSERT_TRUE(line.error.empty()) << line.error;
    EXPECT_TRUE(line.run.stills);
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

TEST(CommandLine, UsageNamesEveryOption) {
    std::string usage = UsageText();
    for (const char* option :
         {"--help", "--version", "--windowed", "--data", "--frames", "--out", "--step"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
