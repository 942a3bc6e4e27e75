// The show's program run as users run it, without a display or a sound card:
// start-up failures exit non-zero with one line, stills are written as PNGs.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/program_runner.h"
#include "tests/support/recording_parts.h"

namespace {

namespace fs = std::filesystem;

using test_support::Lines;
using test_support::Outcome;
using test_support::ReadAll;
using test_support::RunProgram;

const char* const kHeadless = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";

TEST(Program, HelpAndVersion) {
    TemporaryFolder folder;
    Outcome help = RunProgram(kHeadless, "--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--frames", "--record", "--fps", "--from", "--to", "--start"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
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
    fs::create_directories("quiet_data/sync");
    std::ofstream("quiet_data/sync/sync.dat") << "1000 0\n0 0\n";
    Outcome o = RunProgram(kHeadless, "--data quiet_data");
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("/quiet_data/muzik/turb.mp3: no music stream"), std::string::npos)
        << o.err;
}

// A data folder that cannot be the show's is refused before anything starts,
// with one line naming the folder's resolved path, however it was named.
TEST(Program, UnusableDataFolderIsRefusedUpFront) {
    TemporaryFolder folder;
    fs::create_directories("foreign/pictures");
    std::ofstream("foreign/pictures/holiday.jpg") << "not the show's";
    std::ofstream("plain_file") << "a file, not a folder";
    const std::string here = fs::current_path().string();
    struct Case {
        const char* environment;
        const char* arguments;
        std::string line;
    };
    const Case cases[] = {
        {"", "--data missing", "lockstep: " + here + "/missing: no such data folder\n"},
        {"", "--data plain_file",
         "lockstep: " + here + "/plain_file: not a folder; the show's data must be one\n"},
        {"", "--data foreign",
         "lockstep: " + here +
             "/foreign: holds none of the show's files (such as muzik/turb.mp3 or "
             "sync/sync.dat)\n"},
        {"LOCKSTEP_DATA=missing", "", "lockstep: " + here + "/missing: no such data folder\n"},
        {"LOCKSTEP_DATA=foreign", "--frames 1 --out stills",
         "lockstep: " + here +
             "/foreign: holds none of the show's files (such as muzik/turb.mp3 or "
             "sync/sync.dat)\n"},
    };
    for (const Case& c : cases) {
        Outcome o = RunProgram(std::string(kHeadless) + " " + c.environment, c.arguments);
        EXPECT_EQ(o.status, 1) << c.arguments << c.environment;
        EXPECT_EQ(o.err, c.line) << c.arguments << c.environment;
        EXPECT_FALSE(fs::exists("log.txt")) << "no display set-up";
    }
}

TEST(Program, StillsFolderThatCannotTakeFilesIsFoundBeforeTheFirstFrame) {
    TemporaryFolder folder;
    std::ofstream("taken") << "a file where the folder would be";
    struct Case {
        const char* out;
        const char* says;
    };
    // /proc/self is a folder that takes no new file, not even from root.
    const Case cases[] = {{"taken", "/taken: cannot be made as the folder for the stills"},
                          {"taken/deeper", "/taken/deeper: cannot be made as the folder"},
                          {"/proc/self", "/proc/self: cannot take the stills: "}};
    for (const Case& c : cases) {
        Outcome o = RunProgram(kHeadless, std::string("--frames 1 --out ") + c.out);
        EXPECT_EQ(o.status, 1) << c.out;
        EXPECT_EQ(Lines(o.err), 1) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(o.err.rfind("lockstep: /", 0), 0u) << o.err;
        EXPECT_FALSE(fs::exists("log.txt")) << "no frame was made";
    }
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

// A recording that cannot be written fails before anything is loaded: no
// window, no display set-up (no log.txt), one line naming the file.
TEST(Program, RecordingToAnUnwritablePathFailsAtOnce) {
    TemporaryFolder folder;
    Outcome o = RunProgram(kHeadless, "--record no_such_folder/show.mp4");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("no_such_folder/show.mp4.part"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists("log.txt"));
}

// The disk fills half way through (a file size limit stands in for it): the
// run stops with one line and leaves nothing under either name.
TEST(Program, RecordingThatFailsHalfWayLeavesNoFile) {
    TemporaryFolder folder;
    // A size limit makes the kernel send SIGXFSZ; ignored (and so ignored in the
    // program too), the write fails with EFBIG as on a full disk instead.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    // The title's flickering grain makes megabytes of 5 s at 25 fps; the encoder
    // and the file's buffer hold back far less, so the limit is met half way.
    Outcome o = RunProgram(kHeadless, "--record show.mp4 --fps 25 --from 31 --to 36", 600,
                           "prlimit --fsize=100000");
    sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("show.mp4.part: cannot write to the file: File too large"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("cannot create"), std::string::npos) << "the file was made first";
    // One line says so, after the progress lines: the last.
    const size_t lastLine = o.err.rfind('\n', o.err.size() - 2);
    EXPECT_NE(o.err.find("File too large", lastLine == std::string::npos ? 0 : lastLine),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists("show.mp4"));
    EXPECT_FALSE(fs::exists("show.mp4.part"));
}

}  // namespace
