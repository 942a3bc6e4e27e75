// The version-3 sound library calls over SDL2_mixer. The one stream is SDL2_mixer's
// "music", which decodes the MP3 file piece by piece while it plays.
//
// FSOUND_OUTPUT_NOSOUND keeps the calls working without any audio device: Init
// succeeds, a stream opens when its file can be read, and playing it is silent.
//
// A web page plays its music through the browser's own audio instead
// (sound_web.cpp).
#ifndef __EMSCRIPTEN__
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fmod.h"
#include "platform/mmsystem.h"
#include "platform/open_for_reading.h"
#include "platform/quiet_mpg123.h"

struct FSOUND_STREAM {
    std::string path;
    Mix_Music* music = nullptr;  // null without sound output
    int startMs = 0;             // where Stream_Play starts it
};

namespace {

int gOutput = FSOUND_OUTPUT_DSOUND;
bool gInitialised = false;
bool gMixerOpen = false;
FSOUND_STREAM* gPlaying = nullptr;
std::vector<FSOUND_STREAM*> gStreams;  // open streams, so that Close can silence them
std::string gError;

// Failures are not printed here: the caller names them in its own single line.
__attribute__((format(printf, 1, 2))) void SetError(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    gError = line;
}

// Sample frames per device buffer: 11.6 ms at 44100 Hz, small enough that the
// sound follows the picture closely, large enough not to starve on a busy frame.
constexpr int kMixFrames = 512;
int gMixRate = 44100;

// What the output has taken: the sample frames the mixer handed it since it
// opened, and when it took the last buffer (steady-clock nanoseconds), kept
// by the audio thread; and the count when the music began.
std::atomic<long long> gMixedFrames{0};
std::atomic<long long> gLastMixNs{0};
std::atomic<int> gLastMixFrames{0};
long long gMixedAtPlay = 0;

long long SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CountTaken(void*, Uint8*, int bytes) {
    const int frames = bytes / 4;  // 16-bit stereo
    gLastMixNs = SteadyNs();
    gLastMixFrames = frames;
    gMixedFrames += frames;
}

// Buffers the output holds before the one being heard: one on a sound card,
// none on SDL's disk and dummy outputs.
int QueuedBuffers() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return !driver || (SDL_strcmp(driver, "disk") != 0 && SDL_strcmp(driver, "dummy") != 0) ? 1 : 0;
}

// How long after FSOUND_Stream_Play the music's first sample is heard: on
// average half a buffer until the mixer next runs, and for a sound card one more
// buffer queued in the device; the disk and dummy outputs write it at once.
DWORD OutputLatencyMs() {
    const double frames = 0.5 * kMixFrames + QueuedBuffers() * kMixFrames;
    return static_cast<DWORD>(frames * 1000.0 / gMixRate + 0.5);
}

// ALSA's handler for its own errors, which prints each step of a failed
// device search. SDL loads the library itself and offers no way to quiet it;
// the handler is the library's, so setting it on our own hold of the same
// library quiets SDL's use too. What failed still reaches the caller through
// SDL's error.
extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    static bool done = false;
    if (done)
        return;
    done = true;
#ifdef __linux__
    // Kept loaded: SDL's audio uses the same library for the rest of the run.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr)
        return;  // no ALSA here, so none of its messages either
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr)
        set(IgnoreAlsaError);
#endif  // ALSA is Linux's; a browser has no libraries to open.
}

void CloseMixer() {
    if (!gMixerOpen)
        return;
    Mix_HaltMusic();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gMixerOpen = false;
}

}  // namespace

signed char FSOUND_SetOutput(int outputType) {
    if (gInitialised)
        return FALSE;  // the library only takes the output before Init
    if (outputType < FSOUND_OUTPUT_NOSOUND || outputType > FSOUND_OUTPUT_DSOUND)
        return FALSE;
    gOutput = outputType;
    return TRUE;
}

signed char FSOUND_SetDriver(int driver) {
    // SDL chooses the output device itself; driver 0 is "the default device".
    return (!gInitialised && driver == 0) ? TRUE : FALSE;
}

signed char FSOUND_Init(int mixRate, int maxChannels, unsigned int flags) {
    (void)flags;
    if (gInitialised)
        return FALSE;
    if (mixRate <= 0 || maxChannels <= 0)
        return FALSE;
    if (gOutput == FSOUND_OUTPUT_NOSOUND) {
        gInitialised = true;
        return TRUE;
    }
    QuietAlsa();
    platform::KeepMpg123Quiet();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SetError("no audio device (%s)", SDL_GetError());
        return FALSE;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(mixRate, AUDIO_S16SYS, 2, kMixFrames) != 0) {
        SetError("cannot open audio at %d Hz (%s)", mixRate, Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return FALSE;
    }
    Mix_AllocateChannels(maxChannels);
    Mix_SetPostMix(CountTaken, nullptr);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) != 0 && rate > 0)
        gMixRate = rate;
    gMixerOpen = true;
    gInitialised = true;
    return TRUE;
}

void FSOUND_Close() {
    // Streams still open stay valid objects for Stream_Close, but their decoders
    // go with the mixer they belong to.
    if (gMixerOpen)
        Mix_HaltMusic();
    for (FSOUND_STREAM* stream : gStreams) {
        if (stream->music)
            Mix_FreeMusic(stream->music);
        stream->music = nullptr;
    }
    CloseMixer();
    gPlaying = nullptr;
    gInitialised = false;
}

