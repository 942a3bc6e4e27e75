// What the program writes, under the faults a careful user and a hostile
// neighbour bring: a full disk, a size limit, a link planted where a file will
// be, a name another run is writing, a signal at any moment. Each ends with
// one line naming the cause, and nothing broken is left under any name.
#include <gtest/gtest.h>

#include <png.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/output_file.h"
#include "tests/support/program_runner.h"
#include "tests/support/recording_parts.h"
#include "tests/support/video_file.h"

namespace {

namespace fs = std::filesystem;

using test_support::Lines;
using test_support::Outcome;
using test_support::ReadAll;
using test_support::RunProgram;
using test_support::StartProgram;
using test_support::WaitForProgram;

const char* const kHeadless = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";
const std::vector<std::string> kHeadlessSettings = {"SDL_VIDEODRIVER=offscreen",
                                                    "SDL_AUDIODRIVER=dummy"};
const char* const kKept = "another's file, which must keep its bytes";

// A file of someone else's that a planted link points at.
void MakeTarget() {
    std::ofstream("target") << kKept;
}

std::vector<std::string> PartialFiles(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".part" || entry.path().filename() == ".lockstep-probe")
            found.push_back(entry.path().string());
    return found;
}

bool DecodesAsPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

const char* SignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

TEST(OutputFile, RefusesNamesItWouldWriteThroughOrOver) {
    TemporaryFolder folder;
    MakeTarget();
    fs::create_directory("folder");
    fs::create_symlink("target", "link.png");
    fs::create_symlink("target", "planted.png.part");
    struct Case {
        const char* name;
        std::string reason;
    };
    const Case cases[] = {
        {"folder", "is a folder"},
        {"link.png", "is a symbolic link; nothing is written through it or in its place"},
        {"planted.png", "another test run is writing planted.png (planted.png.part exists)"},
        {"missing/a.png", "cannot create missing/a.png.part: No such file or directory"},
        {"/proc/self/a.png", "cannot create /proc/self/a.png.part: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputFile file;
        std::string error;
        EXPECT_FALSE(file.Create(c.name, "test run", &error));
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(ReadAll("target"), kKept);
    EXPECT_EQ(PartialFiles("."), std::vector<std::string>{"./planted.png.part"});
}

TEST(OutputFile, IsRenamedOnlyWhenCompleteAndRemovedOnAnyFailure) {
    TemporaryFolder folder;
    std::ofstream("old.txt") << "before";
    // A size limit stands in for a full disk; the signal it sends is ignored,
    // as the program ignores it, so the write fails instead.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    struct Case {
        const char* name;
        size_t bytes;
        std::function<void()> meanwhile;
        std::string reason;  // empty: written
    };
    const Case cases[] = {
        {"old.txt", 100, nullptr, ""},
        {"big.txt", 5000, nullptr, "cannot write big.txt.part: File too large"},
        {"late", 10, [] { fs::create_directory("late"); },
         "is a folder; the file would need its name"},
        {"moved.txt", 10, [] { fs::remove("moved.txt.part"); },
         "cannot rename moved.txt.part to moved.txt: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.Create(c.name, "test run", &error)) << error;
        rlimit limit{}, saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        limit = saved;
        limit.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool wrote = file.Write(std::string(c.bytes, 'x').data(), c.bytes);
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(wrote, c.bytes <= 1000);
        if (c.meanwhile)
            c.meanwhile();
        EXPECT_EQ(file.Commit(&error), c.reason.empty());
        EXPECT_EQ(error, c.reason);
        EXPECT_FALSE(fs::exists(std::string(c.name) + ".part"));
        if (c.reason.empty()) {
            EXPECT_EQ(ReadAll(c.name), std::string(c.bytes, 'x'));
        } else if (!fs::is_directory(c.name)) {
            EXPECT_FALSE(fs::exists(c.name));
        }
    }
    sigaction(SIGXFSZ, &before, nullptr);
}

// Every output refuses a name it cannot write before the show is loaded (no
// log.txt): one line, status 1, nothing made, no link followed.
TEST(OutputFaults, UnusableNamesAreRefusedBeforeAnyFrame) {
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* arguments;
        const char* says;
    };
    const Case cases[] = {
        {"RecordingOntoAFolder", [] { fs::create_directory("show.mp4"); },
         "--record show.mp4 --to 1", "show.mp4: is a folder"},
        {"RecordingOntoALink", [] { fs::create_symlink("target", "show.mp4"); },
         "--record show.mp4 --to 1", "show.mp4: is a symbolic link"},
        {"RecordingOverAPlantedPart", [] { fs::create_symlink("target", "show.mp4.part"); },
         "--record show.mp4 --to 1",
         "show.mp4: another recording is writing show.mp4 (show.mp4.part exists)"},
        {"RecordingIntoWav", nullptr, "--record show.wav --to 1",
         "show.wav: a wav file (WAV / WAVE (Waveform Audio)) cannot hold h264 video"},
        {"StillsWithAPlantedProbe",
         [] {
             fs::create_directory("stills");
             fs::create_symlink("../target", "stills/.lockstep-probe");
         },
         "--frames 1 --out stills",
         "stills: cannot take the stills: cannot create "
         ".lockstep-probe: File exists"},
        {"StillOntoAFolder", [] { fs::create_directories("stills/frame_000001000.png"); },
         "--frames 1 --out stills", "frame_000001000.png: is a folder"},
        {"StillOntoALink",
         [] {
             fs::create_directory("stills");
             fs::create_symlink("../target", "stills/frame_000001000.png");
         },
         "--frames 0,1 --out stills", "frame_000001000.png: is a symbolic link"},
        {"StillAnotherRunWrites",
         [] {
             fs::create_directory("stills");
             fs::create_symlink("../target", "stills/frame_000001000.png.part");
         },
         "--frames 1 --out stills", "frame_000001000.png: another stills run is writing it"},
        {"JsonOntoAFolder", [] { fs::create_directory("bench.json"); },
         "--bench --to 1 --json bench.json", "bench.json: is a folder"},
        {"JsonInAMissingFolder", nullptr, "--bench --to 1 --json missing/bench.json",
         "cannot create missing/bench.json.part: No such file or directory"},
        {"JsonOverAPlantedPart", [] { fs::create_symlink("target", "bench.json.part"); },
         "--bench --to 1 --json bench.json", "another bench is writing bench.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        MakeTarget();
        if (c.plant)
            c.plant();
        const auto before = PartialFiles(".");
        Outcome o = RunProgram(kHeadless, c.arguments);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(Lines(o.err), 1) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(o.err.rfind("lockstep: ", 0), 0u) << o.err;
        EXPECT_FALSE(fs::exists("log.txt")) << "nothing was loaded";
        EXPECT_EQ(ReadAll("target"), kKept);
        EXPECT_EQ(PartialFiles("."), before);
        EXPECT_FALSE(fs::exists("show.wav"));
        EXPECT_FALSE(fs::exists("stills/frame_000000000.png"));
    }
}

// The disk fills while stills are written (a small tmpfs where this test may
// mount one, and a file-size limit everywhere): each still that does not fit
// says why on a line of its own, and every still left decodes.
TEST(OutputFaults, StillsOnAFullDiskLeaveOnlyWholePictures) {
    TemporaryFolder folder;
    fs::create_directory("small");
    const bool mounted = mount("tmpfs", "small", "tmpfs", 0, "size=300k") == 0;
    struct Case {
        const char* name;
        const char* out;
        const char* wrapper;
        const char* reason;
    };
    std::vector<Case> cases = {{"SizeLimit", "limited", "prlimit --fsize=40000", "File too large"}};
    if (mounted)
        cases.push_back({"FullTmpfs", "small/stills", "", "No space left on device"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0 to 31 s: stills from 1 kB to 214 kB, 1.6 MB in all.
        Outcome o = RunProgram(kHeadless, std::string("--frames 0:31:1 --step 1000 --out ") + c.out,
                               120, c.wrapper);
        EXPECT_EQ(o.status, 1) << o.err;
        int written = 0, pictures = 0;
        for (const auto& entry : fs::directory_iterator(c.out)) {
            ++pictures;
            EXPECT_TRUE(DecodesAsPng(entry.path().string())) << entry.path();
        }
        EXPECT_TRUE(PartialFiles(c.out).empty());
        std::istringstream lines(o.err);
        int failed = 0;
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.rfind("lockstep: ", 0), 0u) << line;
            written += line.find(": written (") != std::string::npos;
            failed += line.find(c.reason) != std::string::npos;
        }
        EXPECT_EQ(pictures, written);
        EXPECT_GT(failed, 0) << o.err;
        EXPECT_EQ(written + failed, 32) << o.err;
        EXPECT_NE(o.err.find(std::to_string(failed) + " of 32 frames were not written"),
                  std::string::npos)
            << o.err;
    }
    if (mounted)
        umount("small");
}

// Two recordings to one name: the second refuses at once, the first is whole.
TEST(OutputFaults, TwoRecordingsToOneNameLeaveTheFirstWhole) {
    TemporaryFolder folder;
    const pid_t first =
        StartProgram(kHeadlessSettings, {"--record", "same.mp4", "--fps", "10", "--to", "3"});
    ASSERT_GT(first, 0);
    for (int i = 0; i < 600 && !fs::exists("same.mp4.part"); ++i)
        usleep(10 * 1000);
    ASSERT_TRUE(fs::exists("same.mp4.part"));
    fs::create_directory("second");
    fs::current_path("second");
    Outcome second = RunProgram(kHeadless, "--record ../same.mp4 --fps 10 --to 3");
    fs::current_path("..");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err,
              "lockstep: ../same.mp4: another recording is writing ../same.mp4 "
              "(../same.mp4.part exists)\n");
    EXPECT_EQ(WaitForProgram(first), 0) << ReadAll("program.err");
    test_support::VideoFile video = test_support::ReadVideoFile("same.mp4");
    ASSERT_TRUE(video.error.empty()) << video.error;
    EXPECT_EQ(video.frames.size(), 30u);
    EXPECT_EQ(video.audioCodec, "aac");
    EXPECT_FALSE(fs::exists("same.mp4.part"));
}

