// A recording rendered by several processes at once (--jobs) and pieces
// rendered apart (--piece, here through GNU parallel on the local host) joined
// with --join, held against a single process's recording of the same range:
// every frame at its time, with the same picture, and the sound sample for
// sample. A range across the flash at 31 s, where the title's noise draws from
// the random sequence every frame, so that a piece that reached its start
// another way than the whole recording shows it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/recording_parts.h"
#include "tests/support/video_file.h"

namespace {

using test_support::Outcome;
using test_support::RunProgram;
using test_support::VideoFile;

const char* const kHeadless = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2";
const std::string kRange = " --from 30 --to 32 --size 320x240";

VideoFile Read(const std::string& path) {
    VideoFile video = test_support::ReadVideoFile(path);
    EXPECT_TRUE(video.error.empty()) << video.error;
    return video;
}

// The frames' times and the sound are the single recording's exactly.
void ExpectSameTimesAndSound(const VideoFile& joined, const VideoFile& single) {
    ASSERT_EQ(joined.frames.size(), 120u);
    ASSERT_EQ(single.frames.size(), 120u);
    EXPECT_EQ(joined.frameSeconds, single.frameSeconds);
    EXPECT_EQ(joined.soundStreamSeconds, single.soundStreamSeconds);
    ASSERT_EQ(joined.left.size(), single.left.size());
    EXPECT_TRUE(joined.left == single.left && joined.right == single.right) << "the sound differs";
    EXPECT_GT(joined.SoundRms(), 0.01) << "the music, not silence";
    ASSERT_EQ(joined.chapters.size(), single.chapters.size());
    for (size_t i = 0; i < joined.chapters.size(); ++i)
        EXPECT_EQ(joined.chapters[i].title, single.chapters[i].title);
}

// No file of the recording is left beside it: neither it, nor its temporary
// name, nor the pieces' folder.
std::vector<std::string> LeftOf(const std::string& name) {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind(name, 0) == 0)
            left.push_back(entry.path().filename().string());
    return left;
}

// The progress line counts the frames the pieces have made as they go, not
// only the pieces that have ended (30, 30 and 60 frames).
bool CountsFramesWithinPieces(const std::string& err) {
    const std::string mark = "lockstep: recording ";
    for (size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1)) {
        long done = -1, total = -1;
        const size_t comma = err.find(", ", at);
        if (comma == std::string::npos ||
            std::sscanf(err.c_str() + comma, ", %ld of %ld frames", &done, &total) != 2)
            continue;
        if (total == 120 && done % 30 != 0)
            return true;
    }
    return false;
}

TEST(RecordJobs, JoinedPiecesAreTheSingleRecording) {
    TemporaryFolder folder;
    struct Case {
        const char* preset;
        const char* ending;
        bool lossless;
    };
    // The lossless frames, which the lossy ones are held against.
    std::vector<std::vector<uint8_t>> lossless;
    for (const Case& c : {Case{"master", ".mkv", true}, Case{"web", ".mp4", false}}) {
        SCOPED_TRACE(c.preset);
        const std::string preset = std::string(" --preset ") + c.preset;
        const std::string single = std::string("single") + c.ending;
        const std::string joined = std::string("joined") + c.ending;
        Outcome one = RunProgram(kHeadless, "--record " + single + preset + kRange + " --jobs 1");
        ASSERT_EQ(one.status, 0) << one.err;
        Outcome three = RunProgram(kHeadless, "--record " + joined + preset + kRange + " --jobs 3");
        ASSERT_EQ(three.status, 0) << three.err;
        EXPECT_NE(three.err.find("written (120 frames from 3 processes)"), std::string::npos)
            << three.err;
        EXPECT_TRUE(LeftOf(joined + ".").empty());
        EXPECT_TRUE(CountsFramesWithinPieces(three.err)) << three.err;
        const VideoFile a = Read(joined), b = Read(single);
        ExpectSameTimesAndSound(a, b);
        if (a.frames.size() != b.frames.size())
            continue;
        if (c.lossless) {
            for (size_t i = 0; i < a.frames.size(); ++i)
                EXPECT_TRUE(a.frames[i] == b.frames[i]) << "frame " << i << ": the pictures differ";
            lossless = b.frames;
            continue;
        }
        // Two encodings of the same pictures, held against the lossless ones:
        // the joined file is as near them as the single one, frame for frame
        // within what two encoders' choices make (an intra frame where the
        // other has a predicted one: a few decibels), and over the range
        // within one.
        ASSERT_EQ(lossless.size(), a.frames.size());
        double joinedSum = 0, singleSum = 0;
        for (size_t i = 0; i < a.frames.size(); ++i) {
            const double joinedPsnr = test_support::Psnr(a.frames[i], lossless[i]);
            const double singlePsnr = test_support::Psnr(b.frames[i], lossless[i]);
            EXPECT_GT(joinedPsnr, singlePsnr - 6.0) << "frame " << i;
            joinedSum += joinedPsnr;
            singleSum += singlePsnr;
        }
        EXPECT_GT(joinedSum / a.frames.size(), singleSum / b.frames.size() - 1.0)
            << "mean " << joinedSum / a.frames.size() << " dB against "
            << singleSum / b.frames.size() << " dB";
        // Each piece starts a closed group of its own: 4 groups of 30 frames
        // in pieces of 30, 30 and 60.
        if (c.lossless)
            continue;
        for (size_t start : {0u, 30u, 60u}) {
            EXPECT_NE(std::find(a.keyFrames.begin(), a.keyFrames.end(), start), a.keyFrames.end())
                << start;
        }
    }
}

