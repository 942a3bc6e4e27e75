// The video file writer on its own: what it refuses, and that what it writes is
// read back as it was given.
#include "driver/video_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "tests/support/recording_parts.h"
#include "tests/support/video_file.h"

namespace {

namespace fs = std::filesystem;

TEST(VideoEncoder, RefusesWhatItCannotWriteBeforeMakingAFile) {
    TemporaryFolder folder;
    struct Case {
        const char* path;
        const char* videoEncoder;
        const char* audioEncoder;
        const char* reason;
    };
    const Case cases[] = {
        {"a.mp4", "no_such_video_encoder", "aac", "no_such_video_encoder"},
        {"a.mp4", "libx264", "no_such_audio_encoder", "no_such_audio_encoder"},
        {"no_such_folder/a.mp4", "libx264", "aac", "cannot create the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        VideoEncoderSettings settings;
        settings.path = c.path;
        settings.containerName = c.path;
        settings.preset.videoEncoder = c.videoEncoder;
        settings.preset.audioEncoder = c.audioEncoder;
        VideoEncoder encoder;
        std::string error;
        EXPECT_FALSE(encoder.Open(settings, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(c.path));
    }
}

TEST(VideoEncoder, WritesFramesAndSoundThatReadBack) {
    TemporaryFolder folder;
    VideoEncoderSettings settings;
    settings.path = "clip.part";  // the container comes from the final name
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
        VideoEncoderSettings settings;
        settings.path = c.path;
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
