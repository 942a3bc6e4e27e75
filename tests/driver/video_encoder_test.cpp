// The video file writer on its own: what it refuses, and that what it writes is
// read back as it was given.
#include "driver/video_encoder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cmath>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/recording_parts.h"
#include "tests/support/video_file.h"

namespace {

namespace fs = std::filesystem;

// A file for the encoder, made as a recording makes its own.
int MakeFile(const char* path) {
    return open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

TEST(VideoEncoder, RefusesWhatItCannotWriteBeforeWritingAByte) {
    TemporaryFolder folder;
    struct Case {
        const char* name;  // chooses the container
        const char* videoEncoder;
        const char* audioEncoder;
        const char* reason;
    };
    const Case cases[] = {
        {"a.mp4", "no_such_video_encoder", "aac", "no_such_video_encoder"},
        {"a.mp4", "libx264", "no_such_audio_encoder", "no_such_audio_encoder"},
        {"a.wav", "libx264", "aac", "a wav file (WAV / WAVE (Waveform Audio)) cannot hold h264"},
        {"a.webm", "libx264", "aac", "cannot hold h264 video; name the file .mp4, .mkv or .mov"},
        {"a.m3u8", "libx264", "aac",
         "a hls file (Apple HTTP Live Streaming) is written as files of its own, not one"},
        {"a.jpg", "libx264", "aac", "a image2 file (image2 sequence) is written as files of its"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const int fd = MakeFile("a.part");
        ASSERT_GE(fd, 0);
        VideoEncoderSettings settings;
        settings.fd = fd;
        settings.containerName = c.name;
        settings.preset.videoEncoder = c.videoEncoder;
        settings.preset.audioEncoder = c.audioEncoder;
        VideoEncoder encoder;
        std::string error;
        EXPECT_FALSE(encoder.Open(settings, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        encoder.Close();
        close(fd);
        EXPECT_EQ(fs::file_size("a.part"), 0u);
    }
}

// The index goes to the front by reading the file back through the same
// descriptor: a file of the same name elsewhere is never what is read.
TEST(VideoEncoder, MovesTheIndexToTheFrontThroughItsOwnFile) {
    TemporaryFolder folder;
    fs::create_directories("elsewhere");
    const int fd = MakeFile("elsewhere/clip.part");
    ASSERT_GE(fd, 0);
    VideoEncoderSettings settings;
    settings.fd = fd;
    settings.containerName = "clip.mp4";  // no such file here, nor ever made
    settings.framesPerSecond = 10;
    VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.Open(settings, &error)) << error;
    std::vector<uint8_t> grey(32 * 16 * 3, 128);
    std::vector<float> quiet(441, 0.0f);
    for (int f = 0; f < 5; ++f) {
        ASSERT_TRUE(encoder.AddFrame(grey.data(), 32, 16, &error)) << error;
        ASSERT_TRUE(encoder.AddSound(quiet.data(), quiet.data(), 441, &error)) << error;
    }
    ASSERT_TRUE(encoder.Finish(&error)) << error;
    close(fd);
    EXPECT_FALSE(fs::exists("clip.mp4"));
    std::ifstream in("elsewhere/clip.part", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t moov = bytes.find("moov"), mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    EXPECT_LT(moov, mdat) << "the index is at the front";
    EXPECT_EQ(test_support::ReadVideoFile("elsewhere/clip.part").frames.size(), 5u);
}

TEST(VideoEncoder, WritesFramesAndSoundThatReadBack) {
    TemporaryFolder folder;
    const int fd = MakeFile("clip.part");
    ASSERT_GE(fd, 0);
    VideoEncoderSettings settings;
    settings.fd = fd;  // the container comes from the final name
    settings.containerName = "clip.mp4";
    settings.framesPerSecond = 10;
    settings.sampleRate = 44100;  // the tone's samples below are counted at it
    VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.Open(settings, &error)) << error;

    std::vector<uint8_t> odd(31 * 16 * 3, 0);
    EXPECT_FALSE(encoder.AddFrame(odd.data(), 31, 16, &error));
    EXPECT_NE(error.find("even"), std::string::npos) << error;
    encoder.Close();

    ASSERT_TRUE(encoder.Open(settings, &error)) << error;
    // Left half red, right half a grey ramp by frame; the sound a 441 Hz tone.
    const int w = 64, h = 48, frames = 12;
    std::vector<float> left(4410), right(4410);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = 0.5f * std::sin(float(i) * 2.0f * 3.14159265f / 100.0f);
    for (int f = 0; f < frames; ++f) {
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
                const uint8_t grey = uint8_t(20 * f);
                p[0] = x < w / 2 ? 200 : grey;
                p[1] = x < w / 2 ? 30 : grey;
                p[2] = x < w / 2 ? 30 : grey;
            }
        ASSERT_TRUE(encoder.AddFrame(rgb.data(), w, h, &error)) << error;
        ASSERT_TRUE(encoder.AddSound(left.data(), right.data(), 4410, &error)) << error;
    }
    EXPECT_FALSE(encoder.AddFrame(odd.data(), 32, 16, &error)) << "another size";
    ASSERT_TRUE(encoder.Finish(&error)) << error;
    close(fd);

    test_support::VideoFile video = test_support::ReadVideoFile("clip.part");
    ASSERT_TRUE(video.error.empty()) << video.error;
    EXPECT_EQ(video.videoCodec, "h264");
    EXPECT_EQ(video.audioCodec, "aac");
    EXPECT_EQ(video.width, w);
    EXPECT_EQ(video.height, h);
    ASSERT_EQ(video.frames.size(), size_t(frames));
    EXPECT_NEAR(video.soundStreamSeconds, 1.2, 0.001);
    EXPECT_NEAR(video.SoundRms(), 0.5 / std::sqrt(2.0), 0.05);
    for (int f = 0; f < frames; ++f) {
        const uint8_t* red = &video.frames[size_t(f)][(size_t(24) * w + 8) * 3];
        const uint8_t* grey = &video.frames[size_t(f)][(size_t(24) * w + 56) * 3];
        EXPECT_NEAR(red[0], 200, 6) << f;
        EXPECT_NEAR(red[1], 30, 6) << f;
        EXPECT_NEAR(grey[0], 20 * f, 6) << f;
        EXPECT_NEAR(grey[2], 20 * f, 6) << f;
    }
}

// Each preset's streams as a player finds them, from frames and a tone made
// here: the codecs and profiles, the sound at 48 kHz, key frames every half
// second where the preset has groups, and the master's pixels and samples
// exactly as they went in.
TEST(VideoEncoder, EachPresetWritesTheStreamsItNames) {
    TemporaryFolder folder;
    struct Case {
        const char* preset;
        const char* path;
        const char* videoCodec;
        const char* pixelFormat;
        const char* videoProfile;
        const char* audioCodec;
        const char* container;
        bool lossless;
    };
    const Case cases[] = {
        {"web", "web.mp4", "h264", "yuv420p", "High", "aac", "mov", false},
        {"party", "party.mov", "h264", "yuv420p", "High", "aac", "mov", false},
        {"master", "master.mkv", "ffv1", "bgr0", "", "flac", "matroska", true},
    };
    const int w = 64, h = 48, fps = 10, frames = 20, samples = 4800;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        const int fd = MakeFile(c.path);
        ASSERT_GE(fd, 0);
        VideoEncoderSettings settings;
        settings.fd = fd;
        settings.containerName = c.path;
        settings.framesPerSecond = fps;
        settings.preset = *FindEncodingPreset(c.preset);
        VideoEncoder encoder;
        std::string error;
        ASSERT_TRUE(encoder.Open(settings, &error)) << error;
        std::vector<std::vector<uint8_t>> pictures;
        std::vector<float> left(samples), right(samples);
        for (int f = 0; f < frames; ++f) {
            // Noise that no encoder keeps exactly unless it is lossless, moving a
            // pixel a frame, so that nothing but the groups asks for key frames.
            std::vector<uint8_t> rgb(size_t(w) * h * 3);
            for (size_t i = 0; i < rgb.size(); ++i)
                rgb[i] = uint8_t(((i + size_t(f) * 3) * 2654435761u) >> 13);
            for (int i = 0; i < samples; ++i) {
                // Whole steps of 1/32768, so that 16-bit FLAC keeps them exactly.
                left[size_t(i)] = float(std::lround(12000 * std::sin(i * 0.05))) / 32768.0f;
                right[size_t(i)] = -left[size_t(i)];
            }
            ASSERT_TRUE(encoder.AddFrame(rgb.data(), w, h, &error)) << error;
            ASSERT_TRUE(encoder.AddSound(left.data(), right.data(), samples, &error)) << error;
            pictures.push_back(std::move(rgb));
        }
        ASSERT_TRUE(encoder.Finish(&error)) << error;
        close(fd);

        test_support::VideoFile video = test_support::ReadVideoFile(c.path);
        ASSERT_TRUE(video.error.empty()) << video.error;
        EXPECT_EQ(video.videoCodec, c.videoCodec);
        EXPECT_EQ(video.pixelFormat, c.pixelFormat);
        EXPECT_EQ(video.videoProfile, c.videoProfile);
        EXPECT_EQ(video.audioCodec, c.audioCodec);
        EXPECT_NE(video.container.find(c.container), std::string::npos) << video.container;
        EXPECT_EQ(video.sampleRate, 48000);
        if (std::string(c.audioCodec) == "aac") {
            EXPECT_EQ(video.audioProfile, "LC");
        }
        ASSERT_EQ(video.frames.size(), size_t(frames));
        if (!c.lossless) {
            // Half a second at 10 frames a second: a key frame at least every 5.
            ASSERT_FALSE(video.keyFrames.empty());
            EXPECT_EQ(video.keyFrames.front(), 0u);
            for (size_t i = 1; i < video.keyFrames.size(); ++i)
                EXPECT_LE(video.keyFrames[i] - video.keyFrames[i - 1], 5u);
            EXPECT_LE(video.frames.size() - video.keyFrames.back(), 5u);
            continue;
        }
        for (int f = 0; f < frames; ++f)
            EXPECT_TRUE(video.frames[size_t(f)] == pictures[size_t(f)]) << "frame " << f;
        ASSERT_EQ(video.left.size(), size_t(frames) * samples);
        size_t differ = 0;
        for (size_t i = 0; i < video.left.size(); ++i)
            differ += video.left[i] != left[i % samples] || video.right[i] != right[i % samples];
        EXPECT_EQ(differ, 0u) << "samples that are not the ones given";
    }
}

}  // namespace
