// The show's program run as users run it, without a display or a sound card:
// start-up failures exit non-zero with one line, stills are written as PNGs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "tests/support/program_runner.h"
#include "tests/support/recording_parts.h"
#include "tests/support/video_file.h"

namespace {

namespace fs = std::filesystem;

using test_support::Lines;
using test_support::Outcome;
using test_support::ProgramPath;
using test_support::ReadAll;
using test_support::RunProgram;
using test_support::StartProgram;

const char* const kHeadless = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";

TEST(Program, HelpAndVersion) {
    TemporaryFolder folder;
    Outcome help = RunProgram(kHeadless, "--help");
    EXPECT_EQ(help.status, 0);
    // What the program prints is the table's help (command_line_test reads the
    // table against it).
    EXPECT_EQ(help.out, UsageText());
    for (const CommandLineOption& option : CommandLineOptions())
        EXPECT_NE(help.out.find(option.name), std::string::npos) << option.name;
    for (const char* named : {"-h,", "$LOCKSTEP_DATA", "Exit status", "640 x 480", "Alt+Enter"})
        EXPECT_NE(help.out.find(named), std::string::npos) << named;
    Outcome shortHelp = RunProgram(kHeadless, "-h");
    EXPECT_EQ(shortHelp.status, 0);
    EXPECT_EQ(shortHelp.out, help.out);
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
    EXPECT_NE(o.err.find("--mute"), std::string::npos) << "the way round it: " << o.err;
    EXPECT_FALSE(fs::exists("log.txt")) << "no display set-up without sound";
}

TEST(Program, NoDisplayExitsWithOneLineNamingTheHeadlessWay) {
    TemporaryFolder folder;
    // Nothing names a video driver and there is no desktop session: SDL would
    // quietly take its off-screen driver.
    Outcome o = RunProgram("-u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy",
                           "", 60);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("no display"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("--frames"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists("log.txt")) << "nothing set up for nobody";
}

TEST(Program, MuteRunsWithoutASoundDevice) {
    TemporaryFolder folder;
    const pid_t pid =
        StartProgram({"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=no_such_driver"}, {"--mute"});
    ASSERT_GT(pid, 0);
    // Once the display set-up has written its ten lines the show is running;
    // a termination request then ends it as the end of a session would, with
    // 128 + SIGTERM. Both
    // waits are bounded like every program run here, so a run that never gets
    // going or never ends fails instead of holding the suite.
    int status = 0;
    bool ended = false, running = false;
    for (int i = 0; i < 1200 && !running && !ended; ++i) {
        running = Lines(ReadAll("log.txt")) == 10;
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!running && !ended)
            usleep(100 * 1000);
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 1200 && !ended; ++i) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            usleep(100 * 1000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(running) << ReadAll("program.err");
    EXPECT_TRUE(ended) << "still running after the termination request";
    // Ended by the request, not by the show: its status says which signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    const std::string err = ReadAll("program.err");
    EXPECT_EQ(Lines(err), 1) << "no sound device is no failure with --mute: " << err;
    EXPECT_EQ(err.rfind("lockstep: show: interrupted by SIGTERM at ", 0), 0u) << err;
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
    fs::create_symlink("loop", "loop");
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
        {"", "--data loop", "lockstep: " + here + "/loop: Too many levels of symbolic links\n"},
        {"LOCKSTEP_DATA=missing", "",
         "lockstep: " + here + "/missing: no such data folder (named by $LOCKSTEP_DATA)\n"},
        {"LOCKSTEP_DATA=foreign", "--frames 1 --out stills",
         "lockstep: " + here +
             "/foreign: holds none of the show's files (such as muzik/turb.mp3 or "
             "sync/sync.dat) (named by $LOCKSTEP_DATA)\n"},
        {"LOCKSTEP_DATA=loop", "",
         "lockstep: " + here +
             "/loop: Too many levels of symbolic links (named by $LOCKSTEP_DATA)\n"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Root reads a folder whatever its mode says: a locked one is refused only
    // for other users.
    if (geteuid() != 0) {
        fs::create_directories("locked/muzik");
        std::ofstream("locked/muzik/turb.mp3") << "music";
        fs::permissions("locked", fs::perms::none);
        all.push_back({"", "--data locked",
                       "lockstep: " + here +
                           "/locked: cannot read the show's files in it: Permission denied\n"});
    }
    for (const Case& c : all) {
        Outcome o = RunProgram(std::string(kHeadless) + " " + c.environment, c.arguments);
        EXPECT_EQ(o.status, 1) << c.arguments << c.environment;
        EXPECT_EQ(o.err, c.line) << c.arguments << c.environment;
        EXPECT_FALSE(fs::exists("log.txt")) << "no display set-up";
    }
    if (fs::exists("locked"))
        fs::permissions("locked", fs::perms::owner_all);  // so that the folder can be removed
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

// One number of the JSON object that follows "name": "<part>" in text.
double PartField(const std::string& text, const std::string& part, const std::string& field) {
    std::smatch m;
    std::regex object("\\{\"name\": \"" + part + "\"[^}]*\"" + field + "\": ([-0-9.e+]+)");
    return std::regex_search(text, m, object) ? std::stod(m[1].str()) : -1.0;
}

TEST(Program, BenchReportsEachPartItTimed) {
    TemporaryFolder folder;
    // Five frames of the letters and five of the title, across the cut between
    // them.
    Outcome o = RunProgram(kHeadless, "--bench --from 30.9 --to 31.1 --json bench.json", 600);
    ASSERT_NE(o.status, 137) << "not finished after 10 minutes:\n" << o.err;
    ASSERT_EQ(o.status, 0) << o.err;
    std::string json = ReadAll("bench.json");
    for (const char* field :
         {"\"threads\"", "\"load_ms\"", "\"peak_rss_mb\"", "\"calibration\"", "\"parts\""})
        EXPECT_NE(json.find(field), std::string::npos) << field << " missing from " << json;
    for (const char* part : {"letters", "title"}) {
        EXPECT_EQ(PartField(json, part, "frames"), 5) << part << ": " << json;
        // Both parts draw and fill the screen, so every count is above zero.
        for (const char* field : {"median_ms", "draws", "fse", "floor_ms", "ratio"})
            EXPECT_GT(PartField(json, part, field), 0) << part << " " << field << ": " << json;
        EXPECT_NE(o.out.find(std::string("\n") + part + " "), std::string::npos) << o.out;
    }
    EXPECT_EQ(json.find("psycho"), std::string::npos) << "a part that did not run is not listed";
}

// One number of the JSON's top level or of its first calibration round.
double TopField(const std::string& text, const std::string& field) {
    std::smatch m;
    std::regex number("\"" + field + "\": ([-0-9.e+]+)");
    return std::regex_search(text, m, number) ? std::stod(m[1].str()) : -1.0;
}

// The bench draws at the size it is asked for: twice the scale shades four
// times the fragments, in the calibration and in the show's own frames alike.
TEST(Program, BenchDrawsAtTheScaleAskedFor) {
    TemporaryFolder folder;
    std::string json[2];
    for (int scale : {1, 2}) {
        const std::string name = "bench" + std::to_string(scale) + ".json";
        Outcome o = RunProgram(
            kHeadless,
            "--bench --from 30.9 --to 31.0 --scale " + std::to_string(scale) + " --json " + name,
            600);
        ASSERT_NE(o.status, 137) << "not finished after 10 minutes:\n" << o.err;
        ASSERT_EQ(o.status, 0) << o.err;
        json[scale - 1] = ReadAll(name);
        for (const char* axis : {"scale_x", "scale_y"})
            EXPECT_EQ(TopField(json[scale - 1], axis), scale) << json[scale - 1];
        const std::string k = std::to_string(scale);
        EXPECT_NE(o.out.find("scale " + k + " x " + k + ","), std::string::npos) << o.out;
    }
    const double screen =
        TopField(json[1], "screen_fragments") / TopField(json[0], "screen_fragments");
    EXPECT_NEAR(screen, 4.0, 0.1) << json[0] << json[1];
    // The counter counts blocks of pixels, so a frame's edges weigh a little
    // less at the larger scale.
    const double letters =
        PartField(json[1], "letters", "fragments") / PartField(json[0], "letters", "fragments");
    EXPECT_GT(letters, 3.5) << json[0] << json[1];
    EXPECT_LT(letters, 4.5) << json[0] << json[1];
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

// A second of the show in each preset, as a player reads it back: the streams
// the preset names, every frame, and the music at 48 kHz for the whole second.
TEST(Program, EachPresetRecordsTheStreamsItNames) {
    TemporaryFolder folder;
    struct Case {
        const char* arguments;
        const char* path;
        const char* videoCodec;
        const char* audioCodec;
        const char* container;
        int width, height;
    };
    const Case cases[] = {
        {"", "web.mp4", "h264", "aac", "mp4", 640, 480},
        {"--preset master", "master.mkv", "ffv1", "flac", "matroska", 640, 480},
        {"--preset party", "party.mp4", "h264", "aac", "mp4", 1440, 1080},
        {"--size 960x720", "sized.mov", "h264", "aac", "mov", 960, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome o = RunProgram(
            kHeadless, std::string("--record ") + c.path + " --from 100 --to 101 " + c.arguments,
            600);
        ASSERT_EQ(o.status, 0) << o.err;
        test_support::VideoFile video = test_support::ReadVideoFile(c.path);
        ASSERT_TRUE(video.error.empty()) << video.error;
        EXPECT_EQ(video.videoCodec, c.videoCodec);
        EXPECT_EQ(video.audioCodec, c.audioCodec);
        EXPECT_NE(video.container.find(c.container), std::string::npos) << video.container;
        EXPECT_EQ(video.width, c.width);
        EXPECT_EQ(video.height, c.height);
        EXPECT_EQ(video.frames.size(), 60u);
        EXPECT_EQ(video.sampleRate, 48000);
        // Matroska gives no stream length, but FLAC decodes to the samples given.
        if (video.audioCodec == "flac")
            EXPECT_EQ(video.left.size(), 48000u);
        else
            EXPECT_NEAR(video.soundStreamSeconds, 1.0, 0.001);
        EXPECT_GT(video.SoundRms(), 0.01) << "the music, not silence";
    }
}

// A name the preset cannot write is refused before the show is brought to its
// start: no progress, no file under either name.
TEST(Program, AFileThePresetCannotWriteIsRefusedAtOnce) {
    TemporaryFolder folder;
    Outcome o = RunProgram(kHeadless, "--record show.mp4 --preset master --from 100 --to 101");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("the master preset writes .mkv files, not .mp4"), std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists("show.mp4"));
    EXPECT_FALSE(fs::exists("show.mp4.part"));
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

// A PNG as 8-bit RGB rows; empty when it cannot be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

Picture ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture p;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return p;
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return Picture{};
    }
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    return p;
}

// Each k x k block of pixels averaged into one.
Picture BoxDownsample(const Picture& p, int k) {
    Picture out;
    out.width = p.width / k;
    out.height = p.height / k;
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < k; ++dy)
                    for (int dx = 0; dx < k; ++dx)
                        sum += p.At(x * k + dx, y * k + dy)[c];
                out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + c] =
                    static_cast<uint8_t>((sum + k * k / 2) / (k * k));
            }
    return out;
}

bool Dark(const Picture& p, int x, int y) {
    const uint8_t* c = p.At(x, y);
    return std::max({c[0], c[1], c[2]}) <= 8;
}

TEST(Program, ScaledAndMultisampledStillsMatchThePlainOne) {
    TemporaryFolder folder;
    // 169.5 s: the lattice's wipe band with the tunnel showing through its
    // stencil band. The same frames in every run (a step that lands on it).
    struct Run {
        const char* name;
        const char* options;
        int scale;
    };
    const Run runs[] = {{"plain", "", 1}, {"scaled", "--scale 2", 2}, {"smooth", "--msaa 4", 1}};
    Picture pictures[3];
    for (int i = 0; i < 3; ++i) {
        const std::string out = std::string(runs[i].name);
        Outcome o = RunProgram(
            kHeadless, std::string(runs[i].options) + " --frames 169.5 --step 8475 --out " + out,
            600);
        ASSERT_EQ(o.status, 0) << runs[i].name << ": " << o.err;
        pictures[i] = ReadPng(out + "/frame_000169500.png");
        ASSERT_EQ(pictures[i].width, 640 * runs[i].scale) << runs[i].name;
        ASSERT_EQ(pictures[i].height, 480 * runs[i].scale) << runs[i].name;
    }
    const Picture& plain = pictures[0];
    const Picture compared[2] = {BoxDownsample(pictures[1], 2), pictures[2]};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(runs[i + 1].name);
        const Picture& p = compared[i];
        double difference[3] = {0, 0, 0};
        for (size_t j = 0; j < p.rgb.size(); ++j)
            difference[j % 3] += std::abs(static_cast<int>(p.rgb[j]) - plain.rgb[j]);
        for (double& d : difference)
            EXPECT_LT(d / (640.0 * 480.0), 3.0) << "mean difference per channel";
        // Nothing of the tunnel right of the stencil band's edge: the band is
        // opaque black there (the top row, which the band's edge crosses in
        // the middle of its pixels, is left out: multisampling covers it by
        // half). Where exactly the edge falls is the lattice test's.
        for (int y = 1; y < 480; ++y)
            for (int x = 320; x <= 360; ++x)
                ASSERT_TRUE(Dark(p, x, y)) << "band not black at " << x << ", " << y;
    }
}

}  // namespace