FSOUND_STREAM* FSOUND_Stream_OpenMpeg(const char* path, unsigned int mode) {
    (void)mode;
    if (!gInitialised || !path) {
        SetError("the sound library is not started");
        return nullptr;
    }
    platform::ReadableFile file = platform::OpenDataFileForReading(path);
    if (!file) {
        SetError("%s", file.Reason().c_str());
        return nullptr;
    }
    if (file.Size() == 0) {
        SetError("empty (0 bytes)");
        return nullptr;
    }
    const std::string resolved = file.Path();
    file.Close();
    auto* stream = new FSOUND_STREAM{resolved, nullptr};
    if (gMixerOpen) {
        stream->music = Mix_LoadMUS(resolved.c_str());
        if (!stream->music) {
            SetError("not playable music (%s)", Mix_GetError());
            delete stream;
            return nullptr;
        }
    }
    gStreams.push_back(stream);
    return stream;
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) {
    (void)channel;  // the music has a channel of its own
    if (!gInitialised || !stream)
        return -1;
    // 0 loops: play once. The output takes nothing meanwhile, so that the
    // count of what it took before the music began is exact.
    SDL_LockAudio();
    int started = 0;
    if (stream->music)
        started = stream->startMs > 0
                      ? Mix_FadeInMusicPos(stream->music, 0, 0, stream->startMs / 1000.0)
                      : Mix_PlayMusic(stream->music, 0);
    gMixedAtPlay = gMixedFrames;
    SDL_UnlockAudio();
    if (started != 0) {
        SetError("cannot play (%s)", Mix_GetError());
        return -1;
    }
    if (stream->music)
        platform::LagRealClock(OutputLatencyMs());
    gPlaying = stream;
    return 0;
}

signed char FSOUND_Stream_SetTime(FSOUND_STREAM* stream, int ms) {
    if (!stream || ms < 0 || std::find(gStreams.begin(), gStreams.end(), stream) == gStreams.end())
        return FALSE;
    stream->startMs = ms;
    if (gPlaying == stream && stream->music && Mix_SetMusicPosition(ms / 1000.0) != 0) {
        SetError("cannot move to %d ms (%s)", ms, Mix_GetError());
        return FALSE;
    }
    return TRUE;
}

signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
    if (!stream || std::find(gStreams.begin(), gStreams.end(), stream) == gStreams.end())
        return FALSE;
    if (gPlaying == stream) {
        if (gMixerOpen && stream->music)
            Mix_HaltMusic();
        gPlaying = nullptr;
    }
    return TRUE;
}

int FSOUND_Stream_GetTime(FSOUND_STREAM* stream) {
    if (!stream || gPlaying != stream || !stream->music)
        return 0;
    const double seconds = Mix_GetMusicPosition(stream->music);
    return seconds > 0.0 ? static_cast<int>(seconds * 1000.0 + 0.5) : 0;
}

signed char FSOUND_Stream_Close(FSOUND_STREAM* stream) {
    // A handle that is not open (null, or closed before) is refused, not freed.
    if (!stream || std::find(gStreams.begin(), gStreams.end(), stream) == gStreams.end())
        return FALSE;
    if (gPlaying == stream) {
        if (gMixerOpen)
            Mix_HaltMusic();
        gPlaying = nullptr;
    }
    if (stream->music)
        Mix_FreeMusic(stream->music);
    std::erase(gStreams, stream);
    delete stream;
    return TRUE;
}

namespace platform {

const char* SoundError() {
    return gError.c_str();
}

bool MusicEnded(FSOUND_STREAM* stream, int* endMs) {
    if (stream == nullptr || gPlaying != stream || stream->music == nullptr || !gMixerOpen ||
        Mix_PlayingMusic() != 0)
        return false;
    // The decoder stays where it stopped: its position is the length it gave.
    const double seconds = Mix_GetMusicPosition(stream->music);
    *endMs = seconds > 0.0 ? static_cast<int>(seconds * 1000.0 + 0.5) : 0;
    return true;
}

bool MusicHeardMs(FSOUND_STREAM* stream, double* ms) {
    if (stream == nullptr || gPlaying != stream || stream->music == nullptr || !gMixerOpen)
        return false;
    SDL_LockAudio();
    const long long mixed = gMixedFrames - gMixedAtPlay;
    const long long lastNs = gLastMixNs;
    const int lastFrames = gLastMixFrames;
    SDL_UnlockAudio();
    if (mixed <= 0) {
        *ms = stream->startMs;  // nothing of the music taken yet
        return true;
    }
    // The last buffer is heard from when it was taken (after those queued),
    // at the output's rate.
    const double sinceLast = static_cast<double>(SteadyNs() - lastNs) * 1e-9 * gMixRate;
    const double heard = static_cast<double>(mixed - lastFrames) +
                         std::min(sinceLast, static_cast<double>(lastFrames)) -
                         QueuedBuffers() * kMixFrames;
    *ms = stream->startMs + heard * 1000.0 / gMixRate;
    return true;
}

}  // namespace platform

#endif  // !__EMSCRIPTEN__