// A reader that goes away, as head(1) does once it has its first bytes, ends
// the run like an interruption: the outputs' temporary files are removed, so
// the next run of the same names is not refused as "another is writing".
TEST(OutputFaults, AReaderThatGoesAwayLeavesNothingBehind) {
    const std::string program = test_support::ProgramPath();
    TemporaryFolder folder;
    const std::string command = std::string("timeout -s KILL 120 env ") + kHeadless + " '" +
                                program + "' --bench --from 100 --to 110 --json bench.json" +
                                " 2>&1 | head -c 1 >/dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_TRUE(PartialFiles(".").empty());
    EXPECT_FALSE(fs::exists("bench.json"));
}

// A signal at any moment of any run: before the program's first instruction,
// while the show loads, and in the middle of its frames. The run ends with
// 128 + the signal and one line saying so, and leaves no file half written.
TEST(OutputFaults, SignalsEndEveryRunWithTheirStatusAndNothingLeft) {
    enum class Moment { AtStart, Loading, MidRun };
    struct Mode {
        const char* name;
        std::vector<std::string> arguments;
        const char* line;      // how the one line begins
        const char* midRun;    // what stderr or a file shows once frames run
        const char* leftover;  // the finished file that must not appear
    };
    const Mode modes[] = {
        {"Stills",
         {"--frames", "0:290:1", "--out", "stills"},
         "lockstep: stills: interrupted by ",
         "written (",
         ""},
        {"Recording",
         {"--record", "show.mp4", "--fps", "10", "--jobs", "1"},
         "lockstep: show.mp4: interrupted by ",
         "",
         "show.mp4"},
        // In several processes: mid-run once the pieces run (the whole file
        // is written only at the end); their folder goes too.
        {"RecordingInPieces",
         {"--record", "show.mp4", "--fps", "10", "--jobs", "3"},
         "lockstep: show.mp4: interrupted by ",
         "frames in 3 processes",
         "show.mp4"},
        {"Bench",
         {"--bench", "--json", "bench.json"},
         "lockstep: bench: interrupted by ",
         "show time",
         "bench.json"},
        {"OnScreen", {"--mute"}, "lockstep: show: interrupted by ", "", ""},
    };
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    int turn = 0;
    for (const Mode& mode : modes)
        for (Moment moment : {Moment::AtStart, Moment::Loading, Moment::MidRun}) {
            const int signal = signals[turn++ % 3];
            SCOPED_TRACE(std::string(mode.name) + " " + std::to_string(int(moment)) + " " +
                         SignalName(signal));
            TemporaryFolder folder;
            const pid_t pid = StartProgram(kHeadlessSettings, mode.arguments,
                                           moment == Moment::AtStart ? signal : 0);
            ASSERT_GT(pid, 0);
            // Loading: the display set-up has begun. Mid-run: frames are made
            // (the recording's file holds its first frames, the show on screen
            // has finished its set-up).
            auto reached = [&] {
                if (moment == Moment::Loading)
                    return Lines(ReadAll("log.txt")) >= 1;
                if (*mode.midRun)
                    return ReadAll("program.err").find(mode.midRun) != std::string::npos;
                std::error_code ec;
                if (*mode.leftover)
                    return fs::file_size("show.mp4.part", ec) > 0 && !ec;
                return Lines(ReadAll("log.txt")) == 10;
            };
            if (moment != Moment::AtStart) {
                for (int i = 0; i < 6000 && !reached(); ++i)
                    usleep(1000);
                EXPECT_TRUE(reached());
                kill(pid, signal);
            }
            EXPECT_EQ(WaitForProgram(pid), 128 + signal);
            const std::string err = ReadAll("program.err");
            ASSERT_FALSE(err.empty());
            const size_t last = err.rfind('\n', err.size() - 2) + 1;  // npos + 1: from 0
            const std::string says = std::string(mode.line) + SignalName(signal);
            EXPECT_EQ(err.compare(last, says.size(), says), 0) << err;
            EXPECT_EQ(err.find(mode.line), last) << "one line, the last:\n" << err;
            EXPECT_EQ(err.find("frames were not written"), std::string::npos) << err;
            EXPECT_TRUE(PartialFiles(".").empty());
            if (*mode.leftover) {
                EXPECT_FALSE(fs::exists(mode.leftover));
                for (const auto& entry : fs::directory_iterator("."))
                    EXPECT_NE(entry.path().filename().string().rfind(
                                  std::string(mode.leftover) + ".pieces-", 0),
                              0u)
                        << entry.path();
            }
            if (fs::exists("stills")) {
                for (const auto& entry : fs::directory_iterator("stills"))
                    EXPECT_TRUE(DecodesAsPng(entry.path().string())) << entry.path();
            }
        }
}

}  // namespace
