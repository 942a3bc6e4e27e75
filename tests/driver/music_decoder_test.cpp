// The music as a recording decodes it: sample n of what LAME was given comes out
// as sample n, whether or not the file carries the Info/LAME tag that tells the
// encoder's delay. A file that cannot be read says why; music shorter than the
// show is said once, in a recording and on screen.
#include "driver/music_decoder.h"

#include <gtest/gtest.h>
#include <lame/lame.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "driver/short_music.h"
#include "platform/files.h"
#include "platform/fmod.h"
#include "platform/report.h"
#include "tests/support/program_runner.h"
#include "tests/support/recording_parts.h"

namespace {

constexpr int kRate = 44100;

void Quiet(const char*, va_list) {}

// Silence with one short loud click whose peak is at sample peakAt, encoded as
// the show's content encodes its music, with or without the tag frame.
void WriteClick(const std::string& path, int peakAt, bool tag) {
    std::vector<float> left(kRate), right(kRate);
    for (int i = -8; i <= 8; ++i) {
        const float v = 0.9f * std::cos(float(i) * 3.14159265f / 16.0f);
        left[size_t(peakAt + i)] = v;
        right[size_t(peakAt + i)] = v;
    }
    lame_global_flags* f = lame_init();
    ASSERT_NE(f, nullptr);
    lame_set_errorf(f, Quiet);
    lame_set_debugf(f, Quiet);
    lame_set_msgf(f, Quiet);
    lame_set_num_channels(f, 2);
    lame_set_in_samplerate(f, kRate);
    lame_set_out_samplerate(f, kRate);
    lame_set_VBR(f, vbr_off);
    lame_set_brate(f, 160);
    lame_set_bWriteVbrTag(f, tag ? 1 : 0);
    lame_set_write_id3tag_automatic(f, 0);
    ASSERT_GE(lame_init_params(f), 0);
    std::vector<unsigned char> mp3(kRate * 2), out;
    int bytes = lame_encode_buffer_ieee_float(f, left.data(), right.data(), kRate, mp3.data(),
                                              int(mp3.size()));
    ASSERT_GE(bytes, 0);
    out.insert(out.end(), mp3.begin(), mp3.begin() + bytes);
    bytes = lame_encode_flush(f, mp3.data(), int(mp3.size()));
    ASSERT_GE(bytes, 0);
    out.insert(out.end(), mp3.begin(), mp3.begin() + bytes);
    if (tag) {
        // LAME leaves room for the tag in the first frame and fills it in last.
        std::vector<unsigned char> frame(4096);
        const size_t n = lame_get_lametag_frame(f, frame.data(), frame.size());
        ASSERT_GT(n, 0u);
        ASSERT_LE(n, out.size());
        std::copy(frame.begin(), frame.begin() + std::ptrdiff_t(n), out.begin());
    }
    lame_close(f);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
}

int PeakOf(const std::vector<float>& samples) {
    size_t best = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > std::fabs(samples[best]))
            best = i;
    return int(best);
}

// At the file's own rate and resampled to a recording's 48 kHz: the click lands
// on the sample of its own time at either rate.
TEST(MusicDecoder, SampleNComesOutAsSampleNWithOrWithoutTheTag) {
    TemporaryFolder folder;
    for (bool tag : {false, true})
        for (int rate : {kRate, 48000}) {
            SCOPED_TRACE(tag ? "tagged" : "untagged");
            SCOPED_TRACE(rate);
            WriteClick("click.mp3", 10000, tag);
            const int peak = int(std::lround(10000.0 * rate / kRate));  // 10884 at 48 kHz
            MusicDecoder music;
            std::string error;
            ASSERT_TRUE(music.Open("click.mp3", rate, &error)) << error;
            std::vector<float> left, right;
            ASSERT_TRUE(music.Read(rate / 2, &left, &right, &error)) << error;
            EXPECT_EQ(music.TaggedDelay(), tag);
            // Within a few samples: layer III smears a click over its neighbours,
            // but the delays to account for are 1105 samples.
            EXPECT_NEAR(PeakOf(left), peak, 4);
            EXPECT_NEAR(PeakOf(right), peak, 4);
            EXPECT_GT(std::fabs(left[size_t(peak)]), 0.5f);

            // Skipping lands on the same samples as reading through them.
            MusicDecoder skipped;
            ASSERT_TRUE(skipped.Open("click.mp3", rate, &error)) << error;
            ASSERT_TRUE(skipped.Skip(peak - 10, &error)) << error;
            std::vector<float> l2, r2;
            ASSERT_TRUE(skipped.Read(20, &l2, &r2, &error)) << error;
            EXPECT_EQ(l2, std::vector<float>(left.begin() + peak - 10, left.begin() + peak + 10));
        }
}

