// The lines that say what an option chose (--scale auto, --msaa), a recording
// that --mute leaves silent, and the progress on the way to a later start: the
// program run as users run it, headless.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <regex>
#include <string>

#include "tests/support/program_runner.h"
#include "tests/support/recording_parts.h"
#include "tests/support/video_file.h"

namespace {

using test_support::Outcome;
using test_support::ProgramPath;
using test_support::ReadAll;
using test_support::RunProgram;

const char* const kHeadless = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";

struct SaidCase {
    const char* name;
    const char* options;
    // A line the run must print, or (when empty) none that names a choice.
    const char* said;
};

void PrintTo(const SaidCase& c, std::ostream* out) {
    *out << c.name;
}

// llvmpipe offers 4 samples per pixel at most.
const SaidCase kSaidCases[] = {
    {"Plain", "", ""},
    {"ScaleGiven", "--scale 2", ""},
    {"ScaleAutoWithoutAWindow", "--scale auto",
     "lockstep: display: drawing at 1 x 640 x 480: nothing to fit without a window\n"},
    {"SamplesAsAsked", "--msaa 4", "lockstep: OpenGL: drawing with 4 samples per pixel\n"},
    {"SamplesFallingBack", "--msaa 8",
     "lockstep: OpenGL: 8 samples per pixel asked for, the driver offers 4 at most: drawing "
     "with 4\n"},
};

class SaidOnce : public testing::TestWithParam<SaidCase> {};

TEST_P(SaidOnce, WhatTheOptionChose) {
    const SaidCase& c = GetParam();
    TemporaryFolder folder;
    Outcome o = RunProgram(kHeadless, std::string(c.options) + " --frames 0 --out stills", 300);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string said = c.said;
    if (said.empty()) {
        EXPECT_EQ(o.err.find("drawing"), std::string::npos) << o.err;
        return;
    }
    const size_t at = o.err.find(said);
    ASSERT_NE(at, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(said, at + 1), std::string::npos) << "said once: " << o.err;
}

INSTANTIATE_TEST_SUITE_P(Options, SaidOnce, testing::ValuesIn(kSaidCases),
                         [](const testing::TestParamInfo<SaidCase>& info) {
                             return std::string(info.param.name);
                         });

// On screen --scale auto fits the display: the line names the scale and the
// display, and the scale is the largest whose picture fits it.
TEST(ScaleAuto, OnScreenNamesWhatItFits) {
    TemporaryFolder folder;
    const std::string command = "exec env " + std::string(kHeadless) + " '" + ProgramPath() +
                                "' --scale auto --mute 2>program.err >program.out";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // The line comes with the display's set-up; the run is ended once it is
    // there (or after two minutes without it, so that the suite goes on).
    const std::regex line(
        "lockstep: display: drawing at ([1-4]) x 640 x 480 to fit ([0-9]+) x ([0-9]+)\n");
    std::smatch m;
    std::string err;
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 1200 && !ended && !std::regex_search(err, m, line); ++i) {
        usleep(100 * 1000);
        err = ReadAll("program.err");
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    err = ReadAll("program.err");
    ASSERT_TRUE(std::regex_search(err, m, line)) << err;
    const int scale = std::stoi(m[1].str());
    const int width = std::stoi(m[2].str()), height = std::stoi(m[3].str());
    EXPECT_LE(scale * 640, width);
    EXPECT_LE(scale * 480, height);
    EXPECT_TRUE(scale == 4 || (scale + 1) * 640 > width || (scale + 1) * 480 > height)
        << "a larger scale fits " << width << " x " << height;
}

// How many streams of a kind a video file has.
int StreamsOf(const std::string& path, AVMediaType type) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    int count = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        count += format->streams[i]->codecpar->codec_type == type;
    avformat_close_input(&format);
    return count;
}

TEST(MutedRecording, HasNoSoundStream) {
    TemporaryFolder folder;
    struct Run {
        const char* path;
        const char* options;
        int soundStreams;
    };
    for (const Run& run :
         {Run{"plain.mp4", "--to 0.2", 1}, Run{"muted.mp4", "--to 0.2 --mute", 0}}) {
        SCOPED_TRACE(run.options);
        Outcome o =
            RunProgram(kHeadless, std::string("--record ") + run.path + " " + run.options, 300);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(StreamsOf(run.path, AVMEDIA_TYPE_VIDEO), 1);
        EXPECT_EQ(StreamsOf(run.path, AVMEDIA_TYPE_AUDIO), run.soundStreams);
    }
}

// The way to a later start counts show time reached, not frames (most are
// only updated, thousands a second), and says a time left.
TEST(LaterStartProgress, CountsShowTimeReached) {
    TemporaryFolder folder;
    Outcome o = RunProgram(kHeadless, "--record later.mp4 --from 100 --to 100.1", 300);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::regex catchUp(
        "lockstep: reaching the start +[0-9]+%, show time [0-9.]+ s of 100.00 s reached, "
        "[0-9]+:[0-9]{2} left\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(o.err, m, catchUp)) << o.err;
    EXPECT_EQ(m.str().find("fps"), std::string::npos);
    for (const char* reached :
         {"show time 10.00 s of 100.00 s reached", "show time 90.00 s of 100.00 s reached"})
        EXPECT_NE(o.err.find(reached), std::string::npos) << o.err;
}

}  // namespace
