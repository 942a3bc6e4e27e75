// The sound calls over SDL2_mixer, run with SDL's dummy audio driver (no sound
// card) and with the library's no-sound output.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/fmod.h"

namespace {

namespace fs = std::filesystem;

// MPEG-1 layer III frames of silence: 128 kbit/s, 44100 Hz, mono, no CRC. A frame
// is 144 * 128000 / 44100 = 417 bytes; zero side information decodes to silence.
std::vector<unsigned char> SilentMp3(int frames) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < frames; ++i) {
        unsigned char header[4] = {0xFF, 0xFB, 0x90, 0xC4};
        bytes.insert(bytes.end(), header, header + 4);
        bytes.insert(bytes.end(), 417 - 4, 0);
    }
    return bytes;
}

std::string WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    fs::path path = fs::temp_directory_path() / ("lockstep_sound_" + std::to_string(getpid()));
    fs::create_directories(path);
    path /= name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path.string();
}

std::vector<unsigned char> Text(const char* s) {
    return std::vector<unsigned char>(s, s + std::char_traits<char>::length(s));
}

TEST(Sound, InitWithTheDummyDriverAndPlayAStream) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
    ASSERT_TRUE(FSOUND_SetDriver(0));
    ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
    std::string path = WriteFile("silence.mp3", SilentMp3(60));
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(path.c_str(), 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_GE(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_TRUE(FSOUND_Stream_Close(stream));
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    FSOUND_Close();
}

TEST(Sound, InitFailsWithoutAnAudioDevice) {
    setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
    EXPECT_FALSE(FSOUND_Init(44100, 16, 0));
    // Not initialised: no stream opens.
    std::string path = WriteFile("silence.mp3", SilentMp3(10));
    EXPECT_EQ(FSOUND_Stream_OpenMpeg(path.c_str(), 0), nullptr);
}

TEST(Sound, NoSoundOutputNeedsNoDevice) {
    setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
    ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
    std::string path = WriteFile("silence.mp3", SilentMp3(10));
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(path.c_str(), 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_GE(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
    EXPECT_TRUE(FSOUND_Stream_Close(stream));
    FSOUND_Close();
}

TEST(Sound, MissingFileGivesNoStream) {
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
    ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
    EXPECT_EQ(FSOUND_Stream_OpenMpeg("data\\muzik\\no_such_file.mp3", 0), nullptr);
    EXPECT_EQ(FSOUND_Stream_OpenMpeg("/no/such/folder/turb.mp3", 0), nullptr);
    FSOUND_Close();
}

TEST(Sound, FileThatIsNotMusicGivesNoStream) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
    ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
    std::string path = WriteFile("garbage.mp3", Text("this is not an MPEG audio stream\n"));
    EXPECT_EQ(FSOUND_Stream_OpenMpeg(path.c_str(), 0), nullptr);
    FSOUND_Close();
}

TEST(Sound, OutputIsTakenOnlyBeforeInit) {
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
    ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
    EXPECT_FALSE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
    EXPECT_FALSE(FSOUND_Init(44100, 16, 0));  // already initialised
    FSOUND_Close();
    EXPECT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
}

TEST(Sound, CloseRefusesHandlesThatAreNotOpen) {
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
    ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
    EXPECT_FALSE(FSOUND_Stream_Close(nullptr));
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, nullptr), -1);
    FSOUND_Close();
}

TEST(Sound, StreamOutlivesClose) {
    // The driver closes the stream before the library; the other order must not
    // crash or leak either.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
    ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
    std::string path = WriteFile("silence.mp3", SilentMp3(30));
    FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(path.c_str(), 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_GE(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
    FSOUND_Close();
    EXPECT_TRUE(FSOUND_Stream_Close(stream));
}

// Music that ends by itself tells where it ended (its decoded length), and
// libmpg123 says nothing of the damage it decodes past: the program's own
// line says what matters. Polled, not timed: the dummy device plays the
// music in real time, and the wait ends as soon as it has.
TEST(Sound, MusicThatEndsSaysItsLengthAndNothingElse) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
    ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        int framesKept;  // frames of 1152 samples the decoder gives back
    };
    std::vector<unsigned char> damaged = SilentMp3(20);
    const std::vector<unsigned char> noise(700, 0x5A);
    damaged.insert(damaged.end(), noise.begin(), noise.end());
    const std::vector<unsigned char> rest = SilentMp3(20);
    damaged.insert(damaged.end(), rest.begin(), rest.end());
    const Case cases[] = {{"whole", SilentMp3(30), 30}, {"damaged in the middle", damaged, 40}};
    for (const Case& c : cases) {
        std::string path = WriteFile("ends.mp3", c.bytes);
        testing::internal::CaptureStderr();
        FSOUND_STREAM* stream = FSOUND_Stream_OpenMpeg(path.c_str(), 0);
        ASSERT_NE(stream, nullptr) << c.name;
        int endMs = -1;
        EXPECT_FALSE(platform::MusicEnded(stream, &endMs)) << "not played yet";
        ASSERT_GE(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
        bool ended = false;
        for (int wait = 0; wait < 2000 && !ended; ++wait) {
            ended = platform::MusicEnded(stream, &endMs);
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ended) << c.name;
        EXPECT_NEAR(endMs, c.framesKept * 1152 * 1000 / 44100, 30) << c.name;
        EXPECT_EQ(err, "") << c.name;
        EXPECT_TRUE(FSOUND_Stream_Close(stream));
        EXPECT_FALSE(platform::MusicEnded(stream, &endMs)) << "a closed stream has not ended";
    }
    FSOUND_Close();
}

}  // namespace