TEST(MusicDecoder, PastTheEndIsSilenceAndBadFilesSayWhy) {
    TemporaryFolder folder;
    WriteClick("click.mp3", 100, false);
    MusicDecoder music;
    std::string error;
    ASSERT_TRUE(music.Open("click.mp3", kRate, &error)) << error;
    ASSERT_TRUE(music.Skip(kRate + 5000, &error)) << error;  // beyond the second it holds
    std::vector<float> left, right;
    ASSERT_TRUE(music.Read(1000, &left, &right, &error)) << error;
    EXPECT_EQ(left, std::vector<float>(1000, 0.0f));
    EXPECT_EQ(right.size(), 1000u);

    MusicDecoder missing;
    EXPECT_FALSE(missing.Open("no_such.mp3", kRate, &error));
    EXPECT_FALSE(error.empty());
    std::FILE* f = std::fopen("noise.mp3", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not an MP3 file at all", f);
    std::fclose(f);
    MusicDecoder bad;
    error.clear();
    EXPECT_FALSE(bad.Open("noise.mp3", kRate, &error));
    EXPECT_FALSE(error.empty());
}

// What stands where the music should be is said as it is, not in the
// decoder's words ("Invalid argument" for an empty file).
TEST(MusicDecoder, MusicThatCannotBeReadSaysWhy) {
    TemporaryFolder folder;
    std::fclose(std::fopen("empty.mp3", "wb"));
    std::filesystem::create_directory("folder.mp3");
    std::filesystem::create_symlink("loop.mp3", "loop.mp3");
    const struct {
        const char* path;
        const char* error;
    } cases[] = {
        {"empty.mp3", "empty (0 bytes): no music in it"},
        {"folder.mp3", "cannot be opened: a folder, not a file"},
        {"loop.mp3", "cannot be opened: Too many levels of symbolic links"},
        {"missing.mp3", "cannot be opened: No such file or directory"},
    };
    for (const auto& c : cases) {
        MusicDecoder music;
        std::string error;
        EXPECT_FALSE(music.Open(c.path, kRate, &error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
}

// Music that ends before the show is said once, with its length, whether the
// end is met by the frames of a recording or by a start past it; music of the
// length asked for is not.
TEST(MusicDecoder, RecordingPastTheEndOfTheMusicSaysItsLengthOnce) {
    namespace fs = std::filesystem;
    const fs::path shown = fs::absolute(platform::DataFolder());
    TemporaryFolder folder;
    const fs::path data = "short_data";
    fs::create_directories(data);
    for (const auto& entry : fs::directory_iterator(shown))
        if (entry.path().filename() != "muzik")
            fs::create_directory_symlink(fs::absolute(entry.path()),
                                         data / entry.path().filename());
    fs::create_directories(data / "muzik");
    WriteClick((data / "muzik" / "turb.mp3").string(), 100, true);  // one second
    const std::string music = fs::absolute(data / "muzik" / "turb.mp3").lexically_normal().string();
    const std::string said = "lockstep: " + music +
                             ": warning: the music lasts only 1.00 s of the show's 290 s; the "
                             "rest is silent\n";
    const struct {
        const char* range;
        bool short_;
    } cases[] = {
        {"--from 0 --to 2", true}, {"--from 1.5 --to 2", true}, {"--from 0 --to 0.9", false}};
    for (const auto& c : cases) {
        test_support::Outcome o = test_support::RunProgram(
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy",
            "--data short_data --record show.mp4 --fps 10 " + std::string(c.range));
        EXPECT_EQ(o.status, 0) << c.range << o.err;
        const size_t at = o.err.find(said);
        EXPECT_EQ(at != std::string::npos, c.short_) << c.range << o.err;
        if (at != std::string::npos) {
            EXPECT_EQ(o.err.find(said, at + 1), std::string::npos) << "said once: " << o.err;
        }
        EXPECT_TRUE(fs::exists("show.mp4")) << "the recording is made all the same";
        fs::remove("show.mp4");
    }
}

TEST(ShortMusic, EndsEarlyOnlyBeyondAPositionsRounding) {
    const struct {
        int64_t endMs;
        uint32_t untilMs;
        bool early;
    } cases[] = {
        {1000, 290000, true},    {289940, 290000, true}, {289960, 290000, false},
        {290000, 290000, false}, {2000, 2000, false},    {0, 100, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MusicEndsEarly(c.endMs, c.untilMs), c.early) << c.endMs << " " << c.untilMs;
}

// On screen the music plays on the sound device; once it has ended by itself
// before the show, one line says so with its length. Polled, not timed: the
// dummy device plays in real time and the wait ends as soon as it has.
TEST(ShortMusic, AnEndOnScreenIsSaidOnceWithTheLength) {
    TemporaryFolder folder;
    WriteClick("short.mp3", 100, true);  // one second
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
    ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg("short.mp3", 0);
    ASSERT_NE(stream, nullptr);
    const std::string path = platform::FileSubject("short.mp3");
    testing::internal::CaptureStderr();
    CheckMusicEnd(stream, "short.mp3");
    const std::string beforePlaying = testing::internal::GetCapturedStderr();
    ASSERT_GE(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
    testing::internal::CaptureStderr();
    int endMs = 0;
    for (int wait = 0; wait < 2000 && !platform::MusicEnded(stream, &endMs); ++wait) {
        CheckMusicEnd(stream, "short.mp3");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int frame = 0; frame < 3; ++frame)
        CheckMusicEnd(stream, "short.mp3");
    const std::string err = testing::internal::GetCapturedStderr();
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
    EXPECT_EQ(beforePlaying, "");
    EXPECT_NEAR(endMs, 1000, 30);
    char line[512];
    std::snprintf(line, sizeof line,
                  "lockstep: %s: warning: the music lasts only %.2f s of the show's 290 s; the "
                  "rest is silent\n",
                  path.c_str(), endMs / 1000.0);
    EXPECT_EQ(err, line);
}

}  // namespace
