// The sound calls over SDL2_mixer, run with SDL's dummy audio driver (no sound
// card) and with the library's no-sound output.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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

}  // namespace
