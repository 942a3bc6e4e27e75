// The show's program run as users run it, without a display or a sound card:
// start-up failures exit non-zero with one line, stills are written as PNGs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/recording_parts.h"

namespace {

namespace fs = std::filesystem;

// The program beside the tests' folder of the build.
std::string ProgramPath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = '\0';
    return (fs::path(self).parent_path().parent_path() / "lockstep").string();
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program in the current folder with extra environment and arguments.
// A run that has not ended after limitS seconds is killed (status 137), so that a
// frame that never finishes fails the test instead of holding the whole suite.
Outcome RunProgram(const std::string& environment, const std::string& arguments, int limitS = 120) {
    std::string program = ProgramPath();
    EXPECT_TRUE(fs::exists(program)) << program << " is not built";
    std::string command = "timeout -s KILL " + std::to_string(limitS) + " env " + environment +
                          " '" + program + "' " + arguments + " >program.out 2>program.err";
    int raw = std::system(command.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = ReadAll("program.out");
    o.err = ReadAll("program.err");
    return o;
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

const char* const kHeadless = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";

TEST(Program, HelpAndVersion) {
    TemporaryFolder folder;
    Outcome help = RunProgram(kHeadless, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--frames"), std::string::npos);
    Outcome version = RunProgram(kHeadless, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("lockstep ", 0), 0u) << version.out;
}

TEST(Program, BadCommandLineExitsWithOneLine) {
    TemporaryFolder folder;
    Outcome o = RunProgram(kHeadless, "--frames 1,2");
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("--out"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists("log.txt")) << "nothing started";
}

TEST(Program, NoSoundDeviceExitsNonZeroWithOneLine) {
    TemporaryFolder folder;
    // SDL's own "disk" driver is refused unless named, so this name finds no device.
    Outcome o = RunProgram("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=no_such_driver", "");
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("sound"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists("log.txt")) << "no display set-up without sound";
}

TEST(Program, NoMusicStreamExitsNonZeroWithOneLine) {
    TemporaryFolder folder;
    fs::create_directories("empty_data");
    Outcome o = RunProgram(kHeadless, "--data empty_data");
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("turb.mp3"), std::string::npos) << o.err;
}

bool IsRgbPng640x480(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[26] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto be32 = [&](int at) {
        return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) |
               (uint32_t(head[at + 2]) << 8) | head[at + 3];
    };
    return in && std::equal(signature, signature + 8, head) &&
           std::string(reinterpret_cast<char*>(head + 12), 4) == "IHDR" && be32(16) == 640 &&
           be32(20) == 480 && head[24] == 8 && head[25] == 2;  // 8 bits, RGB
}

TEST(Program, StillsWithoutDisplayWriteFourPngs) {
    TemporaryFolder folder;
    // A long step keeps the run short on a software rasteriser; every frame on
    // the way is still updated and rendered.
    Outcome o = RunProgram(kHeadless, "--frames 1,100,169.5,289 --out stills --step 10000", 600);
    ASSERT_NE(o.status, 137) << "not finished after 10 minutes:\n" << o.err;
    EXPECT_EQ(o.status, 0) << o.err;
    for (const char* name :
         {"frame_1000.png", "frame_100000.png", "frame_169500.png", "frame_289000.png"})
        EXPECT_TRUE(IsRgbPng640x480("stills/" + std::string(name))) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator("stills"), fs::directory_iterator{}), 4);
    EXPECT_NE(o.err.find("frame_169500.png"), std::string::npos) << "progress on stderr";
    EXPECT_EQ(Lines(ReadAll("log.txt")), 10);
}

}  // namespace