TEST(RecordJobs, PiecesFromParallelJoinAndABadSetIsRefused) {
    TemporaryFolder folder;
    const std::string args = " --preset master" + kRange;
    Outcome single = RunProgram(kHeadless, "--record single.mkv" + args + " --jobs 1");
    ASSERT_EQ(single.status, 0) << single.err;
    // As the README's recipe has it, with the local host alone. parallel hands
    // its command to a shell of its own, so the program's path is quoted once
    // for that shell inside the quotes for this one (a folder may have a space).
    const std::string parallel =
        "env " + std::string(kHeadless) + " parallel -S : --return piece-{}.mkv --cleanup '\"" +
        test_support::ProgramPath() + "\"' --record piece-{}.mkv --piece " + "{}/3" + args +
        " ::: 1 2 3 >parallel.out 2>&1";
    ASSERT_EQ(std::system(parallel.c_str()), 0) << test_support::ReadAll("parallel.out");
    Outcome joined = RunProgram("", "--join joined.mkv piece-3.mkv piece-1.mkv piece-2.mkv");
    ASSERT_EQ(joined.status, 0) << joined.err;
    const VideoFile a = Read("joined.mkv"), b = Read("single.mkv");
    ExpectSameTimesAndSound(a, b);
    EXPECT_TRUE(a.frames == b.frames) << "the pictures differ";

    // A piece of another cut of the same range, and one cut short.
    Outcome other = RunProgram(kHeadless, "--record other.mkv --piece 2/2" + args);
    ASSERT_EQ(other.status, 0) << other.err;
    std::filesystem::copy_file("piece-2.mkv", "short.mkv");
    std::filesystem::resize_file("short.mkv", std::filesystem::file_size("piece-2.mkv") * 2 / 3);
    const struct {
        const char* pieces;
        const char* line;
    } cases[] = {
        {"piece-1.mkv piece-3.mkv", "lockstep: bad.mkv: piece 2 of 3 is missing"},
        {"piece-1.mkv piece-2.mkv piece-1.mkv", "lockstep: piece-1.mkv: is piece 1 of 3, as"},
        {"piece-1.mkv other.mkv piece-3.mkv", "lockstep: other.mkv: is a piece of another"},
        {"piece-1.mkv single.mkv piece-3.mkv", "lockstep: single.mkv: is not a piece"},
        {"piece-1.mkv short.mkv piece-3.mkv", "lockstep: short.mkv: holds "},
        {"piece-1.mkv parallel.out piece-3.mkv", "lockstep: parallel.out: cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pieces);
        Outcome bad = RunProgram("", std::string("--join bad.mkv ") + c.pieces);
        EXPECT_EQ(bad.status, 1);
        EXPECT_EQ(bad.err.rfind(c.line, 0), 0u) << bad.err;
        EXPECT_EQ(test_support::Lines(bad.err), 1) << bad.err;
        EXPECT_TRUE(LeftOf("bad.mkv").empty());
    }
}

// Whether a process of the program still has this folder's pieces.
bool PieceProcessLeft(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string line = test_support::ReadAll(entry.path().string() + "/cmdline");
        if (line.find(folder) != std::string::npos && line.find("--piece") != std::string::npos)
            return true;
    }
    return false;
}

TEST(RecordJobs, AnInterruptEndsEveryPieceAndLeavesNothing) {
    TemporaryFolder folder;
    const pid_t pid = test_support::StartProgram(
        {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "LP_NUM_THREADS=2"},
        {"--record", "cut.mkv", "--preset", "master", "--from", "30", "--size", "320x240", "--jobs",
         "3"});
    ASSERT_GT(pid, 0);
    // Until the pieces are being written.
    bool writing = false;
    for (int i = 0; i < 600 && !writing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const std::string& name : LeftOf("cut.mkv.pieces-"))
            for (const auto& entry : std::filesystem::directory_iterator(name))
                writing = writing || std::filesystem::file_size(entry.path()) > 0;
    }
    ASSERT_TRUE(writing) << test_support::ReadAll("program.err");
    kill(pid, SIGINT);
    // The pieces would need minutes to the show's end: only ending them ends
    // the run within the wait.
    EXPECT_EQ(test_support::WaitForProgram(pid, 60), 130);
    const std::string err = test_support::ReadAll("program.err");
    EXPECT_NE(err.find("lockstep: cut.mkv: interrupted by SIGINT; not written"), std::string::npos)
        << err;
    EXPECT_TRUE(LeftOf("cut.mkv").empty());
    EXPECT_FALSE(PieceProcessLeft(folder.path()));
}

}  // namespace
