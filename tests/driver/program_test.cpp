// The show's program run as users run it, without a display or a sound card:
// start-up failures exit non-zero with one line, stills are written as PNGs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/display/recording_parts.h"
#include "tests/driver/program_run.h"

namespace {

namespace fs = std::filesystem;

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
    for (const char* name : {"frame_000001000.png", "frame_000100000.png", "frame_000169500.png",
                             "frame_000289000.png"})
        EXPECT_TRUE(IsRgbPng640x480("stills/" + std::string(name))) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator("stills"), fs::directory_iterator{}), 4);
    EXPECT_NE(o.err.find("frame_000169500.png"), std::string::npos) << "progress on stderr";
    EXPECT_EQ(Lines(ReadAll("log.txt")), 10);
}

}  // namespace
